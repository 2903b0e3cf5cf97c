// corekit's locate-information array, and ZIsObjectAcceptable over the answers a test sets.
#include "platform/framework/corekit.h"
#include "platform/framework/internal.h"

#include <map>
#include <mutex>

namespace {

// Each hit is one chain of levels: the owners entered around it, outermost first, then the
// graphic. Levels are identities held with a reference.
class locate_array final : public com_object<IZLocateCollector, IZLocateResults> {
  public:
    HRESULT AddHit(IUnknown *graphic, BYTE, const void *, const ZLocateRequest *) override {
        IUnknown *hit = identity_of(graphic);
        if (!hit)
            return E_POINTER;
        std::size_t first = levels_.size();
        for (IUnknown *owner : entered_)
            push(owner, first);
        push(hit, first);
        return S_OK;
    }
    HRESULT EnterOwner(IZOwner *owner) override {
        IUnknown *identity = identity_of(owner);
        if (!identity)
            return E_POINTER;
        entered_.push_back(identity);
        return S_OK;
    }
    HRESULT LeaveOwner(IZOwner *, DWORD) override {
        if (entered_.empty())
            return E_UNEXPECTED;
        entered_.pop_back();
        return S_OK;
    }
    HRESULT CheckMember(IUnknown *) override { return S_OK; }

    HRESULT GetCount(LONG *count) override {
        if (!count)
            return E_POINTER;
        *count = static_cast<LONG>(levels_.size());
        return S_OK;
    }
    HRESULT GetFirst(LONG index, IUnknown **object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!valid(index))
            return E_INVALIDARG;
        return hand(levels_[levels_[index].chain].object, object);
    }
    HRESULT GetNext(LONG *index, IUnknown **object) override {
        if (!index || !object)
            return E_POINTER;
        *object = nullptr;
        if (!valid(*index))
            return S_FALSE;
        std::size_t next = static_cast<std::size_t>(*index);
        while (next < levels_.size() && levels_[next].chain == levels_[*index].chain)
            ++next;
        if (next == levels_.size())
            return S_FALSE;
        *index = static_cast<LONG>(next);
        return hand(levels_[next].object, object);
    }
    HRESULT GetDeeper(LONG *index, ZLocateEntry *entry) override {
        if (!index || !entry)
            return E_POINTER;
        *entry = {};
        if (!valid(*index))
            return S_FALSE;
        std::size_t at = static_cast<std::size_t>(*index);
        bool deeper = at + 1 < levels_.size() && levels_[at + 1].chain == levels_[at].chain;
        if (deeper)
            ++at;
        *index = static_cast<LONG>(at);
        entry->deeper = deeper ? 1 : 0;
        return hand(levels_[at].object, &entry->object);
    }
    HRESULT Reset() override {
        levels_.clear();
        entered_.clear();
        return S_OK;
    }

  private:
    struct level {
        com_ptr<IUnknown> object;
        std::size_t chain; // index of the chain's first level
    };

    void push(IUnknown *object, std::size_t chain) { levels_.push_back({com_ptr<IUnknown>(object), chain}); }
    bool valid(LONG index) const { return index >= 0 && static_cast<std::size_t>(index) < levels_.size(); }
    static HRESULT hand(const com_ptr<IUnknown> &object, IUnknown **out) {
        *out = com_ptr<IUnknown>(object).detach();
        return S_OK;
    }

    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_IZLocateCollector)
            return static_cast<IZLocateCollector *>(this);
        if (iid == IID_IZLocateResults)
            return static_cast<IZLocateResults *>(this);
        return nullptr;
    }

    std::vector<level> levels_;
    std::vector<IUnknown *> entered_; // identities, no reference: the pass holds them
};

std::mutex &acceptance_mutex() {
    static auto *m = new std::mutex; // never destroyed
    return *m;
}
std::map<IUnknown *, HRESULT> &acceptance_answers() {
    static auto *answers = new std::map<IUnknown *, HRESULT>;
    return *answers;
}
std::vector<zcore_acceptance_call> &acceptance_log() {
    static auto *log = new std::vector<zcore_acceptance_call>;
    return *log;
}

} // namespace

HRESULT CreateStdZLocateInfoArray(REFIID results_iid, void **out, int, int, int, int) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (results_iid != IID_IZLocateResults && results_iid != IID_IZLocateCollector && results_iid != IID_IUnknown)
        return E_NOINTERFACE;
    return zfw_hand_out_made(new (std::nothrow) locate_array, results_iid, out);
}

HRESULT ZIsObjectAcceptable(LONG count, const GUID *const *filters, DWORD flags, IUnknown *object, int,
                            int final_pass) {
    IUnknown *identity = identity_of(object);
    if (!identity)
        return E_POINTER;
    std::lock_guard lock(acceptance_mutex());
    acceptance_log().push_back({identity, count > 0 && filters ? *filters : nullptr, flags, final_pass});
    auto found = acceptance_answers().find(identity);
    return found == acceptance_answers().end() ? S_OK : found->second;
}

void zcore_set_acceptable(IUnknown *object, HRESULT answer) {
    IUnknown *identity = identity_of(object);
    std::lock_guard lock(acceptance_mutex());
    acceptance_answers()[identity] = answer;
}

const std::vector<zcore_acceptance_call> &zcore_acceptance_calls() { return acceptance_log(); }

void zcore_reset_acceptance() {
    std::lock_guard lock(acceptance_mutex());
    acceptance_answers().clear();
    acceptance_log().clear();
}

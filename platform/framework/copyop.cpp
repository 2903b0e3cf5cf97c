// The copy service stand-in (CLSID_ZCopyOperation) and relnet's copy preparation.
#include "platform/framework/internal.h"
#include "platform/framework/objcore.h"
#include "platform/framework/owner.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"

#include <vector>

namespace {

// Collects objects by identity and clones them into the document of its containers, keeping one
// copy per object. ZRelPrepareCopy feeds AddObject from an enumerator; CopyObjects, or a GetCopy
// that finds its copy missing, then does the cloning through copy_one. A container that leads to a
// persist manager has to be added before copying, because the target document is found only
// through containers_.
class copy_operation final : public com_object<IZCopyOperation> {
  public:
    HRESULT AddObject(IUnknown *object) override {
        if (!object)
            return E_POINTER;
        com_ptr<IUnknown> identity;
        object->QueryInterface(IID_IUnknown, identity.put_void());
        // One object reached through two interface pointers has the same IUnknown, so the repeat
        // is caught here and answered with S_FALSE, which is still a success code.
        if (find(identity.get()))
            return S_FALSE;
        copies_.push_back({std::move(identity), {}});
        return S_OK;
    }
    HRESULT CopyObjects() override {
        for (entry &e : copies_) {
            // Entries copied by an earlier call are skipped, so a call after a failure resumes at
            // the entry that failed, and objects added later can still be copied.
            if (e.copy)
                continue;
            HRESULT hr = copy_one(e.original.get(), e.copy.put());
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
    HRESULT GetCopy(IUnknown **copy, IUnknown *object, IUnknown **) override {
        if (!copy || !object)
            return E_POINTER;
        *copy = nullptr;
        com_ptr<IUnknown> identity;
        object->QueryInterface(IID_IUnknown, identity.put_void());
        entry *e = find(identity.get());
        if (!e)
            return E_INVALIDARG;
        if (!e->copy) {
            // Copies all pending entries, not just this one. CopyObjects fills them in place and
            // adds none, so e still points at its element.
            HRESULT hr = CopyObjects();
            if (FAILED(hr))
                return hr;
        }
        *copy = e->copy.get();
        (*copy)->AddRef();
        return S_OK;
    }
    HRESULT AddContainer(IUnknown *container, IUnknown *, LONG) override {
        if (!container)
            return E_POINTER;
        containers_.push_back(com_ptr<IUnknown>(container));
        return S_OK;
    }

  private:
    struct entry {
        com_ptr<IUnknown> original;
        com_ptr<IUnknown> copy;
    };

    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IZCopyOperation ? static_cast<IZCopyOperation *>(this) : nullptr;
    }
    entry *find(IUnknown *identity) {
        for (entry &e : copies_)
            if (e.original.get() == identity)
                return &e;
        return nullptr;
    }
    // The persist manager of the first container that has one.
    HRESULT manager(IZPersistManager **out) {
        // Containers are tried in the order added, first by asking the container itself, then
        // through ZPersistGetManager. Without containers the answer is E_UNEXPECTED.
        for (const com_ptr<IUnknown> &container : containers_) {
            if (SUCCEEDED(container->QueryInterface(IID_IZPersistManager, reinterpret_cast<void **>(out))) ||
                SUCCEEDED(ZPersistGetManager(container.get(), out)))
                return S_OK;
        }
        return E_UNEXPECTED;
    }
    // A clone stored in the containers' document beside the original.
    HRESULT copy_one(IUnknown *original, IUnknown **out) {
        com_ptr<IZPersistManager> persist;
        HRESULT hr = manager(persist.put());
        if (FAILED(hr))
            return hr;
        com_ptr<IZPersistObject> source;
        if (FAILED(hr = original->QueryInterface(IID_IZPersistObject, source.put_void())))
            return hr;
        com_ptr<IUnknown> copy;
        if (FAILED(hr = source->Clone(nullptr, copy.put())))
            return hr;
        static constexpr BYTE none[16] = {};
        // The clone is stored without an owner and gets one from ZObjInsert below. The out pointer
        // is written only after both succeed, so a failure leaves the entry without a copy.
        if (FAILED(hr = persist->StoreObject(copy.get(), nullptr, ZPERSIST_NO_OWNER, none)))
            return hr;
        com_ptr<IUnknown> owner;
        // The test is against S_OK, not FAILED, so a success code such as S_FALSE also makes the
        // persist manager the owner.
        if (GetOwnerOrGroup(original, 1, IID_IUnknown, owner.put_void()) != S_OK)
            owner = com_ptr<IUnknown>(static_cast<IUnknown *>(persist.get()));
        if (FAILED(hr = ZObjInsert(owner.get(), copy.get())))
            return hr;
        *out = copy.detach();
        return S_OK;
    }

    std::vector<com_ptr<IUnknown>> containers_;
    std::vector<entry> copies_;
};

} // namespace

HRESULT zfw_make_copy_operation(IUnknown *outer, REFIID iid, void **out) {
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return zfw_hand_out_made(new copy_operation, iid, out);
}

HRESULT ZRelPrepareCopy(IEnumUnknown *objects, IUnknown *copies, int) {
    if (!objects || !copies)
        return E_POINTER;
    com_ptr<IZCopyOperation> operation;
    HRESULT hr = copies->QueryInterface(IID_IZCopyOperation, operation.put_void());
    if (FAILED(hr))
        return hr;
    for (;;) {
        // Declared inside the loop, so that each object's reference is given back before the next
        // fetch.
        com_ptr<IUnknown> object;
        ULONG fetched = 0;
        hr = objects->Next(1, object.put(), &fetched);
        if (FAILED(hr))
            return hr;
        if (hr != S_OK || fetched != 1)
            return S_OK;
        // AddObject's S_FALSE for a repeated object does not stop the loop.
        if (FAILED(hr = operation->AddObject(object.get())))
            return hr;
    }
}

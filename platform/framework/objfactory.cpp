// objfactory stand-in: object creation by class identifier; the framework's own classes are
// made here.
#include "platform/framework/objfactory.h"
#include "platform/framework/internal.h"
#include "platform/framework/owner.h"
#include "platform/framework/relnet.h"

#include <mutex>
#include <set>

namespace {

std::mutex &refused_mutex() {
    static std::mutex m;
    return m;
}

std::set<CLSID> &refused() {
    static auto *classes = new std::set<CLSID>; // never destroyed
    return *classes;
}

bool is_refused(REFCLSID clsid) {
    std::lock_guard lock(refused_mutex());
    return refused().count(clsid) != 0;
}

bool is_style_class(REFCLSID clsid) {
    return clsid == CLSID_ZStyle3d || clsid == CLSID_ZViewStyle || clsid == CLSID_ZDefaultStyle1 ||
           clsid == CLSID_ZDefaultStyle2;
}

bool is_semantic_class(REFCLSID clsid) {
    return clsid == CLSID_ZOwnerNotificationSemantic || clsid == CLSID_ZLoadMembersSemantic ||
           clsid == CLSID_ZOwnerMemberCopyDeleteSemantic;
}

HRESULT make_style(REFCLSID clsid, IUnknown *outer, REFIID iid, void **out) {
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return zfw_hand_out_made(zfw_new_style(clsid), iid, out);
}

} // namespace

void zfw_refuse_class(REFCLSID clsid, bool refuse) {
    std::lock_guard lock(refused_mutex());
    if (refuse)
        refused().insert(clsid);
    else
        refused().erase(clsid);
}

HRESULT ZCoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **out, int) {
    if (is_refused(clsid)) {
        if (out)
            *out = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
    bool ours = is_style_class(clsid) || is_semantic_class(clsid) || clsid == CLSID_ZRelationHost ||
                clsid == CLSID_ZStdOwner || clsid == CLSID_ZCopyOperation;
    if (!ours)
        return CoCreateInstance(clsid, outer, context, iid, out);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer && iid != IID_IUnknown)
        return E_NOINTERFACE;
    if (is_style_class(clsid))
        return make_style(clsid, outer, iid, out);
    if (is_semantic_class(clsid))
        return zfw_make_semantic(clsid, outer, iid, out);
    if (clsid == CLSID_ZRelationHost)
        return zfw_make_relation_host(outer, iid, out);
    if (clsid == CLSID_ZCopyOperation)
        return zfw_make_copy_operation(outer, iid, out);
    return zfw_make_standard_owner(outer, iid, out);
}

// The common graphic object's operations (autographic.h).
#include "geom/auto/autographic.h"

#include "geom/auto/autocollection.h"
#include "geom/auto/autoroot.h"
#include "geom/auto/shapeauto3d.h"
#include "geom/autokit/autokit.h"
#include "geom/types/ginterfaces.h"
#include "platform/framework/owner.h"
#include "platform/framework/persist.h"

namespace {

using face = ZGraphic3dAuto::face;

// An optional argument converted to vt (VT_BOOL or VT_R8); *present is false for VT_ERROR.
HRESULT optional_value(const VARIANT &given, VARTYPE vt, bool *present, VARIANT *converted) {
    VariantInit(converted);
    *present = given.vt != VT_ERROR;
    return *present ? VariantChangeType(converted, &given, 0, vt) : S_OK;
}

// Whether object is one to ask for interfaces: not null, and it answers IUnknown.
bool answers_interfaces(IUnknown *object) {
    com_ptr<IUnknown> identity;
    return object && SUCCEEDED(object->QueryInterface(IID_IUnknown, identity.put_void()));
}

com_ptr<IZApplication> application() {
    return com_ptr<IZApplication>::adopt(static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
}

} // namespace

HRESULT face::get_Application(IDispatch **out) { return collection_application(out); }

// Counted among the parent's members of the graphic's class, from 1; when the graphic is not
// met, the number of them. -1 on every failure.
HRESULT face::get_Index(LONG *index) {
    if (!index)
        return E_POINTER;
    *index = -1;
    com_ptr<IZPersistObject> persist;
    HRESULT hr = graphic()->QueryInterface(IID_IZPersistObject, persist.put_void());
    if (FAILED(hr))
        return hr;
    CLSID own{};
    if (FAILED(hr = persist->GetClassID(&own)))
        return hr;
    com_ptr<IDispatch> parent;
    hr = get_Parent(parent.put());
    if (FAILED(hr) || !parent)
        return hr;
    com_ptr<IZOwner> owner;
    if (FAILED(hr = parent.query(IID_IZOwner, &owner)))
        return hr;
    com_ptr<IEnumUnknown> members;
    if (FAILED(hr = owner->EnumMembers(members.put())))
        return hr;
    for (LONG met = 0;;) {
        com_ptr<IUnknown> member;
        ULONG fetched = 0;
        if (FAILED(hr = members->Next(1, member.put(), &fetched)))
            return hr;
        if (!member) {
            *index = met;
            return hr;
        }
        com_ptr<IZPersistObject> member_persist;
        if (FAILED(hr = member.query(IID_IZPersistObject, &member_persist)))
            return hr;
        CLSID cls{};
        if (FAILED(hr = member_persist->GetClassID(&cls)))
            return hr;
        if (cls != own)
            continue;
        ++met;
        if (member.get() == graphic()) {
            *index = met;
            return hr;
        }
    }
}

// The type name of the graphic's dispatch type and its persistent handle; with qualified true,
// behind the qualified name of the group that holds it, when that answers IZGraphic3dAuto.
HRESULT face::get_Name(VARIANT qualified, LCID locale, BSTR *name) {
    if (!name)
        return E_POINTER;
    *name = nullptr;
    VARIANT converted;
    bool present = false;
    HRESULT hr = optional_value(qualified, VT_BOOL, &present, &converted);
    if (FAILED(hr))
        return hr;
    BSTR group = nullptr;
    if (present && converted.boolVal) {
        com_ptr<IZGraphic3dAuto> holder;
        if (SUCCEEDED(GetOwnerOrGroup(graphic(), 1, IID_IZGraphic3dAuto, holder.put_void())) && holder &&
            FAILED(holder->get_Name(converted, locale, &group))) {
            SysFreeString(group);
            group = nullptr;
        }
    }
    com_ptr<IZPersistManager> manager;
    ZObjectId handle = 0;
    hr = ZPersistGetManager(graphic(), manager.put());
    if (SUCCEEDED(hr))
        hr = manager->GetObjectId(graphic(), &handle, nullptr);
    if (SUCCEEDED(hr))
        hr = manager->ReleaseObjectId(handle, nullptr);
    com_ptr<IDispatch> dispatch;
    com_ptr<ITypeInfo> info;
    BSTR type = nullptr;
    if (SUCCEEDED(hr))
        hr = graphic()->QueryInterface(IID_IDispatch, dispatch.put_void());
    if (SUCCEEDED(hr))
        hr = dispatch->GetTypeInfo(0, locale, info.put());
    if (SUCCEEDED(hr))
        hr = info->GetDocumentation(MEMBERID_NIL, &type, nullptr, nullptr, nullptr);
    BSTR format = nullptr;
    if (SUCCEEDED(hr))
        hr = AnsiToBstr(group ? "%s\\%s %d" : "%s %d", &format);
    if (SUCCEEDED(hr)) {
        std::u16string text;
        bool formatted = group ? ole_format(format, {group, type, handle}, &text)
                               : ole_format(format, {type, handle}, &text);
        *name = formatted ? SysAllocStringLen(text.data(), UINT(text.size())) : nullptr;
        hr = *name ? S_OK : E_OUTOFMEMORY;
    }
    SysFreeString(format);
    SysFreeString(type);
    SysFreeString(group);
    return hr;
}

HRESULT face::get_Parent(IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!object->attached())
        return E_FAIL;
    com_ptr<IZOwner> owner;
    HRESULT hr = GetOwnerOrGroup(graphic(), 1, IID_IZOwner, owner.put_void());
    if (FAILED(hr) || !owner)
        return hr;
    return owner->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
}

// The answer of the class identifier's read is not looked at: the buffer starts zero.
HRESULT face::get_ClassCode(LONG *code) {
    if (!code)
        return E_POINTER;
    if (!object->attached()) {
        *code = 0;
        return S_OK;
    }
    com_ptr<IZPersistObject> persist;
    HRESULT hr = graphic()->QueryInterface(IID_IZPersistObject, persist.put_void());
    if (FAILED(hr))
        return hr;
    CLSID cls{};
    persist->GetClassID(&cls);
    *code = LONG(cls.Data1);
    return hr;
}

HRESULT face::get_State(SHORT *state) {
    if (!state)
        return E_POINTER;
    *state = 1;
    return E_NOTIMPL;
}

HRESULT face::ViewOn() { return ApplyViewOperation(graphic(), 0); }
HRESULT face::ViewOff() { return ApplyViewOperation(graphic(), 1); }

// The graphic is announced as removed; then the object leaves it, giving back the references
// its faces hold on it (for a script's call, the one the call holds).
HRESULT face::Delete() {
    if (!object->attached())
        return S_OK;
    HRESULT hr = NotifyObjectRemoved(graphic());
    if (SUCCEEDED(hr))
        object->leave_host();
    return hr;
}

template <class Build>
HRESULT face::transform(Build &&build) {
    if (object->readOnly_)
        return E_ACCESSDENIED;
    HRESULT hr = NotifyObjectModified(graphic(), IID_IZGeometry);
    if (FAILED(hr))
        return hr;
    com_ptr<IZGeometry> geometry;
    if (FAILED(hr = graphic()->QueryInterface(IID_IZGeometry, geometry.put_void())))
        return hr;
    Transform3d made{};
    const Transform3d *t = &made;
    if (FAILED(hr = build(&made, &t)))
        return hr;
    if (FAILED(hr = geometry->Transform(t)))
        return hr;
    return ZRelRecompute();
}

HRESULT face::Move(double x1, double y1, double z1, double x2, double y2, double z2) {
    return transform([&](Transform3d *made, const Transform3d **) {
        *made = la_translation(la_vector(x2 - x1, y2 - y1, z2 - z1));
        return S_OK;
    });
}

HRESULT face::Scale(double factor) {
    return transform([&](Transform3d *made, const Transform3d **) {
        *made = la_scale(factor);
        return S_OK;
    });
}

// About the axis through p: translation by -p, the rotation about the parallel axis through
// the origin, translation by p.
HRESULT face::Rotate(double angle, double px, double py, double pz, double ax, double ay, double az) {
    return transform([&](Transform3d *made, const Transform3d **) {
        Transform3d turn{};
        if (la_rotation(angle, la_direction(ax, ay, az), &turn) != CL_OK)
            return E_FAIL;
        Vector3d p = la_vector(px, py, pz);
        *made = la_compose(la_compose(la_translation(la_vector(-px, -py, -pz)), turn), la_translation(p));
        return S_OK;
    });
}

// The caller's transform, used where it is.
HRESULT face::Transform(const Transform3d *transform) {
    return this->transform([&](Transform3d *, const Transform3d **t) {
        *t = transform;
        return S_OK;
    });
}

HRESULT face::Range(double *low_x, double *low_y, double *low_z, double *high_x, double *high_y, double *high_z) {
    if (!low_x || !low_y || !low_z || !high_x || !high_y || !high_z)
        return E_POINTER;
    com_ptr<IZGraphic> shown;
    HRESULT hr = graphic()->QueryInterface(IID_IZGraphic, shown.put_void());
    if (FAILED(hr))
        return hr;
    double box[6];
    ZRangeStatus status{};
    if (FAILED(hr = shown->GetRange(box, &status)))
        return hr;
    *low_x = box[0];
    *low_y = box[1];
    *low_z = box[2];
    *high_x = box[3];
    *high_y = box[4];
    *high_z = box[5];
    return hr;
}

HRESULT face::place_clone(com_ptr<IDispatch> *out) {
    com_ptr<IZPersistObject> persist;
    HRESULT hr = graphic()->QueryInterface(IID_IZPersistObject, persist.put_void());
    if (FAILED(hr))
        return hr;
    com_ptr<IUnknown> clone;
    if (FAILED(hr = persist->Clone(nullptr, clone.put())))
        return hr;
    com_ptr<IDispatch> parent;
    com_ptr<IUnknown> container;
    if (FAILED(hr = get_Parent(parent.put())))
        return hr;
    if (parent && FAILED(hr = parent.query(IID_IUnknown, &container)))
        return hr;
    if (FAILED(hr = clone.query(IID_IDispatch, out)))
        return hr;
    if (container) {
        com_ptr<IZExtension> extension;
        if (FAILED(hr = out->query(IID_IZExtension, &extension)))
            return hr;
        if (FAILED(hr = extension->PutIntoOwner(container.get())))
            return hr;
        hr = HAddToStyle3d(clone.get());
    } else {
        hr = InsertGraphicIntoOwner(clone.get());
    }
    return FAILED(hr) ? hr : NotifyObjectAdded(clone.get(), 1);
}

// Beside the graphic, moved by the offsets given (a missing one is 0) when any is.
HRESULT face::Copy(VARIANT dx, VARIANT dy, VARIANT dz, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const VARIANT *given[3] = {&dx, &dy, &dz};
    double offset[3] = {0.0, 0.0, 0.0};
    bool moved = false;
    for (int i = 0; i < 3; ++i) {
        VARIANT converted;
        bool present = false;
        HRESULT hr = optional_value(*given[i], VT_R8, &present, &converted);
        if (FAILED(hr))
            return hr;
        if (present)
            offset[i] = converted.dblVal;
        moved = moved || present;
    }
    com_ptr<IDispatch> copy;
    HRESULT hr = place_clone(&copy);
    if (SUCCEEDED(hr) && moved) {
        com_ptr<IZGraphic3dAuto> common;
        hr = copy.query(IID_IZGraphic3dAuto, &common);
        if (SUCCEEDED(hr))
            hr = common->Move(0.0, 0.0, 0.0, offset[0], offset[1], offset[2]);
    }
    if (SUCCEEDED(hr))
        *out = copy.detach();
    return hr;
}

// In the plane through point 1 normal to point 2 - point 1. With copy true a copy is mirrored
// and handed out; with copy missing the graphic is, and handed out; with copy false the
// graphic is, and nothing is handed out.
HRESULT face::Mirror(double x1, double y1, double z1, double x2, double y2, double z2, VARIANT copy, IDispatch **out) {
    if (object->readOnly_)
        return E_ACCESSDENIED;
    if (!out)
        return E_POINTER;
    *out = nullptr;
    VARIANT converted;
    bool present = false;
    HRESULT hr = optional_value(copy, VT_BOOL, &present, &converted);
    if (FAILED(hr))
        return hr;
    bool copied = present && converted.boolVal;
    com_ptr<IDispatch> made;
    IUnknown *mirrored = graphic();
    if (copied) {
        VARIANT missing;
        VariantInit(&missing);
        missing.vt = VT_ERROR;
        missing.scode = DISP_E_PARAMNOTFOUND;
        if (FAILED(hr = Copy(missing, missing, missing, made.put())))
            return hr;
        mirrored = made.get();
    }
    if (FAILED(hr = NotifyObjectModified(mirrored, IID_IZGeometry)))
        return hr;
    com_ptr<IZGeometry> geometry;
    if (FAILED(hr = mirrored->QueryInterface(IID_IZGeometry, geometry.put_void())))
        return hr;
    Transform3d mirror{};
    if (la_mirror(la_direction(x2 - x1, y2 - y1, z2 - z1), la_point(x1, y1, z1), &mirror) != CL_OK)
        return E_FAIL;
    if (FAILED(hr = geometry->Transform(&mirror)) || FAILED(hr = ZRelRecompute()))
        return hr;
    if (!present)
        return graphic()->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
    if (copied)
        *out = made.detach();
    return hr;
}

HRESULT face::Select() {
    com_ptr<IZApplication> app = application();
    if (!app)
        return E_FAIL;
    com_ptr<IUnknown> holder;
    HRESULT hr = app->GetSelectSet(holder.put());
    if (FAILED(hr))
        return hr;
    if (!holder)
        return E_FAIL;
    com_ptr<IZSelectSet> selection;
    if (FAILED(hr = holder.query(IID_IZSelectSet, &selection)))
        return hr;
    return selection->AddObject(graphic());
}

// Into the owner or group of object, or, when object is none to ask, into the owner of the
// application's active view; only a graphic that no document stores yet.
HRESULT face::Insert(IUnknown *object) {
    com_ptr<IZOwner> target;
    HRESULT hr;
    if (answers_interfaces(object)) {
        hr = GetOwnerOrGroup(object, 1, IID_IZOwner, target.put_void());
    } else {
        com_ptr<IZApplication> app = application();
        if (!answers_interfaces(app.get()))
            return E_INVALIDARG;
        hr = active_view_owner(app.get(), &target);
    }
    if (FAILED(hr))
        return hr;
    com_ptr<IZExtension> extension;
    if (FAILED(hr = graphic()->QueryInterface(IID_IZExtension, extension.put_void())))
        return hr;
    com_ptr<IUnknown> stored;
    if (FAILED(hr = extension->GetAttached(stored.put())))
        return hr;
    com_ptr<IZPersistManager> manager;
    if (SUCCEEDED(ZPersistGetManager(stored.get(), manager.put())) && manager)
        return E_INVALIDARG;
    if (FAILED(hr = extension->PutIntoOwner(target.get())))
        return hr;
    if (FAILED(hr = HAddToStyle3d(stored.get())))
        return hr;
    return NotifyObjectAdded(stored.get(), 1);
}

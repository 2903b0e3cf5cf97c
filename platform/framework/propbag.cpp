// propbag stand-in: attribute definitions and attribute sets over an object's dynamic members.
#include "platform/framework/propbag.h"
#include "platform/framework/internal.h"

namespace {

// Where an attribute value's pointer points (see IZAttributeSet::GetValue). The caller reads
// through it and never writes.
void *value_pointer(VARTYPE type, const zfw_value &value) {
    // The const is cast away only because the result is an untyped, non-const pointer.
    auto &v = const_cast<zfw_value &>(value);
    switch (type) {
    // Strings and VT_PTR return the stored pointer itself, while the numeric and interface types
    // return the address of their field. A VT_I4 of 7 thus yields a pointer to a 4-byte 7, but a
    // VT_BSTR yields the text directly, not a pointer to the BSTR.
    case VT_BSTR: return v.text;
    case VT_PTR: return const_cast<char *>(v.narrow);
    case VT_I2: return &v.i2;
    case VT_I4: return &v.i4;
    case VT_R4: return &v.r4;
    case VT_BOOL: return &v.boolean;
    case VT_UI1: return &v.ui1;
    case VT_UI4: return &v.ui4;
    case VT_INT: return &v.integer;
    case VT_DISPATCH: return &v.dispatch;
    case VT_UNKNOWN: return &v.unknown;
    default: return &v.r8; // VT_R8, VT_DATE; VT_VOID has nothing to point at
    }
}

} // namespace

HRESULT zfw_definitions::FindAttribute(const char *name, LONG *id) {
    if (!name || !id)
        return E_POINTER;
    for (const zfw_member *m : cls_.dynamic_members)
        if (m->name == name) {
            *id = m->attribute_id;
            return S_OK;
        }
    *id = 0;
    // The 0 stored for an unknown name can't be mistaken for an attribute, since GetValue rejects
    // ids below 1.
    return S_FALSE;
}

HRESULT zfw_definitions::GetDefinitionData(ULONG_PTR data[4]) {
    if (!data)
        return E_POINTER;
    // The descriptor comes first because ZPropBindSet compares data[0] with the class it binds to;
    // the member count and the two zeros are not checked there.
    data[0] = descriptor();
    data[1] = cls_.dynamic_members.size();
    data[2] = 0;
    data[3] = 0;
    return S_OK;
}

void *zfw_definitions::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZAttributeDefinitions ? static_cast<IZAttributeDefinitions *>(this)
                                                                    : nullptr;
}

// The definitions belong to the class, so sets of different objects of one class hand out the same
// definitions object.
HRESULT zfw_attribute_set::GetDefinitions(IZAttributeDefinitions **out) {
    return hand_out<IZAttributeDefinitions>(&object_.cls.definitions, out);
}

HRESULT zfw_attribute_set::GetValue(ULONG_PTR descriptor, LONG id, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const zfw_class &cls = object_.cls;
    // Ids count from 1: with three members, 1 to 3 are accepted and map to indexes 0 to 2. An id
    // of 0 has to be refused, as it would index before the first member.
    if (descriptor != cls.definitions.descriptor() || id < 1 ||
        static_cast<std::size_t>(id) > cls.dynamic_members.size())
        return E_INVALIDARG;
    const zfw_member *member = cls.dynamic_members[id - 1];
    const zfw_value *value = object_.value(*member);
    // A member that exists but has no value on this object is no error: the caller gets S_FALSE
    // and a null pointer.
    if (!value)
        return S_FALSE;
    *out = value_pointer(member->type, *value);
    return S_OK;
}

void *zfw_attribute_set::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZAttributeSet ? static_cast<IZAttributeSet *>(this) : nullptr;
}

HRESULT ZPropGetAttributeSets(IUnknown *object, IEnumUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_object *ours = zfw_object_of(object);
    if (!ours)
        return E_INVALIDARG;
    auto sets = std::make_shared<std::vector<IUnknown *>>();
    // An object whose class has no dynamic members still gets an enumerator, just an empty one.
    // The list holds plain pointers, and the set is part of the object, so the object is passed
    // along with it.
    if (!ours->cls.dynamic_members.empty())
        sets->push_back(static_cast<IZAttributeSet *>(&ours->attributes));
    return com_enum_unknown_create(std::move(sets), ours->unknown(), out);
}

HRESULT ZPropDescribeSet(IZAttributeSet *set, ULONG_PTR *descriptor) {
    if (!set || !descriptor)
        return E_POINTER;
    com_ptr<IZAttributeDefinitions> definitions;
    // The descriptor is the address of the definitions turned into a number. The com_ptr drops its
    // reference on return, so the number keeps nothing alive.
    HRESULT hr = set->GetDefinitions(definitions.put());
    if (FAILED(hr))
        return hr;
    *descriptor = reinterpret_cast<ULONG_PTR>(definitions.get());
    return S_OK;
}

HRESULT ZPropBindSet(ULONG_PTR descriptor, IUnknown *object, const ULONG_PTR data[4], IZAttributeSet **out) {
    if (!out || !data)
        return E_POINTER;
    *out = nullptr;
    zfw_object *ours = object ? zfw_as_object(object) : nullptr; // most objects bound are ours, told in line
    if (!ours)
        ours = zfw_object_of(object);
    // The object's class, the descriptor argument and data[0] must all agree, so data taken from
    // one class can't bind a set on an object of another. Unlike ZPropGetAttributeSets, a class
    // without dynamic members is an error here.
    if (!ours || ours->cls.dynamic_members.empty() || ours->cls.definitions.descriptor() != descriptor ||
        data[0] != descriptor)
        return E_INVALIDARG;
    return hand_out<IZAttributeSet>(&ours->attributes, out);
}

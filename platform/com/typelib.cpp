// Type libraries in memory (typelib.h): the library and typeinfo objects, the descriptions
// they hand out, the binder, the name hash and the built-in standard library.
#include "platform/com/typelib_model.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// ---- Descriptions handed out ----

// The memory of one handed-out description: zeroed blocks and the VARIANTs to clear.
class desc_arena {
  public:
    desc_arena() = default;
    // A copied arena would hold the same VARIANT pointers and clear them a second time.
    desc_arena(const desc_arena &) = delete;
    desc_arena &operator=(const desc_arena &) = delete;
    // The body runs before the members are destroyed, so the VARIANTs, which lie inside blocks_,
    // still exist while they are cleared.
    ~desc_arena() {
        for (VARIANT *v : values_)
            VariantClear(v);
    }

    template <class T>
    T *make(std::size_t count = 1) {
        // No constructor runs: the zeroed bytes are used as a T directly. This suits the plain C
        // structures made here, whose pointers then start out null and whose VARIANTs start out as
        // VT_EMPTY.
        return static_cast<T *>(bytes(sizeof(T) * count));
    }
    ARRAYDESC *array(std::size_t dims) {
        // ARRAYDESC ends in its bounds, so the block is sized for the header plus one bound per
        // dimension. It is never made smaller than the declared structure.
        std::size_t size = offsetof(ARRAYDESC, rgbounds) + sizeof(SAFEARRAYBOUND) * dims;
        return static_cast<ARRAYDESC *>(bytes(std::max(size, sizeof(ARRAYDESC))));
    }
    // value copied into v, which the arena clears when it goes.
    HRESULT copy(const tl_value &value, VARIANT *v) {
        // VariantCopy clears its destination first, so v must already be a valid VARIANT; zeroed
        // arena memory is one. Only a successful copy is recorded for clearing.
        HRESULT hr = VariantCopy(v, &value.get());
        if (SUCCEEDED(hr))
            values_.push_back(v);
        return hr;
    }

  private:
    void *bytes(std::size_t size) {
        // The trailing parentheses zero the bytes, and a size of 0 still yields a real block. When
        // the vector grows it moves the owning pointers and not the blocks, so addresses given out
        // earlier stay valid.
        blocks_.emplace_back(new std::byte[size ? size : 1]());
        return blocks_.back().get();
    }
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::vector<VARIANT *> values_;
};

// Callers see only the base structure, while the arena behind it owns whatever the structure
// points to. The matching Release method casts back to the block and deletes both together. The
// same holds for the function and variable blocks below.
struct typeattr_block : TYPEATTR {
    desc_arena arena;
};
struct funcdesc_block : FUNCDESC {
    desc_arena arena;
};
struct vardesc_block : VARDESC {
    desc_arena arena;
};

// Turns the flat list of levels, outermost first, into a linked TYPEDESC chain. For example, the
// levels VT_PTR, VT_I4 give a descriptor with vt VT_PTR whose lptdesc points to one with vt VT_I4.
void fill_typedesc(const tl_type &type, std::size_t level, TYPEDESC *out, desc_arena &arena) {
    // An empty type ends here at once and becomes VT_EMPTY. GetTypeAttr relies on this for types
    // that have no alias.
    if (level >= type.size()) {
        out->vt = VT_EMPTY;
        return;
    }
    const tl_level &l = type[level];
    out->vt = l.vt;
    switch (l.vt) {
    case VT_PTR:
    case VT_SAFEARRAY:
        out->lptdesc = arena.make<TYPEDESC>();
        fill_typedesc(type, level + 1, out->lptdesc, arena);
        break;
    case VT_CARRAY: {
        ARRAYDESC *array = arena.array(l.bounds.size());
        array->cDims = static_cast<USHORT>(l.bounds.size());
        std::copy(l.bounds.begin(), l.bounds.end(), array->rgbounds);
        fill_typedesc(type, level + 1, &array->tdescElem, arena);
        out->lpadesc = array;
        break;
    }
    // The handle shares a union with the two pointers above, so vt decides which member may be
    // read.
    case VT_USERDEFINED: out->hreftype = l.href; break;
    default: break;
    }
}

// Fills a result, a parameter or a variable alike. On failure the output may be half filled, and
// the caller is expected to drop the whole description together with its arena.
HRESULT fill_elem(const tl_elem &elem, ELEMDESC *out, desc_arena &arena) {
    fill_typedesc(elem.type, 0, &out->tdesc, arena);
    out->paramdesc.wParamFlags = elem.flags;
    // Without a default, pparamdescex keeps the null from the zeroed block.
    if (!elem.default_value)
        return S_OK;
    auto *ex = arena.make<PARAMDESCEX>();
    ex->cBytes = sizeof(PARAMDESCEX);
    out->paramdesc.pparamdescex = ex;
    return arena.copy(*elem.default_value, &ex->varDefaultValue);
}

// The reverse of fill_elem. The output may be partly written on failure, so callers work on a
// local function or variable and discard it.
HRESULT elem_from(const ELEMDESC &in, tl_elem *out) {
    HRESULT hr = tl_type_from(in.tdesc, &out->type);
    if (FAILED(hr))
        return hr;
    out->flags = in.paramdesc.wParamFlags;
    out->default_value.reset();
    // The flag, not the pointer, decides whether a default value is read. A set flag with a null
    // pointer is an invalid argument.
    if (!(out->flags & PARAMFLAG_FHASDEFAULT))
        return S_OK;
    if (!in.paramdesc.pparamdescex)
        return E_INVALIDARG;
    out->default_value.emplace();
    return out->default_value->assign(in.paramdesc.pparamdescex->varDefaultValue);
}

// ---- Texts handed out ----

HRESULT put_text(const tl_text &text, BSTR *out) {
    // A null output means the caller does not want this text, which counts as success.
    if (!out)
        return S_OK;
    *out = nullptr;
    // A missing text is handed out as a null BSTR, while an empty one still gets an allocated
    // string of length zero.
    if (!text)
        return S_OK;
    *out = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Name, documentation, help context and help file into the outputs that are given; on
// failure none is left set.
HRESULT put_documentation(const tl_text &name, const tl_text &doc, DWORD context, const tl_text &file, BSTR *name_out,
                          BSTR *doc_out, DWORD *context_out, BSTR *file_out) {
    HRESULT hr = put_text(name, name_out);
    if (SUCCEEDED(hr))
        hr = put_text(doc, doc_out);
    if (SUCCEEDED(hr))
        hr = put_text(file, file_out);
    if (FAILED(hr)) {
        for (BSTR *out : {name_out, doc_out, file_out})
            if (out) {
                SysFreeString(*out);
                *out = nullptr;
            }
        return hr;
    }
    // The context is written only after the texts have succeeded, so a failed call leaves the
    // caller's value alone.
    if (context_out)
        *context_out = context;
    return S_OK;
}

template <class T>
HRESULT hand_out(T *object, T **out) {
    if (!out)
        return E_INVALIDARG;
    // The caller receives a counted reference of its own and must release it.
    object->AddRef();
    *out = object;
    return S_OK;
}

// The unsigned parameter turns a negative kind into a large number, so one comparison rejects both
// ends of the range.
bool valid_kind(UINT kind) { return kind < TKIND_MAX; }

} // namespace

// ---- Type descriptions as values ----

bool tl_base_type(VARTYPE vt) {
    // Lists the types that can end a chain of levels. Pointers, safe arrays and fixed arrays are
    // absent because they need an element type after them; tl_type_from handles those itself.
    switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_VOID:
    case VT_HRESULT:
    case VT_LPSTR:
    case VT_LPWSTR:
    case VT_USERDEFINED: return true;
    default: return false;
    }
}

HRESULT tl_type_from(const TYPEDESC &desc, tl_type *out) {
    out->clear();
    const TYPEDESC *at = &desc;
    // The limit stops a descriptor chain that loops back on itself. Up to 32 levels are accepted,
    // such as 31 pointers around a VT_I4; one more pointer ends in E_INVALIDARG.
    for (int depth = 0; depth < 32; ++depth) {
        tl_level level;
        level.vt = at->vt;
        switch (at->vt) {
        case VT_PTR:
        case VT_SAFEARRAY:
            if (!at->lptdesc)
                return E_INVALIDARG;
            out->push_back(std::move(level));
            at = at->lptdesc;
            // This continues the loop with the inner descriptor. The cases that break instead
            // reach the push below, which stores the last level and ends the walk.
            continue;
        case VT_CARRAY:
            if (!at->lpadesc || at->lpadesc->cDims == 0)
                return E_INVALIDARG;
            // The bounds are copied, so the result does not depend on the caller's descriptor
            // after the call.
            level.bounds.assign(at->lpadesc->rgbounds, at->lpadesc->rgbounds + at->lpadesc->cDims);
            out->push_back(std::move(level));
            at = &at->lpadesc->tdescElem;
            continue;
        case VT_USERDEFINED: level.href = at->hreftype; break;
        default:
            if (!tl_base_type(at->vt))
                return E_INVALIDARG;
            break;
        }
        out->push_back(std::move(level));
        return S_OK;
    }
    return E_INVALIDARG;
}

const tl_level *tl_user_level(const tl_type &type) {
    // Looking at the last level is enough, because tl_type_from stops at a user-defined type and
    // so nothing can follow it. For a pointer to a user type this returns the inner level, which
    // holds the handle.
    return !type.empty() && type.back().vt == VT_USERDEFINED ? &type.back() : nullptr;
}

// Null means no text and differs from an empty string, which is kept as a text of length zero.
tl_text tl_text_of(LPCOLESTR text) { return text ? tl_text(text) : std::nullopt; }

// ---- Typeinfos ----

tl_type_info::tl_type_info(tl_library *owner, UINT at, std::u16string type_name, TYPEKIND type_kind)
    : com_part(static_cast<ITypeLib *>(owner)), library(owner), index(at), name(std::move(type_name)), kind(type_kind) {
}

void *tl_type_info::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_ITypeInfo)
        return static_cast<ITypeInfo *>(this);
    // The editing interface is refused for a read-only library, such as the built-in one, so its
    // types cannot be changed through COM.
    if (iid == IID_ICreateTypeInfo && writable())
        return static_cast<ICreateTypeInfo *>(this);
    return nullptr;
}

bool tl_type_info::writable() const { return library->writable; }

// Returns the first match in list order. If several functions share a member id, as the accessors
// of a property may, lookups by id see the earliest one.
const tl_func *tl_type_info::func_with(MEMBERID member) const {
    for (const tl_func &f : funcs)
        if (f.memid == member)
            return &f;
    return nullptr;
}

const tl_var *tl_type_info::var_with(MEMBERID member) const {
    for (const tl_var &v : vars)
        if (v.memid == member)
            return &v;
    return nullptr;
}

HRESULT tl_type_info::GetTypeAttr(TYPEATTR **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // The parentheses zero the TYPEATTR part before the arena is constructed, so fields not
    // assigned below read as zero.
    auto *attr = new (std::nothrow) typeattr_block();
    if (!attr)
        return E_OUTOFMEMORY;
    attr->guid = guid;
    attr->lcid = library->lcid;
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->typekind = kind;
    attr->cFuncs = static_cast<WORD>(funcs.size());
    attr->cVars = static_cast<WORD>(vars.size());
    attr->cImplTypes = static_cast<WORD>(impls.size());
    attr->cbAlignment = alignment;
    attr->wTypeFlags = flags;
    attr->wMajorVerNum = major;
    attr->wMinorVerNum = minor;
    // Only an alias type can have alias levels set through SetTypeDescAlias; otherwise the list is
    // empty and this yields VT_EMPTY.
    fill_typedesc(alias, 0, &attr->tdescAlias, attr->arena);
    *out = attr;
    return S_OK;
}

HRESULT tl_type_info::GetFuncDesc(UINT at, FUNCDESC **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // The argument is a position in the list and not a member id. Inserting a function in front
    // shifts the positions behind it.
    if (at >= funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    const tl_func &f = funcs[at];
    auto *desc = new (std::nothrow) funcdesc_block();
    if (!desc)
        return E_OUTOFMEMORY;
    desc->memid = f.memid;
    desc->funckind = f.funckind;
    desc->invkind = f.invkind;
    desc->callconv = f.callconv;
    desc->cParams = static_cast<SHORT>(f.params.size());
    desc->cParamsOpt = f.optional;
    desc->oVft = f.vtable_offset;
    desc->cScodes = static_cast<SHORT>(f.scodes.size());
    desc->wFuncFlags = f.flags;
    if (!f.scodes.empty()) {
        // The codes are copied into the arena, so the description stays usable after the function
        // list changes.
        desc->lprgscode = desc->arena.make<SCODE>(f.scodes.size());
        std::copy(f.scodes.begin(), f.scodes.end(), desc->lprgscode);
    }
    HRESULT hr = fill_elem(f.result, &desc->elemdescFunc, desc->arena);
    if (!f.params.empty())
        desc->lprgelemdescParam = desc->arena.make<ELEMDESC>(f.params.size());
    // Stops at the first parameter that fails. Deleting the block below then clears the default
    // values copied up to that point.
    for (std::size_t i = 0; SUCCEEDED(hr) && i < f.params.size(); ++i)
        hr = fill_elem(f.params[i], &desc->lprgelemdescParam[i], desc->arena);
    if (FAILED(hr)) {
        delete desc;
        return hr;
    }
    *out = desc;
    return S_OK;
}

HRESULT tl_type_info::GetVarDesc(UINT at, VARDESC **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (at >= vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    const tl_var &v = vars[at];
    auto *desc = new (std::nothrow) vardesc_block();
    if (!desc)
        return E_OUTOFMEMORY;
    desc->memid = v.memid;
    desc->varkind = v.kind;
    desc->wVarFlags = v.flags;
    HRESULT hr = fill_elem(v.elem, &desc->elemdescVar, desc->arena);
    // A stored value marks a constant. lpvarValue and oInst share a union, so exactly one of them
    // is written, and varkind tells the reader which.
    if (v.value) {
        desc->lpvarValue = desc->arena.make<VARIANT>();
        if (SUCCEEDED(hr))
            hr = desc->arena.copy(*v.value, desc->lpvarValue);
    } else {
        desc->oInst = v.offset;
    }
    if (FAILED(hr)) {
        delete desc;
        return hr;
    }
    *out = desc;
    return S_OK;
}

HRESULT tl_type_info::GetNames(MEMBERID member, BSTR *names, UINT max, UINT *count) {
    if (!names || !count)
        return E_INVALIDARG;
    *count = 0;
    // Pointers to the stored names are collected first, so strings are allocated only for as many
    // as fit the caller's array.
    std::vector<const tl_text *> found;
    if (const tl_func *f = func_with(member)) {
        // The function's own name comes first and its parameters follow. The list ends at the
        // first missing name, since a gap would shift later names to the wrong parameter: with
        // names for entries 0 and 2 only, one name is returned.
        for (const tl_text &n : f->names) {
            if (!n)
                break;
            found.push_back(&n);
        }
    } else if (const tl_var *v = var_with(member)) {
        if (v->name)
            found.push_back(&v->name);
    } else {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // A short output array is no error: with three names and max 2, two are returned and count is
    // 2.
    UINT n = std::min<UINT>(max, static_cast<UINT>(found.size()));
    for (UINT i = 0; i < n; ++i) {
        if (FAILED(put_text(*found[i], &names[i]))) {
            // put_text has already nulled the entry that failed, so only the earlier ones are
            // freed and reset. The count stays 0.
            for (UINT k = 0; k < i; ++k)
                SysFreeString(std::exchange(names[k], nullptr));
            return E_OUTOFMEMORY;
        }
    }
    *count = n;
    return S_OK;
}

HRESULT tl_type_info::GetRefTypeOfImplType(UINT at, HREFTYPE *out) {
    if (!out)
        return E_INVALIDARG;
    if (at >= impls.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *out = impls[at];
    return S_OK;
}

HRESULT tl_type_info::GetDocumentation(MEMBERID member, BSTR *name_out, BSTR *doc_out, DWORD *context_out,
                                       BSTR *file_out) {
    // MEMBERID_NIL asks for the type itself. This is the one case that reports the library's help
    // file; members give a null help file.
    if (member == MEMBERID_NIL)
        return put_documentation(name, doc, help_context, library->help_file, name_out, doc_out, context_out, file_out);
    // Functions are searched before variables, so a function wins if both use the same id.
    if (const tl_func *f = func_with(member))
        return put_documentation(f->names.empty() ? std::nullopt : f->names[0], f->doc, f->help_context, std::nullopt,
                                 name_out, doc_out, context_out, file_out);
    if (const tl_var *v = var_with(member))
        return put_documentation(v->name, v->doc, v->help_context, std::nullopt, name_out, doc_out, context_out,
                                 file_out);
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT tl_type_info::GetRefTypeInfo(HREFTYPE handle, ITypeInfo **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // A handle is simply an index into this type's own refs, so it has no meaning in another type.
    if (handle >= refs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    const tl_ref &ref = refs[handle];
    // A type from elsewhere is held by a counted pointer. One from the same library is stored as
    // an index and looked up on each call, so refs holds no counted reference to it.
    if (ref.foreign)
        return hand_out(ref.foreign.get(), out);
    return library->GetTypeInfo(ref.index, out);
}

HRESULT tl_type_info::GetContainingTypeLib(ITypeLib **out, UINT *at) {
    if (!out)
        return E_INVALIDARG;
    if (at)
        *at = index;
    return hand_out(static_cast<ITypeLib *>(library), out);
}

// The cast back to the block is what releases the arena as well. The pointer must therefore come
// from the matching Get method of this implementation; null is accepted because deleting null does
// nothing.
void tl_type_info::ReleaseTypeAttr(TYPEATTR *attr) { delete static_cast<typeattr_block *>(attr); }
void tl_type_info::ReleaseFuncDesc(FUNCDESC *desc) { delete static_cast<funcdesc_block *>(desc); }
void tl_type_info::ReleaseVarDesc(VARDESC *desc) { delete static_cast<vardesc_block *>(desc); }

HRESULT tl_type_info::SetGuid(REFGUID value) {
    guid = value;
    return S_OK;
}

HRESULT tl_type_info::SetTypeFlags(UINT value) {
    // The flags are stored in 16 bits, so a larger value is refused rather than cut off.
    if (value > 0xFFFF)
        return E_INVALIDARG;
    flags = static_cast<WORD>(value);
    return S_OK;
}

HRESULT tl_type_info::SetDocString(LPOLESTR value) {
    // Passing null removes the documentation.
    doc = tl_text_of(value);
    return S_OK;
}

HRESULT tl_type_info::SetHelpContext(DWORD value) {
    help_context = value;
    return S_OK;
}

HRESULT tl_type_info::SetVersion(WORD major_version, WORD minor_version) {
    major = major_version;
    minor = minor_version;
    return S_OK;
}

HRESULT tl_type_info::AddRefTypeInfo(ITypeInfo *info, HREFTYPE *handle) {
    if (!info || !handle)
        return E_INVALIDARG;
    // The cast gives null for a typeinfo of another implementation, which is then kept as a
    // foreign reference.
    auto *ours = dynamic_cast<tl_type_info *>(info);
    bool own = ours && ours->library == library;
    for (std::size_t k = 0; k < refs.size(); ++k) {
        // ours is dereferenced only when own is true, which implies that it is not null. Matching
        // entries are reused: adding A, B and then A again gives the handles 0, 1 and 0.
        bool same = own ? !refs[k].foreign && refs[k].index == ours->index : refs[k].foreign.get() == info;
        if (same) {
            *handle = static_cast<HREFTYPE>(k);
            return S_OK;
        }
    }
    tl_ref ref;
    if (own)
        ref.index = ours->index;
    else
        ref.foreign = com_ptr<ITypeInfo>(info);
    refs.push_back(std::move(ref));
    *handle = static_cast<HREFTYPE>(refs.size() - 1);
    return S_OK;
}

HRESULT tl_type_info::AddFuncDesc(UINT at, FUNCDESC *desc) {
    // The counts are signed, so negative ones are refused before they serve as sizes, and a
    // positive count requires its array.
    if (!desc || desc->cParams < 0 || desc->cScodes < 0 || (desc->cParams > 0 && !desc->lprgelemdescParam) ||
        (desc->cScodes > 0 && !desc->lprgscode))
        return E_INVALIDARG;
    // A position equal to the current size is allowed and appends.
    if (at > funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    // The function is built in a local and inserted only after its result and parameters have
    // converted, so a failure leaves the list unchanged. It has no names yet; SetFuncAndParamNames
    // must supply them before LayOut can succeed.
    tl_func f;
    f.memid = desc->memid;
    f.funckind = desc->funckind;
    f.invkind = desc->invkind;
    f.callconv = desc->callconv;
    f.optional = desc->cParamsOpt;
    f.vtable_offset = desc->oVft;
    f.flags = desc->wFuncFlags;
    f.scodes.assign(desc->lprgscode, desc->lprgscode + desc->cScodes);
    HRESULT hr = elem_from(desc->elemdescFunc, &f.result);
    f.params.resize(desc->cParams);
    for (SHORT i = 0; SUCCEEDED(hr) && i < desc->cParams; ++i)
        hr = elem_from(desc->lprgelemdescParam[i], &f.params[i]);
    if (FAILED(hr))
        return hr;
    funcs.insert(funcs.begin() + at, std::move(f));
    return S_OK;
}

HRESULT tl_type_info::AddImplType(UINT at, HREFTYPE handle) {
    // Only the position is checked here. Whether the handle refers to an entry in refs is left to
    // LayOut.
    if (at > impls.size())
        return TYPE_E_ELEMENTNOTFOUND;
    impls.insert(impls.begin() + at, handle);
    return S_OK;
}

HRESULT tl_type_info::SetAlignment(WORD value) {
    alignment = value;
    return S_OK;
}

HRESULT tl_type_info::AddVarDesc(UINT at, VARDESC *desc) {
    // A constant must bring its value, because the copy below reads through that pointer.
    if (!desc || (desc->varkind == VAR_CONST && !desc->lpvarValue))
        return E_INVALIDARG;
    if (at > vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    tl_var v;
    v.memid = desc->memid;
    v.kind = desc->varkind;
    v.flags = desc->wVarFlags;
    HRESULT hr = elem_from(desc->elemdescVar, &v.elem);
    if (FAILED(hr))
        return hr;
    // The kind selects the union member to read: the value of a constant, or the offset of any
    // other variable.
    if (desc->varkind == VAR_CONST) {
        v.value.emplace();
        if (FAILED(hr = v.value->assign(*desc->lpvarValue)))
            return hr;
    } else {
        v.offset = desc->oInst;
    }
    vars.insert(vars.begin() + at, std::move(v));
    return S_OK;
}

HRESULT tl_type_info::SetFuncAndParamNames(UINT at, LPOLESTR *names, UINT count) {
    if (at >= funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    tl_func &f = funcs[at];
    // The first name belongs to the function and is required, so a function with two parameters
    // takes at most three names. Later entries may be null, which leaves that parameter unnamed.
    if (!names || count == 0 || count > f.params.size() + 1 || !names[0])
        return E_INVALIDARG;
    // The new list replaces the old one entirely, so a shorter call also drops names set earlier.
    f.names.clear();
    for (UINT i = 0; i < count; ++i)
        f.names.push_back(tl_text_of(names[i]));
    return S_OK;
}

HRESULT tl_type_info::SetVarName(UINT at, LPOLESTR value) {
    if (at >= vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    if (!value)
        return E_INVALIDARG;
    vars[at].name = value;
    return S_OK;
}

HRESULT tl_type_info::SetTypeDescAlias(TYPEDESC *value) {
    if (!value)
        return E_INVALIDARG;
    if (kind != TKIND_ALIAS)
        return TYPE_E_WRONGTYPEKIND;
    return tl_type_from(*value, &alias);
}

HRESULT tl_type_info::SetFuncDocString(UINT at, LPOLESTR value) {
    if (at >= funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    funcs[at].doc = tl_text_of(value);
    return S_OK;
}

HRESULT tl_type_info::SetVarDocString(UINT at, LPOLESTR value) {
    if (at >= vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    vars[at].doc = tl_text_of(value);
    return S_OK;
}

HRESULT tl_type_info::SetFuncHelpContext(UINT at, DWORD value) {
    if (at >= funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    funcs[at].help_context = value;
    return S_OK;
}

HRESULT tl_type_info::SetVarHelpContext(UINT at, DWORD value) {
    if (at >= vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    vars[at].help_context = value;
    return S_OK;
}

// Checks that the type is complete and changes nothing, so it can be called repeatedly. It is
// needed because the Add methods accept handles and nameless members that are not yet valid.
HRESULT tl_type_info::LayOut() {
    // A type without a user-defined level has no handle to check and passes.
    auto resolves = [&](const tl_type &type) {
        const tl_level *user = tl_user_level(type);
        return !user || user->href < refs.size();
    };
    for (HREFTYPE handle : impls)
        if (handle >= refs.size())
            return TYPE_E_UNDEFINEDTYPE;
    // An alias has to name a target before it can be laid out; other kinds may leave it empty.
    if (kind == TKIND_ALIAS && alias.empty())
        return TYPE_E_INVALIDSTATE;
    if (!resolves(alias))
        return TYPE_E_UNDEFINEDTYPE;
    for (const tl_func &f : funcs) {
        // Only the function's own name is required. Missing parameter names pass.
        if (f.names.empty() || !f.names[0])
            return TYPE_E_INVALIDSTATE;
        if (!resolves(f.result.type))
            return TYPE_E_UNDEFINEDTYPE;
        for (const tl_elem &p : f.params)
            if (!resolves(p.type))
                return TYPE_E_UNDEFINEDTYPE;
    }
    for (const tl_var &v : vars) {
        if (!v.name)
            return TYPE_E_INVALIDSTATE;
        if (!resolves(v.elem.type))
            return TYPE_E_UNDEFINEDTYPE;
    }
    return S_OK;
}

// ---- Libraries ----

tl_library::tl_library(SYSKIND kind, std::u16string file, bool can_write)
    : syskind(kind), path(std::move(file)), writable(can_write) {}

void *tl_library::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_ITypeLib)
        return static_cast<ITypeLib *>(this);
    // The editing interface is offered only by a library created as writable, matching the rule
    // for its types.
    if (iid == IID_ICreateTypeLib && writable)
        return static_cast<ICreateTypeLib *>(this);
    if (iid == IID_ITypeComp)
        return static_cast<ITypeComp *>(this);
    return nullptr;
}

// Gives null when the library is some other implementation of ITypeLib, so callers must test the
// result.
tl_library *tl_library_of(ITypeLib *library) { return dynamic_cast<tl_library *>(library); }

tl_type_info *tl_library::add_type(std::u16string type_name, TYPEKIND kind) {
    // The size before the append becomes the new type's index, the same position GetTypeInfo uses.
    // Each type is allocated separately, so the returned pointer stays valid as the list grows.
    // Name conflicts are for the caller to check.
    types.push_back(std::make_unique<tl_type_info>(this, static_cast<UINT>(types.size()), std::move(type_name), kind));
    return types.back().get();
}

tl_type_info *tl_library::type_named(LPCOLESTR wanted) const {
    for (const auto &type : types)
        if (ole_stricmp(type->name.c_str(), wanted) == 0)
            return type.get();
    return nullptr;
}

UINT tl_library::GetTypeInfoCount() { return static_cast<UINT>(types.size()); }

HRESULT tl_library::GetTypeInfo(UINT at, ITypeInfo **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (at >= types.size())
        return TYPE_E_ELEMENTNOTFOUND;
    return hand_out(static_cast<ITypeInfo *>(types[at].get()), out);
}

HRESULT tl_library::GetLibAttr(TLIBATTR **out) {
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) TLIBATTR{guid, lcid, syskind, major, minor, flags};
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The library serves as its own binder, so this is another interface on the same object.
HRESULT tl_library::GetTypeComp(ITypeComp **out) { return hand_out(static_cast<ITypeComp *>(this), out); }

HRESULT tl_library::GetDocumentation(INT at, BSTR *name_out, BSTR *doc_out, DWORD *context_out, BSTR *file_out) {
    // Index -1 stands for the library itself. Other valid indices are answered by the type,
    // through its MEMBERID_NIL case.
    if (at == -1)
        return put_documentation(name, doc, help_context, help_file, name_out, doc_out, context_out, file_out);
    if (at < 0 || static_cast<std::size_t>(at) >= types.size())
        return TYPE_E_ELEMENTNOTFOUND;
    return types[at]->GetDocumentation(MEMBERID_NIL, name_out, doc_out, context_out, file_out);
}

void tl_library::ReleaseTLibAttr(TLIBATTR *attr) { delete attr; }

HRESULT tl_library::CreateTypeInfo(LPOLESTR type_name, TYPEKIND kind, ICreateTypeInfo **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!type_name || !*type_name || !valid_kind(kind))
        return E_INVALIDARG;
    // Names must be unique within a library because type_named, and BindType through it, return
    // only the first match.
    if (type_named(type_name))
        return TYPE_E_NAMECONFLICT;
    tl_type_info *made = add_type(type_name, kind);
    return hand_out(static_cast<ICreateTypeInfo *>(made), out);
}

HRESULT tl_library::SetName(LPOLESTR value) {
    if (!value)
        return E_INVALIDARG;
    name = value;
    return S_OK;
}

HRESULT tl_library::SetVersion(WORD major_version, WORD minor_version) {
    major = major_version;
    minor = minor_version;
    return S_OK;
}

HRESULT tl_library::SetGuid(REFGUID value) {
    guid = value;
    return S_OK;
}

HRESULT tl_library::SetDocString(LPOLESTR value) {
    doc = tl_text_of(value);
    return S_OK;
}

HRESULT tl_library::SetHelpFileName(LPOLESTR value) {
    help_file = tl_text_of(value);
    return S_OK;
}

HRESULT tl_library::SetHelpContext(DWORD value) {
    help_context = value;
    return S_OK;
}

HRESULT tl_library::SetLcid(LCID value) {
    lcid = value;
    return S_OK;
}

HRESULT tl_library::SetLibFlags(UINT value) {
    if (value > 0xFFFF)
        return E_INVALIDARG;
    flags = static_cast<WORD>(value);
    return S_OK;
}

HRESULT tl_library::SaveAllChanges() {
    // The types are checked before tl_save is called, so an incomplete one stops the save before
    // it starts.
    for (const auto &type : types)
        if (HRESULT hr = type->LayOut(); FAILED(hr))
            return hr;
    return tl_save(*this);
}

// Finding nothing is not an error: the call returns S_OK with a null info, so callers must test
// the pointer and not just the result.
HRESULT tl_library::BindType(LPOLESTR wanted, ULONG hash, ITypeInfo **info, ITypeComp **comp) {
    if (!wanted || !info)
        return E_INVALIDARG;
    *info = nullptr;
    if (comp)
        *comp = nullptr;
    // The caller's hash must come from LHashValOfNameSys with this library's system and locale.
    // Any other value means no match, even if the name exists.
    if (hash != LHashValOfNameSys(syskind, lcid, wanted))
        return S_OK;
    tl_type_info *found = type_named(wanted);
    return found ? hand_out(static_cast<ITypeInfo *>(found), info) : S_OK;
}

// ---- Creating, loading, hashing ----

namespace {

// {00020430-0000-0000-C000-000000000046}
constexpr GUID LIBID_stdole{0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

tl_elem elem(tl_type type, USHORT flags = 0) { return tl_elem{std::move(type), flags, std::nullopt}; }
tl_type base(VARTYPE vt) { return {tl_level{vt, 0, {}}}; }
// Levels run from the outermost inward, so the pointer goes in front. Wrapping VT_I1 twice gives
// VT_PTR, VT_PTR, VT_I1.
tl_type pointer(tl_type to) {
    to.insert(to.begin(), tl_level{VT_PTR, 0, {}});
    return to;
}

// A function of an interface: its member id, result, names and parameters.
void add_method(tl_type_info *type, MEMBERID memid, VARTYPE result, std::vector<std::u16string> names,
                std::vector<tl_elem> params) {
    tl_func f;
    f.memid = memid;
    f.result = elem(base(result));
    // The function name comes first, then the parameter names in order, which is the layout
    // GetNames and LayOut expect.
    for (std::u16string &n : names)
        f.names.emplace_back(std::move(n));
    f.params = std::move(params);
    type->funcs.push_back(std::move(f));
}

// The standard library: IUnknown and IDispatch, read-only.
ITypeLib *make_stdole() {
    // With writing turned off the editing interfaces are refused, so the contents are set through
    // the objects' fields here instead of the Set and Add methods.
    auto *lib = new tl_library(SYS_WIN32, u"stdole32.tlb", false);
    lib->name = u"stdole";
    lib->guid = LIBID_stdole;
    lib->major = 1;
    tl_type_info *unknown = lib->add_type(u"IUnknown", TKIND_INTERFACE);
    unknown->guid = IID_IUnknown;
    const USHORT in = PARAMFLAG_FIN, out = PARAMFLAG_FOUT;
    // Stands for an untyped pointer; wrapping it once more gives the pointer to a pointer used for
    // returned interfaces.
    const tl_type any = pointer(base(VT_VOID));
    add_method(unknown, 0x60000000, VT_HRESULT, {u"QueryInterface", u"riid", u"ppvObj"},
               {elem(any, in), elem(pointer(any), out)});
    add_method(unknown, 0x60000001, VT_UI4, {u"AddRef"}, {});
    add_method(unknown, 0x60000002, VT_UI4, {u"Release"}, {});
    tl_type_info *dispatch = lib->add_type(u"IDispatch", TKIND_INTERFACE);
    dispatch->guid = IID_IDispatch;
    // This is the first entry in refs, so its handle is 0. The line below uses that handle to make
    // IUnknown the base of IDispatch, so the order of the two matters.
    dispatch->refs.push_back(tl_ref{unknown->index, nullptr});
    dispatch->impls.push_back(0);
    add_method(dispatch, 0x60010000, VT_HRESULT, {u"GetTypeInfoCount", u"pctinfo"},
               {elem(pointer(base(VT_UINT)), out)});
    add_method(dispatch, 0x60010001, VT_HRESULT, {u"GetTypeInfo", u"itinfo", u"lcid", u"pptinfo"},
               {elem(base(VT_UINT), in), elem(base(VT_UI4), in), elem(pointer(any), out)});
    add_method(dispatch, 0x60010002, VT_HRESULT,
               {u"GetIDsOfNames", u"riid", u"rgszNames", u"cNames", u"lcid", u"rgdispid"},
               {elem(any, in), elem(pointer(pointer(base(VT_I1))), in), elem(base(VT_UINT), in), elem(base(VT_UI4), in),
                elem(pointer(base(VT_I4)), out)});
    add_method(dispatch, 0x60010003, VT_HRESULT,
               {u"Invoke", u"dispidMember", u"riid", u"lcid", u"wFlags", u"pdispparams", u"pvarResult", u"pexcepinfo",
                u"puArgErr"},
               {elem(base(VT_I4), in), elem(any, in), elem(base(VT_UI4), in), elem(base(VT_UI2), in), elem(any, in),
                elem(pointer(base(VT_VARIANT)), out), elem(any, out), elem(pointer(base(VT_UINT)), out)});
    return lib;
}

ITypeLib *stdole() {
    // A local static is built once, on first use, even when threads race. The reference it keeps
    // is not released, so callers dropping theirs do not destroy the library.
    static ITypeLib *const library = make_stdole(); // lives as long as the process
    return library;
}

} // namespace

HRESULT CreateTypeLib(SYSKIND syskind, LPCOLESTR file, ICreateTypeLib **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!file || !*file)
        return E_INVALIDARG;
    // The trailing true makes the library writable, which lets it and its types offer the editing
    // interfaces.
    auto *made = new (std::nothrow) tl_library(syskind, file, true);
    if (!made)
        return E_OUTOFMEMORY;
    *out = made;
    return S_OK;
}

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!file || !*file)
        return E_INVALIDARG;
    // The built-in library is recognised by its bare name and answered from memory. A name with a
    // directory in front does not match and goes to tl_load.
    if (ole_stricmp(file, u"stdole32.tlb") == 0)
        return hand_out(stdole(), out);
    return tl_load(file, out);
}

// FNV-1a over the name with ASCII letters folded to upper case, in the low 16 bits; the system
// and the locale's low byte above them, so that a hash made for another locale does not bind.
ULONG LHashValOfNameSys(SYSKIND syskind, LCID lcid, LPCOLESTR name) {
    if (!name)
        return 0;
    // The standard 32-bit FNV starting value. The arithmetic is unsigned, so overflow in the
    // multiplication simply wraps.
    std::uint32_t h = 2166136261u;
    for (; *name; ++name) {
        // Subtracting 32 turns 'a' to 'z' into 'A' to 'Z'. Other characters, accented letters
        // included, are hashed as they are.
        OLECHAR c = *name >= u'a' && *name <= u'z' ? static_cast<OLECHAR>(*name - 32) : *name;
        // A whole UTF-16 unit is mixed in per step, not its two bytes separately.
        h = (h ^ c) * 16777619u;
    }
    // Folding the upper half into the lower lets all 32 bits affect the result: 0x12345678 gives
    // 0x1234 ^ 0x5678 = 0x444C.
    ULONG low = (h ^ (h >> 16)) & 0xFFFF;
    // Bits 0 to 15 hold the name, 16 to 23 the locale's low byte and 24 to 27 the system. With
    // 0x444C, locale 0x409 and system 1, the result is 0x0109444C.
    return low | (ULONG(lcid & 0xFF) << 16) | (ULONG(syskind & 0xF) << 24);
}

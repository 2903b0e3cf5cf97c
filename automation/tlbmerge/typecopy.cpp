// What copying a typeinfo into the merge's output takes (merge.h): the typeinfo tables, the
// references and their replacement, deep copies of descriptions, members with their names,
// the special module names and the message box.
#include "automation/tlbmerge/merge.h"

#include <algorithm>

namespace {

// The name of a type and of its library.
HRESULT names_of(ITypeInfo *type, std::u16string *name, std::u16string *library_name) {
    tm_bstr type_name, lib_name;
    HRESULT hr = type->GetDocumentation(MEMBERID_NIL, &type_name.text, nullptr, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    com_ptr<ITypeLib> library;
    if (FAILED(hr = type->GetContainingTypeLib(library.put(), nullptr)))
        return hr;
    if (FAILED(hr = library->GetDocumentation(-1, &lib_name.text, nullptr, nullptr, nullptr)))
        return hr;
    *name = type_name.value();
    *library_name = lib_name.value();
    return S_OK;
}

// The entry that replaces a reference to a type of this name: one that is not skipped and has
// the name, or a component dispatch entry whose stripped name it is.
tm_entry *replacing(tm_table &table, const std::u16string &name) {
    // The first match in table order wins. A component dispatch entry is found only by its
    // stripped name, so an entry "__ButtonCO" answers to "Button" and not to its own full name.
    for (tm_entry &entry : table) {
        if (entry.disposition == tm_disposition::component_dispatch) {
            if (tm_stripped_name(entry.name) == name)
                return &entry;
        } else if (entry.disposition != tm_disposition::skip && entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// Indexing creates the entry on first sight, so all uses of one handle gather in a single tm_ref.
void note_ref(tm_refs *refs, HREFTYPE href) { ++(*refs)[href].uses; }

// The user type of a description, directly or behind pointers and arrays.
void collect_type(const TYPEDESC &type, tm_refs *refs) {
    const TYPEDESC *at = &type;
    // Each step follows one pointer or array level, so a pointer to a SAFEARRAY of a user type is
    // noted at the third step. A null link or the depth bound of 32 ends the walk with nothing
    // noted.
    for (int depth = 0; at && depth < 32; ++depth) {
        switch (at->vt) {
        case VT_USERDEFINED: note_ref(refs, at->hreftype); return;
        case VT_PTR:
        case VT_SAFEARRAY: at = at->lptdesc; break;
        case VT_CARRAY: at = at->lpadesc ? &at->lpadesc->tdescElem : nullptr; break;
        default: return;
        }
    }
}

// GetNames puts the member's own name first and the parameter names after it. The strings in the
// first *got slots belong to the caller, who has to free them.
HRESULT names_for_func(ITypeInfo *source, const FUNCDESC &desc, std::vector<BSTR> *names, UINT *got) {
    names->assign(100, nullptr);
    return source->GetNames(desc.memid, names->data(), 100, got);
}

// How many names SetFuncAndParamNames takes for a function of this kind.
UINT name_count(const FUNCDESC &desc, UINT got) {
    // The last parameter of a property put is the value being assigned, and SetFuncAndParamNames
    // wants no name for it.
    bool put = desc.invkind == INVOKE_PROPERTYPUT || desc.invkind == INVOKE_PROPERTYPUTREF;
    int count;
    if (desc.funckind == FUNC_PUREVIRTUAL) {
        // One name for the function and one for each parameter: a put with two parameters gives 3,
        // less the value, so 2. The check on count keeps the function's own name when there are no
        // parameters.
        count = desc.cParams + 1;
        if (put && count > 1)
            --count;
    } else if (desc.funckind == FUNC_DISPATCH) {
        count = put ? desc.cParams - desc.cParamsOpt : desc.cParams + 1;
    } else {
        count = static_cast<int>(got);
    }
    // The subtraction above can fall below zero, which would turn into a huge count as a UINT.
    return static_cast<UINT>(std::max(count, 0));
}

} // namespace

std::string tm_narrow(const std::u16string &text) {
    std::string out;
    if (!ole_narrow(text.data(), text.size(), &out))
        out = "?";
    return out;
}

void tm_show(const std::string &text) { MessageBoxA(nullptr, text.c_str(), "Merge Type Library", MB_OK); }

// Entry i describes type i of the library, so positions in the table match the library's type
// indexes. On failure the table stays full-sized but is filled only up to the failing type.
HRESULT tm_build_table(ITypeLib *library, tm_table *out) {
    out->clear();
    UINT count = library->GetTypeInfoCount();
    out->resize(count);
    for (UINT i = 0; i < count; ++i) {
        tm_entry &entry = (*out)[i];
        HRESULT hr = library->GetTypeInfo(i, entry.source.put());
        if (FAILED(hr))
            return hr;
        tm_bstr name;
        if (FAILED(hr = entry.source->GetDocumentation(MEMBERID_NIL, &name.text, nullptr, nullptr, nullptr)))
            return hr;
        entry.name = name.value();
        TYPEATTR *attr = nullptr;
        if (FAILED(hr = entry.source->GetTypeAttr(&attr)))
            return hr;
        // The wanted fields are copied out because attr belongs to the typeinfo and is invalid
        // after ReleaseTypeAttr.
        entry.guid = attr->guid;
        entry.kind = attr->typekind;
        entry.funcs = attr->cFuncs;
        entry.vars = attr->cVars;
        entry.source->ReleaseTypeAttr(attr);
    }
    return S_OK;
}

// First of three steps: this gathers the handles a type uses, tm_resolve_refs finds what each one
// stands for, and tm_add_refs makes the matching handles in the new type. A handle missed here has
// no replacement later, and tm_desc_copy then fails on it.
HRESULT tm_collect_refs(ITypeInfo *source, const TYPEATTR &attr, tm_refs *refs) {
    if (attr.typekind == TKIND_ALIAS)
        collect_type(attr.tdescAlias, refs);
    for (UINT k = 0; k < attr.cFuncs; ++k) {
        FUNCDESC *desc = nullptr;
        HRESULT hr = source->GetFuncDesc(k, &desc);
        if (FAILED(hr))
            return hr;
        for (SHORT p = 0; p < desc->cParams; ++p)
            collect_type(desc->lprgelemdescParam[p].tdesc, refs);
        collect_type(desc->elemdescFunc.tdesc, refs);
        source->ReleaseFuncDesc(desc);
    }
    for (UINT k = 0; k < attr.cVars; ++k) {
        VARDESC *desc = nullptr;
        HRESULT hr = source->GetVarDesc(k, &desc);
        if (FAILED(hr))
            return hr;
        collect_type(desc->elemdescVar.tdesc, refs);
        source->ReleaseVarDesc(desc);
    }
    for (UINT k = 0; k < attr.cImplTypes; ++k) {
        HREFTYPE href = 0;
        HRESULT hr = source->GetRefTypeOfImplType(k, &href);
        if (FAILED(hr))
            return hr;
        // A handle may already be in the map from a parameter or variable. Marking it as
        // implemented adds to that entry, and impl_index keeps the position that tm_add_refs needs
        // to restore the order.
        tm_ref &ref = (*refs)[href];
        ++ref.uses;
        ref.implemented = true;
        ref.impl_index = k;
    }
    return S_OK;
}

HRESULT tm_resolve_refs(tm_merge &m, ITypeInfo *source, tm_refs *refs) {
    for (auto &[href, ref] : *refs) {
        HRESULT hr = source->GetRefTypeInfo(href, ref.referenced.put());
        if (FAILED(hr))
            return hr;
        std::u16string library_name;
        if (FAILED(hr = names_of(ref.referenced.get(), &ref.name, &library_name)))
            return hr;
        // A null target means the reference goes on pointing at the original type, as it does for
        // types of libraries that are neither the base nor the extension.
        ref.target = nullptr;
        // For a base type the extension's entry of the same name takes precedence, and the base's
        // own entry serves only when the extension has none.
        if (library_name == m.base_name) {
            ref.target = replacing(m.base_table, ref.name);
            if (tm_entry *later = replacing(m.extension_table, ref.name))
                ref.target = later;
        } else if (m.extension && library_name == m.extension_name) {
            // An extension type that was merged into the base's (an enumeration) is the base's.
            ref.target = replacing(m.extension_table, ref.name);
            if (!ref.target)
                ref.target = replacing(m.base_table, ref.name);
        }
    }
    return S_OK;
}

HRESULT tm_output_info(tm_merge &m, const tm_entry &entry, com_ptr<ITypeInfo> *out) {
    // A negative index means the entry has no type in the output library. Cast to UINT it would
    // become a very large index.
    if (entry.output_index < 0)
        return E_FAIL;
    return m.output_lib->GetTypeInfo(static_cast<UINT>(entry.output_index), out->put());
}

// The replacement types must already exist in the output library, since their typeinfos are
// fetched from there. With implemented_only the other references get no handle, so descriptions
// that use them cannot be copied with this map.
HRESULT tm_add_refs(tm_merge &m, ICreateTypeInfo *creator, tm_refs *refs, bool implemented_only) {
    std::vector<tm_ref *> implemented;
    for (auto &[href, ref] : *refs) {
        if (implemented_only && !ref.implemented)
            continue;
        com_ptr<ITypeInfo> to = ref.referenced;
        if (ref.target) {
            HRESULT hr = tm_output_info(m, *ref.target, &to);
            if (FAILED(hr))
                return hr;
        }
        HRESULT hr = creator->AddRefTypeInfo(to.get(), &ref.made);
        if (FAILED(hr))
            return hr;
        // tm_desc_copy checks this flag before it uses the handle, so a reference that was never
        // added is an error and not a stale number.
        ref.has_made = true;
        if (ref.implemented)
            implemented.push_back(&ref);
    }
    // Implemented types go in by their index, whatever order their handles came in.
    std::stable_sort(implemented.begin(), implemented.end(),
                     [](const tm_ref *a, const tm_ref *b) { return a->impl_index < b->impl_index; });
    for (tm_ref *ref : implemented)
        if (HRESULT hr = creator->AddImplType(ref->impl_index, ref->made); FAILED(hr))
            return hr;
    return S_OK;
}

// ---- Deep copies ----

HRESULT tm_desc_copy::type(const TYPEDESC &in, TYPEDESC *out) {
    *out = in;
    switch (in.vt) {
    case VT_PTR:
    case VT_SAFEARRAY:
        if (!in.lptdesc)
            return E_FAIL;
        // The caller's out points into storage owned by this object while the recursion appends
        // more elements. The containers must therefore never move elements they already hold, and
        // the finished description is valid only as long as this object lives.
        out->lptdesc = &types_.emplace_back();
        return type(*in.lptdesc, out->lptdesc);
    case VT_CARRAY: {
        if (!in.lpadesc)
            return E_FAIL;
        USHORT dims = in.lpadesc->cDims;
        // ARRAYDESC already holds one bound, so this leaves room for one more than dims needs.
        std::size_t bytes = sizeof(ARRAYDESC) + sizeof(SAFEARRAYBOUND) * dims;
        // The byte count is rounded up to whole max_align_t units, which also gives the block
        // suitable alignment. With 16-byte units, 40 bytes become (40 + 15) / 16 = 3 units.
        auto &block = arrays_.emplace_back((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
        auto *array = reinterpret_cast<ARRAYDESC *>(block.data());
        array->cDims = dims;
        std::copy(in.lpadesc->rgbounds, in.lpadesc->rgbounds + dims, array->rgbounds);
        out->lpadesc = array;
        return type(in.lpadesc->tdescElem, &array->tdescElem);
    }
    case VT_USERDEFINED: {
        // An HREFTYPE means something only inside the typeinfo that issued it, so the source's
        // handle is exchanged for the one made in the creator.
        auto found = refs_.find(in.hreftype);
        if (found == refs_.end() || !found->second.has_made)
            return E_FAIL;
        out->hreftype = found->second.made;
        return S_OK;
    }
    default: return S_OK;
    }
}

HRESULT tm_desc_copy::elem(const ELEMDESC &in, ELEMDESC *out) {
    *out = in; // the parameter flags, and the default value shared
    // The plain copy above still points at the source's nested types, and this call replaces those
    // pointers. The default value stays the source's, so the source description must not be
    // released before the copy has been used.
    return type(in.tdesc, &out->tdesc);
}

HRESULT tm_desc_copy::desc(const FUNCDESC &in, FUNCDESC *out) {
    *out = in;
    if (in.cParams < 0 || (in.cParams > 0 && !in.lprgelemdescParam))
        return E_FAIL;
    // The vector gets its full size at once, because out keeps a pointer to its data while the
    // elements are filled in.
    auto &params = elems_.emplace_back(static_cast<std::size_t>(in.cParams));
    out->lprgelemdescParam = params.empty() ? nullptr : params.data();
    for (SHORT p = 0; p < in.cParams; ++p)
        if (HRESULT hr = elem(in.lprgelemdescParam[p], &params[p]); FAILED(hr))
            return hr;
    if (in.cScodes > 0 && in.lprgscode) {
        // One max_align_t unit per code is more than an SCODE needs. It lets the codes share the
        // storage used for array descriptions.
        auto &codes = arrays_.emplace_back(in.cScodes);
        auto *scodes = reinterpret_cast<SCODE *>(codes.data());
        std::copy(in.lprgscode, in.lprgscode + in.cScodes, scodes);
        out->lprgscode = scodes;
    }
    return elem(in.elemdescFunc, &out->elemdescFunc);
}

HRESULT tm_desc_copy::desc(const VARDESC &in, VARDESC *out) {
    *out = in; // the value shared
    return elem(in.elemdescVar, &out->elemdescVar);
}

// ---- Attributes and members ----

HRESULT tm_copy_attributes(const tm_entry &entry, ITypeInfo *source, const TYPEATTR &attr, ICreateTypeInfo *creator,
                           bool fresh_guid) {
    tm_bstr doc;
    DWORD context = 0;
    HRESULT hr = source->GetDocumentation(MEMBERID_NIL, nullptr, &doc.text, &context, nullptr);
    if (FAILED(hr))
        return hr;
    // An override replaces the source's text. With neither of them, no doc string is set at all.
    if (entry.doc_override)
        hr = creator->SetDocString(const_cast<LPOLESTR>(entry.doc_override->c_str()));
    else if (doc.text)
        hr = creator->SetDocString(doc.text);
    if (SUCCEEDED(hr))
        hr = creator->SetHelpContext(context);
    GUID guid = attr.guid;
    // A fresh GUID keeps the new type distinct from its source; otherwise both carry the same one.
    // Each step runs only if those before it succeeded, so the first failure is what gets
    // returned.
    if (SUCCEEDED(hr) && fresh_guid)
        hr = CoCreateGuid(&guid);
    if (SUCCEEDED(hr))
        hr = creator->SetGuid(guid);
    if (SUCCEEDED(hr))
        hr = creator->SetTypeFlags(attr.wTypeFlags);
    if (SUCCEEDED(hr))
        hr = creator->SetVersion(attr.wMajorVerNum, attr.wMinorVerNum);
    return hr;
}

// entry.creator must be set. The attributes are released whether or not the copy succeeded.
HRESULT tm_source_attributes(const tm_entry &entry, bool fresh_guid) {
    TYPEATTR *attr = nullptr;
    HRESULT hr = entry.source->GetTypeAttr(&attr);
    if (FAILED(hr))
        return hr;
    hr = tm_copy_attributes(entry, entry.source.get(), *attr, entry.creator.get(), fresh_guid);
    entry.source->ReleaseTypeAttr(attr);
    return hr;
}

// Takes the result of the steps before it: LayOut runs only if they succeeded, while the creator
// is dropped in either case. No member can be added through the entry afterwards.
HRESULT tm_finish(tm_entry &entry, HRESULT hr) {
    if (SUCCEEDED(hr))
        hr = entry.creator->LayOut();
    entry.creator.reset();
    return hr;
}

// Writes the constants of entry and then those of other from first_of_other on. With 3 constants
// in entry, 5 in other and first_of_other 2, the output has indexes 0 to 2 from entry and 3 to 5
// from other.
HRESULT tm_merge_constants(tm_entry &entry, const tm_entry &other, UINT first_of_other) {
    // Ids are given out anew from the running index, because the two sources may use the same ids.
    // Index 3 gets 0x40000003.
    constexpr MEMBERID first_merged_id = 0x40000000;
    HRESULT hr = tm_source_attributes(entry, false);
    // With no references to replace, a constant whose type is user-defined makes the merge fail.
    const tm_refs none;
    UINT index = 0;
    for (const tm_entry *from : {static_cast<const tm_entry *>(&entry), &other}) {
        // index is not reset between the two sources, and the check on hr keeps the second from
        // starting after a failure in the first.
        for (UINT k = from == &other ? first_of_other : 0; SUCCEEDED(hr) && k < from->vars; ++k, ++index) {
            VARDESC *desc = nullptr;
            if (FAILED(hr = from->source->GetVarDesc(k, &desc)))
                break;
            hr = tm_copy_var(from->source.get(), *desc, first_merged_id + static_cast<MEMBERID>(index), none,
                             entry.creator.get(), index);
            from->source->ReleaseVarDesc(desc);
        }
    }
    return tm_finish(entry, hr);
}

namespace {

HRESULT add_to(ICreateTypeInfo *creator, UINT index, VARDESC *desc) { return creator->AddVarDesc(index, desc); }
HRESULT add_to(ICreateTypeInfo *creator, UINT index, FUNCDESC *desc) { return creator->AddFuncDesc(index, desc); }

// A deep copy of desc (a VARDESC or FUNCDESC) with member id memid, added at index of creator.
template <class Desc>
HRESULT add_copy(const Desc &desc, MEMBERID memid, const tm_refs &refs, ICreateTypeInfo *creator, UINT index) {
    // made points into storage owned by copy, so copy has to live until the description has been
    // added.
    tm_desc_copy copy(refs);
    Desc made;
    HRESULT hr = copy.desc(desc, &made);
    made.memid = memid;
    return FAILED(hr) ? hr : add_to(creator, index, &made);
}

} // namespace

HRESULT tm_copy_var(ITypeInfo *source, const VARDESC &desc, MEMBERID memid, const tm_refs &refs,
                    ICreateTypeInfo *creator, UINT index) {
    HRESULT hr = add_copy(desc, memid, refs, creator, index);
    if (FAILED(hr))
        return hr;
    tm_bstr name, doc;
    DWORD context = 0;
    // The source knows the member by its old id, so the lookup uses desc.memid and not the new
    // memid. The setters below go by index, which is why the variable had to be added first.
    if (FAILED(hr = source->GetDocumentation(desc.memid, &name.text, &doc.text, &context, nullptr)))
        return hr;
    if (FAILED(hr = creator->SetVarName(index, name.text)))
        return hr;
    if (doc.text && FAILED(hr = creator->SetVarDocString(index, doc.text)))
        return hr;
    return creator->SetVarHelpContext(index, context);
}

HRESULT tm_copy_func(ITypeInfo *source, const FUNCDESC &desc, MEMBERID memid, const tm_refs &refs,
                     ICreateTypeInfo *creator, UINT index) {
    HRESULT hr = add_copy(desc, memid, refs, creator, index);
    if (FAILED(hr))
        return hr;
    std::vector<BSTR> names;
    UINT got = 0;
    if (FAILED(hr = names_for_func(source, desc, &names, &got)))
        return hr;
    // Only the names GetNames gave are passed on; the rest of the count are unnamed.
    UINT count = name_count(desc, got);
    std::vector<LPOLESTR> passed(count, nullptr);
    // Both limits matter: count can be smaller than got, as when a put's value is left out, or
    // larger when some parameters have no names.
    for (UINT i = 0; i < count && i < got; ++i)
        passed[i] = names[i];
    hr = creator->SetFuncAndParamNames(index, passed.data(), count);
    // All strings received are freed, including those not passed on, and before hr is tested so
    // that a failure frees them too.
    for (UINT i = 0; i < got; ++i)
        SysFreeString(names[i]);
    if (FAILED(hr))
        return hr;
    tm_bstr doc;
    DWORD context = 0;
    if (FAILED(hr = source->GetDocumentation(desc.memid, nullptr, &doc.text, &context, nullptr)))
        return hr;
    if (doc.text && FAILED(hr = creator->SetFuncDocString(index, doc.text)))
        return hr;
    return creator->SetFuncHelpContext(index, context);
}

// ---- Special modules ----

const char *tm_module_suffix(const std::u16string &name) {
    // Four characters are the least that keep the two underscores and the two-letter ending from
    // overlapping.
    if (name.size() < 4 || name[0] != u'_' || name[1] != u'_')
        return nullptr;
    // Only ASCII letters are folded, so "__ButtonEx" and "__ButtonEX" both give "EX" whatever the
    // locale.
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    char16_t a = upper(name[name.size() - 2]), b = upper(name[name.size() - 1]);
    if (a == u'E' && b == u'X')
        return "EX";
    if (a == u'C' && b == u'O')
        return "CO";
    return nullptr;
}

std::u16string tm_stripped_name(const std::u16string &name) {
    // Cuts two characters from each end without looking at them: "__ButtonEx" gives "Button", and
    // a name of exactly four characters gives an empty one. Whether the name has the special form
    // is tm_module_suffix's question.
    return name.size() >= 4 ? name.substr(2, name.size() - 4) : std::u16string();
}

HRESULT tm_constant_text(ITypeInfo *module, UINT index, std::u16string *out) {
    VARDESC *desc = nullptr;
    HRESULT hr = module->GetVarDesc(index, &desc);
    if (FAILED(hr))
        return hr;
    // Only a constant that holds a string qualifies. Anything else returns E_FAIL and leaves *out
    // untouched.
    bool text = desc->varkind == VAR_CONST && desc->lpvarValue && desc->lpvarValue->vt == VT_BSTR;
    // The length comes from the BSTR itself, so embedded zeros survive, and a null BSTR counts as
    // an empty string. The copy must be made before the description is released.
    if (text)
        *out = std::u16string(desc->lpvarValue->bstrVal ? desc->lpvarValue->bstrVal : u"",
                              SysStringLen(desc->lpvarValue->bstrVal));
    module->ReleaseVarDesc(desc);
    return text ? S_OK : E_FAIL;
}

HRESULT tm_first_constant(ITypeInfo *module, std::u16string *dispatch_name) {
    std::u16string text;
    HRESULT hr = tm_constant_text(module, 0, &text);
    if (FAILED(hr))
        return hr;
    // The text of constant 0 is parsed as a set of component names, and a set without a dispatch
    // name counts as a failure.
    tagZCOMPONENT component;
    if (FAILED(hr = ZGetComponentNames(text.data(), &component)))
        return hr;
    if (!component.DispatchName)
        return E_FAIL;
    *dispatch_name = std::u16string(component.DispatchName, SysStringLen(component.DispatchName));
    return S_OK;
}

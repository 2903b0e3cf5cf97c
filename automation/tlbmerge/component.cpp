// Component dispatch interfaces: tagZCOMPONENT and the exported component helpers, and the
// merge's work for extended, merged-extension and component dispatch entries (merge.h).
#include "automation/tlbmerge/merge.h"

#include <new>

namespace {

// Builds dispatch interfaces from components, the types that a module lists by name in its
// constants, and parses or formats such entries for outside callers. tm_build_dispatch turns the
// constants into a component list, collects and resolves the included components' references,
// settles shared implemented types and adds the references to the output. It then takes and emits
// the functions, and after them the variables. A component's position in the list is coded into
// its member ids, so list order carries meaning. Copying members uses the references prepared
// earlier, so that order must stay.
constexpr std::size_t longest_name = 255;

BSTR copy_of(BSTR text) { return text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr; }

// Copies the half-open range [from, to). An empty range gives an allocated BSTR of length 0, not
// null, so a null result means that memory ran out. The caller owns the string.
HRESULT text_between(const OLECHAR *from, const OLECHAR *to, BSTR *out) {
    *out = SysAllocStringLen(from, static_cast<UINT>(to - from));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- Components of a module ----

// The type of that name in library (none: null), bound with the hash for lcid.
HRESULT bind_in(ITypeLib *library, LCID lcid, LPCOLESTR name, com_ptr<ITypeInfo> *out) {
    // A missing library or name counts as not found, not as an error, so callers must test the
    // pointer as well as the result.
    if (!library || !name)
        return S_OK;
    com_ptr<ITypeComp> binder;
    HRESULT hr = library->GetTypeComp(binder.put());
    if (FAILED(hr))
        return hr;
    com_ptr<ITypeComp> comp;
    // BindType looks a name up by its hash, so the hash must be computed for the library's own
    // language or an existing name can be missed. The ITypeComp result is required by the call but
    // not used.
    return binder->BindType(const_cast<LPOLESTR>(name), LHashValOfNameSys(SYS_WIN32, lcid, name), out->put(),
                            comp.put());
}

// The module "__COMPBASETYPES__" of lib, or null.
HRESULT comp_base_types(ITypeLib *lib, com_ptr<ITypeInfo> *out) {
    if (!lib)
        return E_INVALIDARG;
    TLIBATTR *attr = nullptr;
    HRESULT hr = lib->GetLibAttr(&attr);
    if (FAILED(hr))
        return hr;
    // The lcid is copied out first because attr may not be read once ReleaseTLibAttr has run.
    LCID lcid = attr->lcid;
    lib->ReleaseTLibAttr(attr);
    return bind_in(lib, lcid, u"__COMPBASETYPES__", out);
}

// One entry of a module's component list. Its index in the list becomes the code in its member
// ids, so an excluded component keeps its place.
struct component {
    com_ptr<ITypeInfo> info;
    bool included = true;
    // Filled by tm_build_dispatch for included components; it stays empty for excluded ones.
    tm_refs refs;
};

// The components that the constants of module name, bound in the extension library first.
HRESULT components_of(tm_merge &m, ITypeInfo *module, std::vector<component> *out) {
    TYPEATTR *attr = nullptr;
    HRESULT hr = module->GetTypeAttr(&attr);
    if (FAILED(hr))
        return hr;
    UINT count = attr->cVars;
    module->ReleaseTypeAttr(attr);
    for (UINT k = 0; k < count; ++k) {
        std::u16string text;
        if (FAILED(hr = tm_constant_text(module, k, &text)))
            return hr;
        tagZCOMPONENT parsed;
        if (FAILED(hr = ZGetComponentNames(text.data(), &parsed)))
            return hr;
        // The first constant may not carry a leading '-'. It is component 0, whose members keep
        // their ids unshifted.
        if (k == 0 && !parsed.Included) {
            tm_show("The base component \"" + tm_narrow(text) + "\" of the Module component must exists\n");
            return E_FAIL;
        }
        component c;
        c.included = parsed.Included != 0;
        // The extension library is searched first, so a type there wins over one of the same name
        // in the base. Both lookups hash with m.lcid, which fits because check_libraries demands
        // equal lcids.
        if (FAILED(hr = bind_in(m.extension, m.lcid, parsed.DispatchName, &c.info)))
            return hr;
        if (!c.info && FAILED(hr = bind_in(m.base, m.lcid, parsed.DispatchName, &c.info)))
            return hr;
        if (!c.info) {
            tm_show("Could not locate Module component - " + tm_narrow(text) + "\n");
            return E_FAIL;
        }
        // Excluded components are added too; dropping them would shift the codes of those that
        // follow.
        out->push_back(std::move(c));
    }
    return S_OK;
}

// The component list of a dispatch interface's entry, and the component count of the base
// module for a merged extension (0 otherwise).
HRESULT component_list(tm_merge &m, tm_entry &entry, std::vector<component> *list, std::size_t *base_count) {
    *base_count = 0;
    // The disposition decides which table partner_index refers to: the extension's for an extended
    // entry, the base's for a merged extension. A component dispatch entry is itself the module.
    switch (entry.disposition) {
    case tm_disposition::extended:
        return components_of(m, m.extension_table.at(entry.partner_index).source.get(), list);
    case tm_disposition::component_dispatch: return components_of(m, entry.source.get(), list);
    case tm_disposition::merged_extension: {
        // Two steps lead to the extension module: the interface's partner is the base module, and
        // that module's partner is the extension module, as classify_module sets them.
        tm_entry &base_module = m.base_table.at(entry.partner_index);
        HRESULT hr = components_of(m, base_module.source.get(), list);
        if (FAILED(hr))
            return hr;
        *base_count = list->size();
        std::vector<component> more;
        if (FAILED(hr = components_of(m, m.extension_table.at(base_module.partner_index).source.get(), &more)))
            return hr;
        // Starts at 1 because the extension's first constant names the base component, which is
        // already in the list. With 3 base constants and 2 extension constants the list has 4
        // entries and base_count is 3.
        for (std::size_t k = 1; k < more.size(); ++k)
            list->push_back(std::move(more[k]));
        return S_OK;
    }
    default: return E_FAIL;
    }
}

// The code width for n components: the binary digits of n - 1, at least 1.
int code_width(std::size_t n) {
    // Finds the smallest width whose 2^bits codes cover n components. For n = 5 the tests 2 < 5
    // and 4 < 5 hold and 8 < 5 does not, giving 3; n = 0, 1 or 2 gives 1.
    int bits = 1;
    while (n > 1 && (std::size_t(1) << bits) < n)
        ++bits;
    return bits;
}

// Puts the component index into the width bits just below bit 15. With width 2, component 3 adds 3
// << 13 = 0x6000, so id 1 becomes 0x6001; component 0 adds nothing.
MEMBERID coded(MEMBERID memid, std::size_t k, int width) { return memid + static_cast<MEMBERID>(k << (15 - width)); }

bool has_code(MEMBERID memid, int width) {
    // Covers the same bits that coded fills: for width 2, (4 - 1) << 13 = 0x6000. The width must
    // be the one the ids were coded with.
    MEMBERID mask = ((MEMBERID(1) << width) - 1) << (15 - width);
    return (memid & mask) != 0;
}

// Implemented types of later components that an earlier one implements already are added once;
// the same name at another index is a conflict.
HRESULT settle_implemented(std::vector<component> &list) {
    // Each component is compared with those before it, so the earliest one keeps the implemented
    // type. Excluded components have no references and take no part.
    for (std::size_t c = 1; c < list.size(); ++c) {
        for (auto &[href, later] : list[c].refs) {
            if (!later.implemented)
                continue;
            for (std::size_t e = 0; e < c && later.implemented; ++e) {
                for (auto &[earlier_href, earlier] : list[e].refs) {
                    if (!earlier.implemented || earlier.name != later.name)
                        continue;
                    if (earlier.impl_index != later.impl_index) {
                        tm_show("Conflicting reference names - " + tm_narrow(later.name) + " (" +
                                std::to_string(later.impl_index) + "," + std::to_string(earlier.impl_index) + ")\n");
                        return E_FAIL;
                    }
                    // Clearing the flag keeps the reference itself, which members may still need,
                    // and also ends the search through the earlier components.
                    later.implemented = false;
                    break;
                }
            }
        }
    }
    return S_OK;
}

std::u16string member_name(ITypeInfo *type, MEMBERID memid) {
    tm_bstr name;
    type->GetDocumentation(memid, &name.text, nullptr, nullptr, nullptr);
    return name.value();
}

// One member taken into the dispatch interface.
struct taken {
    // Index into the component list; it finds the source type and also supplies the code for the
    // member id.
    std::size_t component;
    UINT index;
    // The id as the source type has it; emit_members adds the component code.
    MEMBERID memid;
    std::u16string name;
};

// The members (functions or variables) of the included components in order, less those that
// are filtered out; a name met twice is a conflict, but for functions of one component with
// one member id (a property's get and put).
HRESULT take_members(std::vector<component> &list, bool functions, bool merged, int base_width,
                     std::vector<taken> *out) {
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Skipped components still advance k, so later ones keep the code of their place in the
        // full list.
        if (!list[k].included)
            continue;
        ITypeInfo *type = list[k].info.get();
        TYPEATTR *attr = nullptr;
        HRESULT hr = type->GetTypeAttr(&attr);
        if (FAILED(hr))
            return hr;
        UINT count = functions ? attr->cFuncs : attr->cVars;
        type->ReleaseTypeAttr(attr);
        for (UINT i = 0; i < count; ++i) {
            MEMBERID memid;
            if (functions) {
                FUNCDESC *desc = nullptr;
                if (FAILED(hr = type->GetFuncDesc(i, &desc)))
                    return hr;
                // Read before the release, after which desc is no longer valid.
                memid = desc->memid;
                type->ReleaseFuncDesc(desc);
            } else {
                VARDESC *desc = nullptr;
                if (FAILED(hr = type->GetVarDesc(i, &desc)))
                    return hr;
                memid = desc->memid;
                type->ReleaseVarDesc(desc);
            }
            std::u16string name = member_name(type, memid);
            // The three IUnknown methods are left out by name. Each component that lists them
            // would otherwise cause a name conflict.
            if (functions && (name == u"QueryInterface" || name == u"AddRef" || name == u"Release"))
                continue;
            // With 2 base components base_width is 1 and the mask is 0x4000, so a member 0x4001 of
            // component 0 is dropped here and taken again from component 1.
            if (merged && k == 0 && has_code(memid, base_width))
                continue; // added by an earlier merge: it comes back from its own component
            for (const taken &t : *out) {
                if (ole_stricmp(t.name.c_str(), name.c_str()) != 0)
                    continue;
                // The test needs the same component as well as the same id, because ids of
                // different components may be equal before coding. For variables a repeated name
                // is a conflict in any case.
                if (functions && t.component == k && t.memid == memid)
                    continue;
                tm_show((functions ? "Duplicate function name.  " : "Duplicate property (var) name.  ") +
                        tm_narrow(name) + "\n");
                return TYPE_E_NAMECONFLICT;
            }
            out->push_back({k, i, memid, std::move(name)});
        }
    }
    return S_OK;
}

// Writes the taken members in order. The output index runs on across components without gaps,
// whereas t.index counts within the source type and includes members that were filtered out.
HRESULT emit_members(std::vector<component> &list, const std::vector<taken> &members, bool functions, int width,
                     ICreateTypeInfo *creator) {
    UINT index = 0;
    for (const taken &t : members) {
        component &c = list[t.component];
        MEMBERID memid = coded(t.memid, t.component, width);
        HRESULT hr;
        if (functions) {
            FUNCDESC *desc = nullptr;
            if (FAILED(hr = c.info->GetFuncDesc(t.index, &desc)))
                return hr;
            // The references passed are those of the component itself, since an HREFTYPE has
            // meaning only within the typeinfo it came from.
            hr = tm_copy_func(c.info.get(), *desc, memid, c.refs, creator, index++);
            c.info->ReleaseFuncDesc(desc);
        } else {
            VARDESC *desc = nullptr;
            if (FAILED(hr = c.info->GetVarDesc(t.index, &desc)))
                return hr;
            hr = tm_copy_var(c.info.get(), *desc, memid, c.refs, creator, index++);
            c.info->ReleaseVarDesc(desc);
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

// ---- tagZCOMPONENT ----

tagZCOMPONENT::tagZCOMPONENT() : CoClassName(nullptr), DispatchName(nullptr), InterfaceName(nullptr), Included(1) {}

tagZCOMPONENT::~tagZCOMPONENT() { ClearNames(); }

tagZCOMPONENT &tagZCOMPONENT::operator=(const tagZCOMPONENT &other) {
    if (this == &other)
        return *this;
    // The copies are made before the old names are freed, and SysStringLen keeps their full length
    // even with embedded nulls.
    BSTR coclass = copy_of(other.CoClassName), dispatch = copy_of(other.DispatchName),
         iface = copy_of(other.InterfaceName);
    ClearNames();
    CoClassName = coclass;
    DispatchName = dispatch;
    InterfaceName = iface;
    Included = other.Included;
    return *this;
}

// SysFreeString accepts null, and the pointers are reset, so this may run repeatedly, as it does
// when the destructor follows an explicit call. Included is not touched.
void tagZCOMPONENT::ClearNames() {
    SysFreeString(CoClassName);
    SysFreeString(DispatchName);
    SysFreeString(InterfaceName);
    CoClassName = DispatchName = InterfaceName = nullptr;
}

// Joins the names with commas, in the order ZGetComponentNames reads them: "A,B,C", or just "B"
// when only DispatchName is set. Included is not written, so no sign appears.
HRESULT tagZCOMPONENT::GetCompStr(BSTR *out) const {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    auto text_of = [](BSTR b) { return std::u16string(b ? b : u"", SysStringLen(b)); };
    std::u16string text;
    if (CoClassName)
        text += text_of(CoClassName) + u",";
    text += text_of(DispatchName);
    if (InterfaceName)
        text += u"," + text_of(InterfaceName);
    // A text of 255 characters passes and one of 256 fails; *out is null by then.
    if (text.size() > longest_name)
        return E_FAIL;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- Exported helpers ----

COM_EXPORT HRESULT ZGetComponentNames(LPOLESTR text, tagZCOMPONENT *out) {
    if (!text || !out)
        return E_INVALIDARG;
    // Old names are freed first, but Included is not reset: '-' sets it to 0, while '+' or no sign
    // leaves it as it was, which is 1 in a newly built object.
    out->ClearNames();
    const OLECHAR *at = text;
    if (*at == u'-')
        out->Included = 0;
    if (*at == u'-' || *at == u'+')
        ++at;
    const OLECHAR *end = at + ole_strlen(at);
    const OLECHAR *comma = at;
    while (comma < end && *comma != u',')
        ++comma;
    // Without a comma the whole text is the dispatch name: "-Disp" gives Included 0 and
    // DispatchName "Disp", and the other two names stay null.
    if (comma == end)
        return text_between(at, end, &out->DispatchName);
    HRESULT hr = text_between(at, comma, &out->CoClassName);
    if (FAILED(hr))
        return hr;
    const OLECHAR *second = comma + 1;
    while (second < end && *second != u',')
        ++second;
    // Either one name or three are accepted. "A,B" fails here with CoClassName already set; out
    // owns that string and frees it later.
    if (second == end)
        return E_INVALIDARG;
    if (FAILED(hr = text_between(comma + 1, second, &out->DispatchName)))
        return hr;
    // Any further commas stay in the last name, so "A,B,C,D" gives the interface name "C,D".
    return text_between(second + 1, end, &out->InterfaceName);
}

COM_EXPORT HRESULT ZCreateSpecialName(LPCOLESTR name, LPCOLESTR suffix, BSTR *out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!name || !suffix)
        return E_INVALIDARG;
    // For example, name "Foo" and suffix "CO" give "__FooCO". The limit of 255 applies to the
    // whole text, prefix and suffix included.
    std::u16string text = u"__" + std::u16string(name) + suffix;
    if (text.size() > longest_name)
        return E_FAIL;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

COM_EXPORT HRESULT ZGetCompBaseTypeCount(ITypeLib *lib, int *count) {
    if (!count)
        return E_INVALIDARG;
    *count = 0;
    com_ptr<ITypeInfo> module;
    HRESULT hr = comp_base_types(lib, &module);
    // A library without the module is no error: the result is success with a count of 0.
    if (FAILED(hr) || !module)
        return hr;
    TYPEATTR *attr = nullptr;
    if (FAILED(hr = module->GetTypeAttr(&attr)))
        return hr;
    *count = attr->cVars;
    module->ReleaseTypeAttr(attr);
    return S_OK;
}

COM_EXPORT HRESULT ZGetComponentBase(ITypeLib *lib, int index, tagZCOMPONENT *out) {
    if (!out)
        return E_INVALIDARG;
    com_ptr<ITypeInfo> module;
    HRESULT hr = comp_base_types(lib, &module);
    if (FAILED(hr))
        return hr;
    // A missing module is an error here, unlike in ZGetCompBaseTypeCount. The upper bound of index
    // is not tested at this point; tm_constant_text receives it as given.
    if (!module || index < 0)
        return TYPE_E_ELEMENTNOTFOUND;
    // The std::u16string can throw, and a C++ exception must not leave an exported COM function.
    try {
        std::u16string text;
        if (FAILED(hr = tm_constant_text(module.get(), static_cast<UINT>(index), &text)))
            return hr;
        return ZGetComponentNames(text.data(), out);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

// ---- The merge's component work ----

HRESULT tm_build_dispatch(tm_merge &m, tm_entry &entry) {
    // From here on hr guards each step instead of returning early, so that every path ends in
    // tm_finish.
    HRESULT hr = tm_source_attributes(entry, false);
    std::vector<component> list;
    std::size_t base_count = 0;
    if (SUCCEEDED(hr))
        hr = component_list(m, entry, &list, &base_count);
    for (component &c : list) {
        if (FAILED(hr) || !c.included)
            continue;
        TYPEATTR *attr = nullptr;
        if (FAILED(hr = c.info->GetTypeAttr(&attr)))
            break;
        hr = tm_collect_refs(c.info.get(), *attr, &c.refs);
        c.info->ReleaseTypeAttr(attr);
        if (SUCCEEDED(hr))
            hr = tm_resolve_refs(m, c.info.get(), &c.refs);
    }
    // Must come before tm_add_refs, which would otherwise still see the duplicate implemented
    // types as flagged.
    if (SUCCEEDED(hr))
        hr = settle_implemented(list);
    for (component &c : list)
        if (SUCCEEDED(hr) && c.included)
            hr = tm_add_refs(m, entry.creator.get(), &c.refs, false);
    bool merged = entry.disposition == tm_disposition::merged_extension;
    // Both widths count excluded components. Going from 2 base components to 3 in all changes the
    // width from 1 to 2, so component 1's code moves from 0x4000 to 0x2000; this is why coded
    // members are taken afresh and not kept from component 0.
    int width = code_width(list.size()), base_width = code_width(base_count);
    std::vector<taken> functions, variables;
    if (SUCCEEDED(hr))
        hr = take_members(list, true, merged, base_width, &functions);
    if (SUCCEEDED(hr))
        hr = emit_members(list, functions, true, width, entry.creator.get());
    if (SUCCEEDED(hr))
        hr = take_members(list, false, merged, base_width, &variables);
    if (SUCCEEDED(hr))
        hr = emit_members(list, variables, false, width, entry.creator.get());
    return tm_finish(entry, hr);
}

HRESULT tm_merge_module(tm_merge &m, tm_entry &entry) {
    // The extension's first constant is the base component, which the base module has already.
    return tm_merge_constants(entry, m.extension_table.at(entry.partner_index), 1);
}

HRESULT tm_copy_extended(tm_merge &m, tm_entry &entry) {
    HRESULT hr = tm_source_attributes(entry, false);
    TYPEATTR *attr = nullptr;
    if (SUCCEEDED(hr))
        hr = entry.source->GetTypeAttr(&attr);
    // Returns at once because attr was not obtained and the code below reads it.
    if (FAILED(hr))
        return tm_finish(entry, hr);
    // Only the variables are carried over, so only their references are wanted (no alias,
    // functions or implemented types).
    TYPEATTR variables_only = *attr;
    variables_only.typekind = TKIND_RECORD;
    variables_only.cFuncs = 0;
    variables_only.cImplTypes = 0;
    // The by-value copy keeps the counts usable after the release; cVars is read from it in the
    // loop below.
    entry.source->ReleaseTypeAttr(attr);
    tm_refs refs;
    hr = tm_collect_refs(entry.source.get(), variables_only, &refs);
    if (SUCCEEDED(hr))
        hr = tm_resolve_refs(m, entry.source.get(), &refs);
    if (SUCCEEDED(hr))
        hr = tm_add_refs(m, entry.creator.get(), &refs, false);
    for (UINT k = 0; SUCCEEDED(hr) && k < variables_only.cVars; ++k) {
        VARDESC *desc = nullptr;
        if (FAILED(hr = entry.source->GetVarDesc(k, &desc)))
            break;
        // Member ids and indexes stay as in the source, as there is no component code to add here.
        hr = tm_copy_var(entry.source.get(), *desc, desc->memid, refs, entry.creator.get(), k);
        entry.source->ReleaseVarDesc(desc);
    }
    return tm_finish(entry, hr);
}

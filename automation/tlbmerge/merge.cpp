// ZMergeTypelib: the checks, the output library's attributes, the classification of the two
// libraries' typeinfos, the creation and content passes, copying one typeinfo and merging two
// enumerations.
#include "automation/tlbmerge/merge.h"

#include <new>

namespace {

// Merges a base type library and an optional extension into an empty output library. After the
// checks and the library attributes, both libraries are read into tables of entries, and
// classification gives entries a disposition and, where needed, a partner. The creation pass then
// makes the output typeinfos, and the content pass fills them according to disposition, base
// entries first. Creating before filling lets a type refer to one whose content comes later.
// partner_entry points into the tables, so both must be complete before partners are sought and
// must not be rebuilt afterwards.
std::string index_pair(int j, int i) { return " (" + std::to_string(j) + "," + std::to_string(i) + ")\n"; }

// Passes hr through, so a failing check can report its message and return in one statement.
HRESULT show(const std::string &text, HRESULT hr) {
    tm_show(text);
    return hr;
}

// The copy stays usable after the release because TLIBATTR holds no pointers.
HRESULT library_attributes(ITypeLib *library, TLIBATTR *out) {
    TLIBATTR *attr = nullptr;
    HRESULT hr = library->GetLibAttr(&attr);
    if (FAILED(hr))
        return hr;
    *out = *attr;
    library->ReleaseTLibAttr(attr);
    return S_OK;
}

// Owns the three strings that GetDocumentation allocates. Copying is deleted because two objects
// would free the same strings.
struct library_documentation {
    BSTR name = nullptr;
    BSTR doc = nullptr;
    BSTR help_file = nullptr;
    DWORD help_context = 0;
    library_documentation() = default;
    library_documentation(const library_documentation &) = delete;
    library_documentation &operator=(const library_documentation &) = delete;
    ~library_documentation() {
        SysFreeString(name);
        SysFreeString(doc);
        SysFreeString(help_file);
    }
    // Index -1 asks for the documentation of the library itself, not of a typeinfo. Call it once
    // per object: a second call would overwrite the pointers without freeing the strings.
    HRESULT read(ITypeLib *library) { return library->GetDocumentation(-1, &name, &doc, &help_context, &help_file); }
    std::u16string name_text() const { return std::u16string(name ? name : u"", SysStringLen(name)); }
};

// The attributes come from the base library and the caller's two texts; the extension contributes
// nothing here.
HRESULT set_library_attributes(tm_merge &m, const TLIBATTR &base, const library_documentation &doc, LPOLESTR new_name,
                               LPOLESTR new_doc) {
    ICreateTypeLib *out = m.output;
    HRESULT hr = out->SetLcid(base.lcid);
    // A new name makes the output a library of its own, with a fresh GUID and version 1.0. Without
    // one it keeps the base's GUID and version.
    if (SUCCEEDED(hr) && new_name) {
        GUID fresh;
        hr = CoCreateGuid(&fresh);
        if (SUCCEEDED(hr))
            hr = out->SetGuid(fresh);
        if (SUCCEEDED(hr))
            hr = out->SetVersion(1, 0);
    } else if (SUCCEEDED(hr)) {
        hr = out->SetGuid(base.guid);
        if (SUCCEEDED(hr))
            hr = out->SetVersion(base.wMajorVerNum, base.wMinorVerNum);
    }
    if (SUCCEEDED(hr))
        hr = out->SetLibFlags(base.wLibFlags);
    if (SUCCEEDED(hr))
        hr = out->SetName(new_name ? new_name : doc.name ? doc.name : const_cast<LPOLESTR>(u""));
    // The caller's text goes before the base's; when neither exists, no doc string is set.
    if (SUCCEEDED(hr) && (new_doc || doc.doc))
        hr = out->SetDocString(new_doc ? new_doc : doc.doc);
    if (SUCCEEDED(hr))
        hr = out->SetHelpContext(doc.help_context);
    if (SUCCEEDED(hr) && doc.help_file)
        hr = out->SetHelpFileName(doc.help_file);
    return hr;
}

// ---- Dual partners ----

// Member id, name and parameter count of a function; without_hidden leaves out the parameters
// flagged as locale or result.
struct func_shape {
    MEMBERID memid;
    std::u16string name;
    int params;
};

// Reads what matches compares. For a method with an input and a result parameter, params is 1 with
// without_hidden and 2 without it.
HRESULT shape_of(ITypeInfo *type, UINT index, bool without_hidden, func_shape *out) {
    FUNCDESC *desc = nullptr;
    HRESULT hr = type->GetFuncDesc(index, &desc);
    if (FAILED(hr))
        return hr;
    out->memid = desc->memid;
    out->params = 0;
    for (SHORT p = 0; p < desc->cParams; ++p)
        if (!without_hidden ||
            !(desc->lprgelemdescParam[p].paramdesc.wParamFlags & (PARAMFLAG_FLCID | PARAMFLAG_FRETVAL)))
            ++out->params;
    // desc is released before the name is fetched, so the failure return below leaks nothing; the
    // id was saved in out.
    type->ReleaseFuncDesc(desc);
    tm_bstr name;
    if (FAILED(hr = type->GetDocumentation(out->memid, &name.text, nullptr, nullptr, nullptr)))
        return hr;
    out->name = name.value();
    return S_OK;
}

// The range includes both ends and so covers three ids, in line with the difference of 3 functions
// that find_dual_partner expects.
bool is_unknown_member(MEMBERID memid) { return memid >= 0x60000000 && memid <= 0x60000002; }

// Whether the interface is the dual partner of the dispatch interface.
HRESULT matches(const tm_entry &dispatch, const tm_entry &iface, bool *match) {
    *match = false;
    // k counts the interface's functions and moves only when a dispatch function was compared.
    // With 5 dispatch functions of which the first 3 are skipped, f = 3 meets k = 0 and f = 4
    // meets k = 1.
    UINT k = 0;
    for (UINT f = 0; f < dispatch.funcs; ++f) {
        func_shape d, i;
        // The dispatch side counts every parameter, while the interface side leaves out locale and
        // result parameters, which a dispatch signature does not list.
        HRESULT hr = shape_of(dispatch.source.get(), f, false, &d);
        if (FAILED(hr))
            return hr;
        if (is_unknown_member(d.memid))
            continue;
        // Running out of interface functions means no match, not an error: the result is S_OK with
        // *match still false.
        if (k >= iface.funcs)
            return S_OK;
        if (FAILED(hr = shape_of(iface.source.get(), k, true, &i)))
            return hr;
        // Ids, exact names and parameter counts must agree pair by pair, so the same functions in
        // another order do not match.
        if (d.memid != i.memid || d.name != i.name || d.params != i.params)
            return S_OK;
        ++k;
    }
    *match = true;
    return S_OK;
}

HRESULT find_dual_partner(tm_entry &dispatch, tm_table &searched, int library) {
    // A dispatch interface with variables gets no partner. The lower limit of 3 also keeps funcs -
    // 3 below from dropping under zero.
    if (dispatch.vars > 0 || dispatch.funcs < 3)
        return S_OK;
    for (std::size_t i = 0; i < searched.size(); ++i) {
        tm_entry &iface = searched[i];
        if (iface.kind != TKIND_INTERFACE || iface.funcs != dispatch.funcs - 3)
            continue;
        bool match = false;
        HRESULT hr = matches(dispatch, iface, &match);
        if (FAILED(hr))
            return hr;
        // The first match in table order wins. library records which table was searched: 1 for the
        // base, 2 for the extension.
        if (match) {
            dispatch.partner_entry = &iface;
            dispatch.partner_index = static_cast<int>(i);
            dispatch.partner_library = library;
            return S_OK;
        }
    }
    // Finding no partner is a normal outcome; partner_entry is left as it was.
    return S_OK;
}

// ---- Classification ----

int first_named(const tm_table &table, const std::u16string &name, bool exact) {
    // Returns the lowest matching index, or -1. Names read from module constants are looked up
    // exactly, while typeinfo names and stripped names go through ole_stricmp.
    for (std::size_t j = 0; j < table.size(); ++j)
        if (exact ? table[j].name == name : ole_stricmp(table[j].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(j);
    return -1;
}

HRESULT missing_module_entry(const std::u16string &name) {
    return show("Missing typeinfo for Module entry 2  " + tm_narrow(name) + "\n", E_FAIL);
}

// Sorts an extension module by its suffix and by j, the index of the base entry with the same
// name, or -1 if there is none. It may change base entries as well as the module's own entry.
HRESULT classify_module(tm_merge &m, int i, int j) {
    tm_entry &entry = m.extension_table[i];
    const char *suffix = tm_module_suffix(entry.name);
    std::string ex = suffix ? suffix : "";
    std::u16string named;
    if (j >= 0) {
        // A name found in both libraries is accepted only for a module with the suffix "EX"; any
        // other module is a conflict.
        if (ex != "EX")
            return show("Duplicate MODULE typeinfo name.  " + tm_narrow(entry.name) + index_pair(j, i), E_FAIL);
        // The extension's module is skipped because its constants go into the base module of the
        // same name.
        entry.disposition = tm_disposition::skip;
        tm_entry &base_module = m.base_table[j];
        base_module.disposition = tm_disposition::merged_extension;
        base_module.partner_index = i;
        base_module.partner_library = 2;
        HRESULT hr = tm_first_constant(base_module.source.get(), &named);
        if (FAILED(hr))
            return hr;
        int k = first_named(m.base_table, named, true);
        if (k < 0)
            return missing_module_entry(named);
        // The interface named by the base module's first constant gets that module as its partner,
        // not the extension's. component_list follows this chain of two steps to reach both
        // modules.
        m.base_table[k].disposition = tm_disposition::merged_extension;
        m.base_table[k].partner_index = j;
        m.base_table[k].partner_library = 1;
        return S_OK;
    }
    if (ex == "EX") {
        HRESULT hr = tm_first_constant(entry.source.get(), &named);
        if (FAILED(hr))
            return hr;
        // If the base has no type of that name, nothing is changed. The module's own entry keeps
        // its disposition in either case.
        if (int k = first_named(m.base_table, named, true); k >= 0) {
            m.base_table[k].disposition = tm_disposition::extended;
            m.base_table[k].partner_index = i;
            m.base_table[k].partner_library = 2;
        }
        return S_OK;
    }
    if (ex != "CO")
        return S_OK;
    // The stripped name is also the name creation_pass gives to the new dispatch interface.
    std::u16string stripped = tm_stripped_name(entry.name);
    if (stripped.empty())
        return E_FAIL;
    if (first_named(m.extension_table, stripped, false) >= 0)
        return S_OK; // the extension defines that name itself: the module is copied
    entry.disposition = tm_disposition::component_dispatch;
    HRESULT hr = tm_first_constant(entry.source.get(), &named);
    if (FAILED(hr))
        return hr;
    // The base is searched before the extension, so a base type wins when both hold the name.
    for (int library : {1, 2}) {
        int k = first_named(m.table(library), named, true);
        if (k >= 0) {
            entry.partner_entry = &m.table(library)[k];
            entry.partner_index = k;
            entry.partner_library = library;
            break;
        }
    }
    if (!entry.partner_entry)
        return missing_module_entry(named);
    // Only an entry without functions and variables gives way; one with content keeps its
    // disposition.
    if (int k = first_named(m.base_table, stripped, false);
        k >= 0 && m.base_table[k].funcs == 0 && m.base_table[k].vars == 0)
        m.base_table[k].disposition = tm_disposition::skip; // a placeholder the new interface replaces
    return S_OK;
}

// Walks the extension's entries and settles each against the base. Clashing names are errors
// except for enumerations and "EX" modules, which are merged into the base entry.
HRESULT classify(tm_merge &m) {
    for (int i = 0; i < static_cast<int>(m.extension_table.size()); ++i) {
        tm_entry &entry = m.extension_table[i];
        int j = first_named(m.base_table, entry.name, false);
        if (entry.kind >= TKIND_MAX)
            return E_FAIL;
        HRESULT hr = S_OK;
        switch (entry.kind) {
        case TKIND_ENUM:
            if (j < 0)
                break;
            // An enumeration merges only with an enumeration; another kind is a conflict.
            if (m.base_table[j].kind != TKIND_ENUM)
                return show("Duplicate typeinfo name.  " + tm_narrow(entry.name) + index_pair(j, i), E_FAIL);
            // The base entry takes in the extension's constants, so the extension's own
            // enumeration must not be created a second time.
            entry.disposition = tm_disposition::skip;
            m.base_table[j].disposition = tm_disposition::merged_enumeration;
            m.base_table[j].partner_index = i;
            m.base_table[j].partner_library = 2;
            break;
        case TKIND_MODULE: hr = classify_module(m, i, j); break;
        case TKIND_DISPATCH:
            if (j >= 0)
                return show("Duplicate DISPATCH typeinfo name.  " + tm_narrow(entry.name) + index_pair(j, i), E_FAIL);
            // The base is tried first; the extension's interfaces are searched only when no
            // partner was found there.
            hr = find_dual_partner(entry, m.base_table, 1);
            if (SUCCEEDED(hr) && !entry.partner_entry)
                hr = find_dual_partner(entry, m.extension_table, 2);
            break;
        default:
            if (j >= 0)
                return show("Duplicate typeinfo name.  " + tm_narrow(entry.name) + index_pair(j, i), E_FAIL);
            break;
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// ---- The passes ----

HRESULT create_in_output(tm_merge &m, tm_entry &entry, const std::u16string &name, TYPEKIND kind) {
    // Stores the new creator in the entry, replacing the one it held; copy_component_module has to
    // save the old one for that reason.
    HRESULT hr = m.output->CreateTypeInfo(const_cast<LPOLESTR>(name.c_str()), kind, entry.creator.put());
    if (FAILED(hr))
        return hr;
    com_ptr<ITypeInfo> info;
    // The new typeinfo's position in the output is learned by asking it, through ITypeInfo, for
    // its containing library.
    if (FAILED(hr = entry.creator.query(IID_ITypeInfo, &info)))
        return hr;
    com_ptr<ITypeLib> library;
    UINT index = 0;
    if (FAILED(hr = info->GetContainingTypeLib(library.put(), &index)))
        return hr;
    entry.output_index = static_cast<int>(index);
    return S_OK;
}

HRESULT creation_pass(tm_merge &m) {
    for (tm_table *table : {&m.base_table, &m.extension_table}) {
        for (tm_entry &entry : *table) {
            // Skipped entries get no typeinfo, and content_pass passes over them too.
            if (entry.disposition == tm_disposition::skip)
                continue;
            // A component module first yields its dispatch interface, under the stripped name and
            // with another kind than the entry's. The module itself is created later by
            // copy_component_module.
            bool component = entry.disposition == tm_disposition::component_dispatch;
            HRESULT hr = create_in_output(m, entry, component ? tm_stripped_name(entry.name) : entry.name,
                                          component ? TKIND_DISPATCH : entry.kind);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

// Extended and merged-extension entries: a dispatch interface built from components, a merged
// extension module, or another kind's variables.
HRESULT extend(tm_merge &m, tm_entry &entry) {
    // The kind is tested first, so a dispatch interface is built from components whether it is
    // extended or merged.
    if (entry.kind == TKIND_DISPATCH)
        return tm_build_dispatch(m, entry);
    if (entry.kind == TKIND_MODULE && entry.disposition == tm_disposition::merged_extension)
        return tm_merge_module(m, entry);
    return tm_copy_extended(m, entry);
}

// The component module itself, after its dispatch interface: created under its own name and
// copied; the entry keeps speaking for the dispatch interface.
HRESULT copy_component_module(tm_merge &m, tm_entry &entry) {
    // create_in_output overwrites both values and tm_copy_type resets the creator, so they are
    // saved here and put back below even on failure.
    com_ptr<ICreateTypeInfo> dispatch_creator = entry.creator;
    int dispatch_index = entry.output_index;
    HRESULT hr = create_in_output(m, entry, entry.name, entry.kind);
    if (SUCCEEDED(hr))
        hr = tm_copy_type(m, entry);
    entry.creator = dispatch_creator;
    entry.output_index = dispatch_index;
    return hr;
}

HRESULT merge_enumeration(tm_merge &m, tm_entry &entry) {
    // The last argument is 0, so the extension's constants are taken from the first one on;
    // tm_merge_module passes 1 to leave out the first.
    return tm_merge_constants(entry, m.extension_table.at(entry.partner_index), 0);
}

HRESULT content_pass(tm_merge &m) {
    for (tm_entry &entry : m.base_table) {
        HRESULT hr;
        switch (entry.disposition) {
        case tm_disposition::copy: hr = tm_copy_type(m, entry); break;
        case tm_disposition::skip: hr = S_OK; break;
        case tm_disposition::extended:
        case tm_disposition::merged_extension: hr = extend(m, entry); break;
        case tm_disposition::merged_enumeration: hr = merge_enumeration(m, entry); break;
        // component_dispatch is set on extension entries alone, so meeting it in the base table
        // ends the merge with an error.
        default: hr = E_FAIL; break;
        }
        if (FAILED(hr))
            return hr;
    }
    for (tm_entry &entry : m.extension_table) {
        HRESULT hr;
        switch (entry.disposition) {
        case tm_disposition::copy: hr = tm_copy_type(m, entry); break;
        case tm_disposition::skip: hr = S_OK; break;
        case tm_disposition::merged_extension: hr = extend(m, entry); break;
        // The dispatch interface is filled first, using the creator from the creation pass; only
        // then is that creator replaced to copy the module.
        case tm_disposition::component_dispatch:
            hr = tm_build_dispatch(m, entry);
            if (SUCCEEDED(hr))
                hr = copy_component_module(m, entry);
            break;
        default: hr = E_FAIL; break;
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT check_libraries(tm_merge &m, TLIBATTR *base_attr) {
    if (!m.base || !m.output)
        return show("Base library or output library not specified.\n", E_INVALIDARG);
    HRESULT hr = library_attributes(m.base, base_attr);
    if (FAILED(hr))
        return hr;
    if (base_attr->syskind != SYS_WIN32)
        return show("Base library is not a Windows 32-bit library.\n", TYPE_E_UNSUPFORMAT);
    // The extension is optional. Without it the extension table stays empty and the base is copied
    // on its own.
    if (m.extension) {
        TLIBATTR ext_attr;
        if (FAILED(hr = library_attributes(m.extension, &ext_attr)))
            return hr;
        if (ext_attr.syskind != SYS_WIN32)
            return show("Extension library is not a Windows 32-bit library.\n", TYPE_E_UNSUPFORMAT);
        // One lcid, m.lcid, is later used to hash names for lookups in both libraries, so the two
        // have to agree.
        if (ext_attr.lcid != base_attr->lcid)
            return show("Local IDs (LCID) of base and extension libraries donot match.\n", TYPE_E_UNSUPFORMAT);
    }
    if (FAILED(hr = m.output->QueryInterface(IID_ITypeLib, m.output_lib.put_void())))
        return hr;
    // Checked before anything is written, so a library that already has typeinfos is refused
    // unchanged.
    if (m.output_lib->GetTypeInfoCount() != 0)
        return show("Output type library is not empty.\n", E_FAIL);
    return S_OK;
}

} // namespace

HRESULT tm_copy_type(tm_merge &m, tm_entry &entry) {
    ITypeInfo *source = entry.source.get();
    ICreateTypeInfo *creator = entry.creator.get();
    TYPEATTR *attr = nullptr;
    HRESULT hr = source->GetTypeAttr(&attr);
    if (FAILED(hr))
        return hr;
    const char *suffix = entry.kind == TKIND_MODULE ? tm_module_suffix(entry.name) : nullptr;
    // Tells tm_copy_attributes that this is a module with the suffix "CO".
    bool component_module = suffix && std::string(suffix) == "CO";
    tm_refs refs;
    hr = tm_copy_attributes(entry, source, *attr, creator, component_module);
    if (SUCCEEDED(hr))
        hr = tm_collect_refs(source, *attr, &refs);
    if (SUCCEEDED(hr))
        hr = tm_resolve_refs(m, source, &refs);
    if (SUCCEEDED(hr) && attr->typekind == TKIND_RECORD)
        hr = creator->SetAlignment(attr->cbAlignment);
    // The references go in before any alias, variable or function that is translated through refs.
    // The last argument is true for an entry with a dual partner.
    if (SUCCEEDED(hr))
        hr = tm_add_refs(m, creator, &refs, entry.partner_entry != nullptr);
    if (SUCCEEDED(hr) && attr->typekind == TKIND_ALIAS) {
        // The alias type may contain an HREFTYPE that is valid only in the source, so it is
        // translated through refs. copy stays in scope until SetTypeDescAlias has used the result.
        tm_desc_copy copy(refs);
        TYPEDESC alias;
        hr = copy.type(attr->tdescAlias, &alias);
        if (SUCCEEDED(hr))
            hr = creator->SetTypeDescAlias(&alias);
    }
    bool dual = attr->typekind == TKIND_DISPATCH && entry.partner_entry;
    if (SUCCEEDED(hr) && dual) {
        // A dual dispatch interface keeps only its link to the interface it wraps.
        com_ptr<ITypeInfo> partner;
        HREFTYPE handle = 0;
        // The link needs the partner's typeinfo in the output, not in its source library, hence
        // the need for the creation pass to have finished.
        hr = tm_output_info(m, *entry.partner_entry, &partner);
        if (SUCCEEDED(hr))
            hr = creator->AddRefTypeInfo(partner.get(), &handle);
        if (SUCCEEDED(hr))
            hr = creator->AddImplType(1, handle);
    }
    // Skipped for a dual interface, as is the function loop below: its members come from the
    // partner linked above.
    for (UINT k = 0; SUCCEEDED(hr) && !dual && k < attr->cVars; ++k) {
        VARDESC *desc = nullptr;
        if (FAILED(hr = source->GetVarDesc(k, &desc)))
            break;
        hr = tm_copy_var(source, *desc, desc->memid, refs, creator, k);
        source->ReleaseVarDesc(desc);
    }
    for (UINT k = 0; SUCCEEDED(hr) && !dual && k < attr->cFuncs; ++k) {
        FUNCDESC *desc = nullptr;
        if (FAILED(hr = source->GetFuncDesc(k, &desc)))
            break;
        hr = tm_copy_func(source, *desc, desc->memid, refs, creator, k);
        source->ReleaseFuncDesc(desc);
    }
    // Released only now because the loops above read the counts from attr; every failure after
    // GetTypeAttr passes through here too.
    source->ReleaseTypeAttr(attr);
    // LayOut assigns the offsets, so it comes after all members have been added.
    if (SUCCEEDED(hr))
        hr = creator->LayOut();
    entry.creator.reset();
    return hr;
}

HRESULT tm_merge_libraries(ITypeLib *base, ITypeLib *extension, ICreateTypeLib *output, LPOLESTR new_name,
                           LPOLESTR new_doc, const tm_table *overrides) {
    tm_merge m;
    m.base = base;
    m.extension = extension;
    m.output = output;
    TLIBATTR base_attr;
    HRESULT hr = check_libraries(m, &base_attr);
    if (FAILED(hr))
        return hr;
    // Set before any lookup by name, since components_of hashes with it.
    m.lcid = base_attr.lcid;
    library_documentation base_doc;
    if (FAILED(hr = base_doc.read(base)))
        return hr;
    m.base_name = base_doc.name_text();
    if (FAILED(hr = set_library_attributes(m, base_attr, base_doc, new_name, new_doc)))
        return hr;
    if (FAILED(hr = tm_build_table(base, &m.base_table)))
        return hr;
    // Overrides are matched by position, not by name, and only doc_override is taken from them.
    // Surplus entries on either side are ignored.
    if (overrides)
        for (std::size_t i = 0; i < overrides->size() && i < m.base_table.size(); ++i)
            m.base_table[i].doc_override = (*overrides)[i].doc_override;
    if (extension) {
        library_documentation ext_doc;
        if (FAILED(hr = ext_doc.read(extension)))
            return hr;
        m.extension_name = ext_doc.name_text();
        if (FAILED(hr = tm_build_table(extension, &m.extension_table)))
            return hr;
    }
    // Base interfaces look for partners in the base alone. Both tables are complete here, so the
    // stored partner pointers stay valid.
    for (tm_entry &entry : m.base_table)
        if (entry.kind == TKIND_DISPATCH && FAILED(hr = find_dual_partner(entry, m.base_table, 1)))
            return hr;
    // Must precede the creation pass, which reads the dispositions to decide what to create and
    // under which name and kind.
    if (FAILED(hr = classify(m)))
        return hr;
    if (FAILED(hr = creation_pass(m)))
        return hr;
    return content_pass(m);
}

COM_EXPORT HRESULT ZMergeTypelib(ITypeLib *base, ITypeLib *extension, ICreateTypeLib *output, LPOLESTR newName,
                                 LPOLESTR newDocString) {
    // Memory failures in the strings and tables surface as std::bad_alloc and become a result code
    // here, since no exception may cross the exported COM function.
    try {
        return tm_merge_libraries(base, extension, output, newName, newDocString, nullptr);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

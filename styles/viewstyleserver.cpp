// viewstylehelp's module: its two counters, its three classes and its type library, and the
// entry points over them (styleserver.h).
#include "styles/styleserver.h"
#include "styles/viewstyleclasses.h"

#include <array>

com_module_counters &view_style_module() {
    static com_module_counters module;
    return module;
}

namespace {

const std::array<com_class_entry, 3> classes = {{
    {CLSID_ZViewStyleAuto, ZViewStyleAutoFactory},
    {CLSID_ZViewStyleAuto2, ZViewStyleAuto2Factory},
    {CLSID_ZViewStyleExtension, ZViewStyleExtensionFactory},
}};

// The type library: the two classes with a dispatcher.
const std::array<zauto_type, 2> &type_library() {
    static const std::array<zauto_type, 2> types = style_types(DIID_ZViewStyleAuto, u"ViewStyleAuto",
                                                               viewstyleauto_members(), DIID_ZViewStyleExtension,
                                                               u"ViewStyleExtension", viewstyleextension_members());
    return types;
}

} // namespace

STYLE_SERVER_ENTRY_POINTS(view_style_module, LIBID_ViewStyleHelp, classes, type_library)

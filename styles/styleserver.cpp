// stylehelp3d's module: its two counters, its three classes and its type library, and the
// entry points over them (styleserver.h).
#include "styles/styleclasses.h"
#include "styles/styleserver.h"

#include <array>

com_module_counters &style_module() {
    static com_module_counters module;
    return module;
}

namespace {

const std::array<com_class_entry, 3> classes = {{
    {CLSID_ZStyle3dAuto, ZStyle3dAutoFactory},
    {CLSID_ZStyle3dAuto2, ZStyle3dAuto2Factory},
    {CLSID_ZStyle3dExtension, ZStyle3dExtensionFactory},
}};

// The type library: the two classes with a dispatcher.
const std::array<zauto_type, 2> &type_library() {
    static const std::array<zauto_type, 2> types = style_types(DIID_ZStyle3dAuto, u"Style3dAuto", style3dauto_members(),
                                                               DIID_ZStyle3dExtension, u"Style3dExtension",
                                                               style3dextension_members());
    return types;
}

} // namespace

STYLE_SERVER_ENTRY_POINTS(style_module, LIBID_StyleHelp3d, classes, type_library)

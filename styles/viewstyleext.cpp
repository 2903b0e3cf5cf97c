// ZViewStyleExtension: a style manager's view styles as a collection (viewstyleclasses.h,
// styleparts.h).
#include "styles/styleparts.h"
#include "styles/viewstyleclasses.h"

namespace {

using ZViewStyleExtension = ZStyleCollection<IZViewStyleExtension, CLSID_ZViewStyleExtension, IID_IZViewStyleExtension,
                                             DIID_ZViewStyleExtension, CLSID_ZViewStyle, &view_style_module>;

} // namespace

IClassFactory *ZViewStyleExtensionFactory() { return com_factory_of<ZViewStyleExtension>(); }

std::span<const zauto_member> viewstyleextension_members() { return style_collection_members<IZViewStyleExtension>; }

// Our stand-in for the framework's relationship metadata library relmeta.
//
//   ZCreateMetadataManager  (ordinal 3) a metadata manager with no classes
#pragma once

#include "platform/framework/interfaces.h"

// A new metadata manager for a document that has none: it holds no classes.
HRESULT ZCreateMetadataManager(IZMetadataManager **out);

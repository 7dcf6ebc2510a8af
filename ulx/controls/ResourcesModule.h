#pragma once
// The utility library's resources module, "UlxLibResources.dll", which holds the number
// edit's drag cursor (resource 6023).
#include "host/win/Types.h"

// The module's handle, or null when it cannot be loaded. It is looked for by its bare name,
// so only beside the module that holds this code or in the configured module path, never in
// the working directory. Once loaded it stays loaded: later calls answer the same module
// without adding references.
win::HMODULE LoadResourcesModule();

// The resource number of the drag cursor in that module.
constexpr int kDragCursorResource = 6023;

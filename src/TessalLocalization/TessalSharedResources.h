#pragma once

#include <memory>
#include <string_view>

#include "TessalLocalization/TessalLocalizedBundle.h"

namespace tessal {

class ResourceBundle;

// The resource bundle of the localization layer's string tables.
namespace TessalSharedResources {

// The localized bundle over "Tessal_TessalLocalization.bundle", located once per process.
const TessalLocalizedBundle& current();

}  // namespace TessalSharedResources

// Locates the resource bundle `<bundleName>` (e.g. "Tessal_Tessal.bundle"): the
// executable's ../share/tessal, then the executable's own folder, then the build-time
// resource folder ($TESSAL_RESOURCE_DIR when set). Stops the process with
// "could not load resource bundle: from <executable folder path> or <build-time path>"
// when none holds it.
std::shared_ptr<const ResourceBundle> loadTessalResourceBundle(std::string_view bundleName);

}  // namespace tessal

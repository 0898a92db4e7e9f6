#pragma once

// The long-lived objects of the process that every window shares: the application model
// and the interface-language setting, built once at launch in the order the application
// entry fixes. The windows and the quit handling live elsewhere (TessalShell,
// TessalAppDelegate).

#include <memory>

#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Core/TessalAppStoragePaths.h"
#include "TessalApp/Support/TessalAppLocalization.h"

namespace tessal {

struct TessalAppObjects {
    // `storagePaths` is the resolved storage root, which engine code also reads through
    // Platform/StoragePaths (the caller points it there). Reads the saved state (history,
    // workspace, model selection); never fails.
    static std::unique_ptr<TessalAppObjects> build(const TessalAppStoragePaths& storagePaths);

    std::unique_ptr<TessalAppLocalization> localization;
    std::unique_ptr<AppModel> model;
};

}  // namespace tessal

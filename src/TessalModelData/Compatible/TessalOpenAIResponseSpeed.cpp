/*
 * Picks the tier through two guards that fall back to "default", with the price catalog consulted
 * only once the settings ask for the fast speed.
 */
#include "TessalModelData/Compatible/TessalOpenAIResponseSpeed.h"

#include "TessalModelData/Catalog/TessalOpenAIPriceCatalog.h"

namespace tessal {

std::string TessalOpenAIResponseSpeed::serviceTier(const ModelSettings& settings, std::string_view model) {
    if (settings.responseSpeed != TessalResponseSpeed::fast) {
        return "default";
    }
    auto pricing = TessalOpenAIPriceCatalog::pricing(model);
    if (!pricing || !pricing->serviceMultiplier(std::string("fast"))) {
        return "default";
    }
    return "fast";
}

}  // namespace tessal

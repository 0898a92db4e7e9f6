/*
 * Decides whether the fast tier can be used by combining the connection's balance support with the
 * model's price entry. Both public methods go through fastTierApplies, so what is offered and what
 * takes effect cannot disagree.
 */
#include "TessalModelData/Catalog/TessalResponseSpeedPolicy.h"

#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"
#include "TessalModelData/Catalog/TessalOpenAIPriceCatalog.h"

namespace tessal {
namespace {

bool fastTierApplies(const ModelConnectionProfile& connection, std::string_view model) {
    if (TessalConnectionBalancePolicy::support(connection) != TessalConnectionBalanceSupport::dashboardOnly)
        return false;
    auto pricing = TessalOpenAIPriceCatalog::pricing(model);
    if (!pricing) return false;
    // gpt-4o, for example, has a price but no "fast" tier, so it ends here as false.
    return pricing->serviceMultiplier(std::string("fast")).has_value();
}

}  // namespace

bool TessalResponseSpeedPolicy::supportsFast(const ModelConnectionProfile* connection, std::string_view model) {
    return connection != nullptr && fastTierApplies(*connection, model);
}

TessalResponseSpeed TessalResponseSpeedPolicy::effectiveSpeed(const ModelConnectionProfile* connection,
                                                              std::string_view model) {
    // Null is tested first because the settings are read through the pointer.
    if (!connection || connection->settings.responseSpeed != TessalResponseSpeed::fast) {
        return TessalResponseSpeed::standard;
    }
    return fastTierApplies(*connection, model) ? TessalResponseSpeed::fast : TessalResponseSpeed::standard;
}

}  // namespace tessal

#include "TessalModelData/Balances/TessalDeepSeekBalanceResponse.h"

#include <nlohmann/json.hpp>

namespace tessal {

TessalDeepSeekBalanceResponse TessalDeepSeekBalanceResponse::fromJson(const Json& json) {
    json::requireObject(json);
    TessalDeepSeekBalanceResponse response;
    response.isAvailable = json::requiredBool(json, "is_available");
    const Json& infos = json::requireArray(json::requiredValue(json, "balance_infos"), "balance_infos");
    for (std::size_t index = 0; index < infos.size(); ++index) {
        std::string path = json::indexPath("balance_infos", index);
        const Json& info = json::requireObject(infos[index], path);
        response.balanceInfos.push_back({json::requiredString(info, "currency", path),
                                         json::requiredString(info, "total_balance", path),
                                         json::requiredString(info, "granted_balance", path),
                                         json::requiredString(info, "topped_up_balance", path)});
    }
    return response;
}

}  // namespace tessal

/*
 * Decodes the balance answer field by field, requiring each field to have its expected JSON type
 * and leaving the amounts as text.
 */
#include "TessalModelData/Balances/TessalDeepSeekBalanceResponse.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void from_json(const Json& json, TessalDeepSeekBalanceResponse& response) {
    json::requireObject(json);
    // Decoding fills a local value that is moved out last, so a field that throws leaves the
    // caller's response as it was.
    TessalDeepSeekBalanceResponse decoded;
    decoded.isAvailable = json::requiredBool(json, "is_available");
    decoded.balanceInfos =
        json::decodeArray<TessalDeepSeekBalanceInfo>(json::requiredValue(json, "balance_infos"), "balance_infos");
    response = std::move(decoded);
}

void from_json(const Json& json, TessalDeepSeekBalanceInfo& info) {
    json::requireObject(json);
    TessalDeepSeekBalanceInfo decoded;
    decoded.currency = json::requiredString(json, "currency");
    decoded.totalBalance = json::requiredString(json, "total_balance");
    decoded.grantedBalance = json::requiredString(json, "granted_balance");
    decoded.toppedUpBalance = json::requiredString(json, "topped_up_balance");
    info = std::move(decoded);
}

}  // namespace tessal

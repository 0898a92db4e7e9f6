#pragma once

// DeepSeek's balance answer. The amounts are JSON strings, read exactly later.

#include <string>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

struct TessalDeepSeekBalanceInfo {
    std::string currency;
    std::string totalBalance;     // shown to the user
    std::string grantedBalance;   // the granted part
    std::string toppedUpBalance;  // the paid-in part

    bool operator==(const TessalDeepSeekBalanceInfo&) const = default;
};

struct TessalDeepSeekBalanceResponse {
    bool isAvailable = false;  // checked, but does not change the result
    std::vector<TessalDeepSeekBalanceInfo> balanceInfos;

    bool operator==(const TessalDeepSeekBalanceResponse&) const = default;
};

// "is_available" (Boolean) and "balance_infos" (array of objects whose "currency",
// "total_balance", "granted_balance" and "topped_up_balance" are strings) are required.
// Decoded only.
void from_json(const Json& json, TessalDeepSeekBalanceResponse& response);
void from_json(const Json& json, TessalDeepSeekBalanceInfo& info);

}  // namespace tessal

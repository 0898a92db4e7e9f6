#pragma once

#include <string>
#include <vector>

#include "Platform/Date.h"
#include "Platform/Decimal.h"

namespace tessal {

// Whose money the amounts are: the provider account, or what the API key may spend.
enum class TessalConnectionBalanceScope { account, keyAllowance };

// One amount in one currency, held exactly (12.50 equals 12.5).
struct TessalConnectionBalanceAmount {
    std::string currency;  // as reported, e.g. "USD"
    Decimal amount;

    bool operator==(const TessalConnectionBalanceAmount&) const = default;
};

// The result of one successful balance request.
struct TessalConnectionBalanceSnapshot {
    std::vector<TessalConnectionBalanceAmount> amounts;  // provider's order
    TessalConnectionBalanceScope scope = TessalConnectionBalanceScope::account;
    Date checkedAt;

    bool operator==(const TessalConnectionBalanceSnapshot&) const = default;
};

}  // namespace tessal

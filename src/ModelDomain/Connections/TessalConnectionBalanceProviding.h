#pragma once

#include <string>

#include "ModelDomain/Connections/TessalConnectionBalanceSnapshot.h"

namespace tessal {

struct ModelConnectionProfile;

// A source of account balances. Throws TessalConnectionBalanceError or
// TessalConnectionBalanceRetryFailure (or CancellationError).
class TessalConnectionBalanceProviding {
public:
    virtual ~TessalConnectionBalanceProviding() = default;
    virtual TessalConnectionBalanceSnapshot fetchBalance(const ModelConnectionProfile& connection,
                                                         const std::string& apiKey) = 0;
};

}  // namespace tessal

#pragma once

// Fetches one balance snapshot from DeepSeek (the account balance) or OpenRouter (what
// the API key may still spend). Requests go only to the providers' fixed addresses,
// never to an address taken from the profile; redirects are refused and answers capped.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Connections/TessalConnectionBalanceProviding.h"
#include "ModelDomain/Connections/TessalConnectionBalanceSupport.h"
#include "Platform/Date.h"
#include "Platform/HttpClient.h"

namespace tessal {

class TessalConnectionBalanceClient : public TessalConnectionBalanceProviding {
public:
    static constexpr std::string_view deepSeekBalanceURL = "https://api.deepseek.com/user/balance";
    static constexpr std::string_view openRouterKeyURL = "https://openrouter.ai/api/v1/key";
    static constexpr std::size_t maximumBodyBytes = 65'536;
    static constexpr std::size_t maximumKeyBytes = 8'192;
    static constexpr std::chrono::seconds requestTimeout{15};
    static constexpr std::chrono::seconds resourceTimeout{20};

    // The system clock and a default session.
    TessalConnectionBalanceClient();
    // The configuration's time-outs are replaced by the client's own (15 s without
    // progress, 20 s in all).
    TessalConnectionBalanceClient(HttpSessionConfiguration configuration, std::function<Date()> now);
    ~TessalConnectionBalanceClient() override;  // cancels every outstanding transfer

    // Throws TessalConnectionBalanceError, TessalConnectionBalanceRetryFailure (a 429 with
    // a usable "Retry-After") or CancellationError.
    TessalConnectionBalanceSnapshot fetchBalance(const ModelConnectionProfile& connection,
                                                 const std::string& apiKey) override;

    // The snapshot of a 200 answer's body for `deepSeek` or `openRouter`. Throws
    // TessalConnectionBalanceError: noKeyLimit for an OpenRouter key without a limit,
    // invalidResponse for anything unreadable (including any number anywhere in the
    // body that cannot be held exactly).
    static TessalConnectionBalanceSnapshot snapshot(std::string_view body, TessalConnectionBalanceSupport support,
                                                    Date checkedAt);

private:
    std::string download(const HttpRequest& request);

    std::unique_ptr<HttpClient> http_;
    std::function<Date()> now_;
};

}  // namespace tessal

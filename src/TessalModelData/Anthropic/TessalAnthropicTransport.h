#pragma once

// The HTTP layer of the Anthropic client: composes the Messages requests, checks the
// status, reads bounded bodies, pages through the model list, counts input tokens and
// feeds a streamed answer into TessalAnthropicStream. Holds no state of its own;
// transport failures and cancellation pass through unchanged.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Providers/LocalModel.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "TessalModelData/Anthropic/TessalAnthropicStream.h"

namespace tessal {

struct TessalAnthropicModelDescriptor {
    std::string id;
};

// One page of the service's model list.
struct TessalAnthropicModelPage {
    std::vector<TessalAnthropicModelDescriptor> data;
    bool hasMore = false;
    std::optional<std::string> lastID;
};

// "id" required, other keys ignored; "data" and "has_more" required, "last_id" optional.
void from_json(const Json& json, TessalAnthropicModelDescriptor& descriptor);
void from_json(const Json& json, TessalAnthropicModelPage& page);

struct TessalAnthropicTransport {
    static constexpr std::string_view apiVersion = "2026-10-21";
    static constexpr std::chrono::seconds requestTimeout{180};
    static constexpr std::size_t maximumMessageBytes = 2'097'152;
    static constexpr std::size_t maximumTokenCountBytes = 4'096;
    static constexpr std::size_t maximumModelPageBytes = 2'097'152;
    static constexpr std::size_t maximumModelPages = 20;

    std::string endpoint;  // validated, without a trailing slash
    std::optional<std::string> apiKey;
    std::shared_ptr<HttpClient> session;

    // POST "messages" with "Accept: text/event-stream"; the finished stream. `onText`
    // receives every piece of visible text in order, on the calling thread.
    TessalAnthropicStream stream(const std::string& body, const std::optional<std::string>& model,
                                 const std::optional<std::string>& prefixDigest,
                                 const std::function<void(std::string_view)>& onText) const;
    // POST "messages/count_tokens"; the positive "input_tokens".
    std::int64_t countInputTokens(const std::string& body) const;
    // Every page of GET "models" in service order, each id checked.
    std::vector<LocalModel> models() const;

    HttpRequest request(std::string_view path, const std::optional<std::string>& body) const;
    // The whole body of a 2xx answer of at most `limit` bytes.
    std::string responseData(const HttpRequest& request, std::size_t limit) const;
    // GET "models" with "after_id" set to the cursor. Throws invalidEndpoint when the
    // URL cannot be formed.
    HttpRequest modelListRequest(const std::optional<std::string>& cursor) const;
    // Throws ModelProviderError::http for a status outside 200-299.
    static void validate(const HttpResponseHead& head);
};

}  // namespace tessal

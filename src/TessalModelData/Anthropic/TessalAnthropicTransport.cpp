/*
 * Carries requests to the service over HTTP and checks what comes back. `request` builds the
 * common form of each call; short answers go through `responseData`, which limits their size and
 * checks the status before the model list or token count is decoded. Streamed answers instead feed
 * each chunk to a `TessalAnthropicStream` and return it once finished. Paging and failure state
 * live in local variables, so calls share only the transport's own settings and session.
 */
#include "TessalModelData/Anthropic/TessalAnthropicTransport.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "Platform/URLComponents.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Anthropic/TessalAnthropicWire.h"
#include "TessalModelData/Connections/ModelEndpoint.h"

namespace tessal {
namespace {

// Query-item encoding: everything but the unreserved characters is escaped.
std::string encodedQueryValue(std::string_view value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    // Works on bytes, and `unsigned char` keeps those above 127 from becoming negative indices
    // into `digits`. A slash becomes `%2F`, and "é" in UTF-8 becomes `%C3%A9`.
    for (unsigned char c : value) {
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 0xF];
        }
    }
    return encoded;
}

}  // namespace

// Only the id is needed; other members of the entry are ignored.
void from_json(const Json& json, TessalAnthropicModelDescriptor& descriptor) {
    json::requireObject(json);
    descriptor.id = json::requiredString(json, "id");
}

void from_json(const Json& json, TessalAnthropicModelPage& page) {
    json::requireObject(json);
    // Decoded into a local first, so a failure partway leaves `page` untouched.
    TessalAnthropicModelPage decoded;
    decoded.data = json::decodeArray<TessalAnthropicModelDescriptor>(json::requiredValue(json, "data"), "data");
    decoded.hasMore = json::requiredBool(json, "has_more");
    // Optional because a final page needs no cursor; `models` insists on one only when more pages
    // follow.
    decoded.lastID = json::optionalString(json, "last_id");
    page = std::move(decoded);
}

// The presence of a body decides the method: with one it is a JSON POST, without one the request
// keeps its default method. `path` must not begin with a slash, since one is added here.
HttpRequest TessalAnthropicTransport::request(std::string_view path, const std::optional<std::string>& body) const {
    HttpRequest request;
    request.url = endpoint + "/" + std::string(path);
    request.timeout = requestTimeout;
    request.headers.emplace_back("anthropic-version", std::string(apiVersion));
    request.headers.emplace_back("Accept", "application/json");
    if (apiKey) request.headers.emplace_back("x-api-key", *apiKey);
    if (body) {
        request.method = "POST";
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = *body;
    }
    return request;
}

void TessalAnthropicTransport::validate(const HttpResponseHead& head) {
    // Only 200 to 299 pass, so a redirect status that arrives here is an error too.
    if (head.status < 200 || head.status > 299) throw ModelProviderError::http(head.status);
}

std::string TessalAnthropicTransport::responseData(const HttpRequest& request, std::size_t limit) const {
    task::checkCancellation();
    HttpResponse response;
    try {
        // The error body of a failed request is never read.
        response = session->send(request, limit, 0);
    } catch (const HttpError& error) {
        // Only the size limit is reworded as an invalid response; other transfer errors pass
        // through unchanged.
        if (error.kind() != HttpError::Kind::bodyTooLarge) throw;
        throw ModelProviderError::invalidResponse(TessalModelDataText::responseTooLarge());
    }
    validate(response);
    task::checkCancellation();
    // The body is a member, which a plain return would copy, hence the explicit move.
    return std::move(response.body);
}

std::int64_t TessalAnthropicTransport::countInputTokens(const std::string& body) const {
    std::string data = responseData(request("messages/count_tokens", body), maximumTokenCountBytes);
    // A map from text to integer: any value that is not an integer fails the decoding.
    Json object = json::parse(data);
    json::requireObject(object);
    std::map<std::string, std::int64_t> counts;
    for (const auto& [key, value] : object.items()) counts[key] = json::asInt(value, key);
    auto found = counts.find("input_tokens");
    // Zero and negative counts are refused along with a missing one, so callers always get a
    // positive number.
    if (found == counts.end() || found->second <= 0) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::invalidInputTokenCount());
    }
    task::checkCancellation();
    return found->second;
}

HttpRequest TessalAnthropicTransport::modelListRequest(const std::optional<std::string>& cursor) const {
    HttpRequest list = request("models", std::nullopt);
    if (!cursor) return list;
    auto parts = URLComponents::parse(list.url);
    if (!parts) throw ModelProviderError::invalidEndpoint();
    // The value must be escaped before it goes into an already encoded query: the cursor `a&b=1`
    // gives `after_id=a%26b%3D1` and cannot add a parameter of its own.
    parts->percentEncodedQuery = "after_id=" + encodedQueryValue(*cursor);
    list.url = parts->string();
    if (!URLComponents::parse(list.url)) throw ModelProviderError::invalidEndpoint();
    return list;
}

// Follows the cursors page by page and returns only a complete list; any failure discards the
// entries gathered so far.
std::vector<LocalModel> TessalAnthropicTransport::models() const {
    std::vector<LocalModel> result;
    std::optional<std::string> cursor;
    std::set<std::string> seenCursors;
    for (std::size_t page = 0;; ++page) {
        TessalAnthropicModelPage decoded;
        try {
            std::string data = responseData(modelListRequest(cursor), maximumModelPageBytes);
            decoded = json::decode<TessalAnthropicModelPage>(json::parse(data));
        } catch (const ModelProviderError& error) {
            // These statuses are taken to mean that the endpoint offers no model list. Others,
            // such as 401 or 500, keep their own error.
            bool unavailable = error.kind() == ModelProviderError::Kind::http &&
                               (error.status() == 404 || error.status() == 405 || error.status() == 501);
            if (unavailable) throw ModelProviderError::modelListUnavailable();
            throw;
        }
        for (const auto& entry : decoded.data) {
            // One unusable id fails the whole listing; the entry is not skipped.
            ModelEndpoint::validateModelID(entry.id);
            LocalModel model;
            model.name = entry.id;
            result.push_back(std::move(model));
        }
        if (!decoded.hasMore) return result;
        // A repeated cursor would fetch the same pages again: after "a" and "b", a second "a"
        // stops here.
        if (!decoded.lastID || decoded.lastID->empty() || !seenCursors.insert(*decoded.lastID).second) {
            throw ModelProviderError::invalidResponse(TessalModelDataText::claudeInvalidCatalogCursor());
        }
        // Reached only when the page just read announces another. With a limit of 3, a third page
        // that is the last succeeds, and one that promises a fourth fails.
        if (page + 1 == maximumModelPages) {
            throw ModelProviderError::invalidResponse(TessalModelDataText::claudeTooManyCatalogPages());
        }
        cursor = decoded.lastID;
    }
}

TessalAnthropicStream TessalAnthropicTransport::stream(const std::string& body, const std::optional<std::string>& model,
                                                       const std::optional<std::string>& prefixDigest,
                                                       const std::function<void(std::string_view)>& onText) const {
    HttpRequest streamed = request("messages", body);
    // The value is replaced in place, because adding a header would send two `Accept` lines.
    for (auto& [name, value] : streamed.headers) {
        if (name == "Accept") value = "text/event-stream";
    }
    TessalAnthropicStream result(model, prefixDigest);
    // Holds the first error raised inside the callbacks, so that it is thrown after the session's
    // call returns and not through it.
    std::exception_ptr failure;
    // A transfer that fails, even after the status, is never the end of the body: its
    // error is passed on for the client to report as a failed connection.
    session->stream(
        streamed,
        [&](const HttpResponseHead& head) {
            try {
                validate(head);
            } catch (...) {
                failure = std::current_exception();
            }
        },
        [&](std::string_view chunk) {
            // After a bad status no chunk is parsed as an answer; returning false ends the
            // transfer.
            if (failure) return false;
            try {
                task::checkCancellation();
                result.append(chunk, onText);
                // Stops at the completing event without waiting for the service to close the
                // connection.
                return !result.completed();
            } catch (...) {
                failure = std::current_exception();
                return false;
            }
        });
    // Must come before `finish`, which would replace the real error with the incomplete one.
    if (failure) std::rethrow_exception(failure);
    // Consumes a last event that lacks its terminator, and throws if the body ended without a
    // complete message. For a completed stream it does nothing.
    result.finish(onText);
    task::checkCancellation();
    return result;
}

}  // namespace tessal

// The Streamable HTTP side of MCPClient: one POST per message, a JSON answer or an
// event stream read while it arrives, the server's own requests answered on the way.

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/MCP/MCPClient.h"
#include "TessalCore/MCP/MCPEndpoint.h"
#include "TessalCore/MCP/MCPError.h"
#include "TessalCore/MCP/MCPEventStreamReader.h"
#include "TessalCore/MCP/MCPMessageReader.h"

namespace tessal {
namespace {

[[noreturn]] void tooLarge() { throw MCPError::protocolError("The MCP response exceeds the size limit."); }

// Works on bytes, not characters: a space becomes %20 and a UTF-8 "é" becomes %C3%A9. The loop
// variable must be unsigned, or bytes from 0x80 up would give a negative index into `hex`.
std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(hex[c >> 4]);
            result.push_back(hex[c & 15]);
        }
    }
    return result;
}

// Sets a header, replacing one of the same name (names compare without case).
void setHeader(HttpHeaders& headers, const std::string& name, const std::string& value) {
    std::string lowered = text::lowercased(name);
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (text::lowercased(it->first) == lowered) {
            // erase() invalidates the iterator, so the loop must end here. One removal is enough
            // while every header is added through this function.
            headers.erase(it);
            break;
        }
    }
    headers.emplace_back(name, value);
}

// The value is sent back in a header of later requests, so only visible ASCII is accepted; spaces,
// line breaks and other control characters are refused, as is an empty value.
bool isValidSessionID(const std::string& value) {
    if (value.empty() || value.size() > MCPClient::maximumSessionIDBytes) return false;
    for (unsigned char c : value) {
        if (c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

// Room for a JSON body: its announced length when it has one within the limit, so that
// the text is held in one buffer of its own size.
void reserveBody(std::string& body, const HttpResponseHead& head) {
    auto length = head.header("Content-Length");
    if (!length) return;
    std::size_t bytes = 0;
    auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), bytes);
    // The length is only a hint. Trailing text as in "12abc", an overflow or a value over the
    // limit means no reservation, and the real size is still checked as the chunks arrive.
    if (error == std::errc() && end == length->data() + length->size() && bytes <= MCPClient::maximumBytes) {
        body.reserve(bytes);
    }
}

}  // namespace

// Locks mutex_ near its end, so the caller must not hold it. It may throw, since the endpoint is
// validated again on each call.
HttpRequest MCPClient::httpRequest(std::optional<std::string> body) const {
    std::string url = MCPEndpoint::validated(profile_.endpoint);
    if (!secrets_.queryParameters.empty()) {
        std::string query;
        for (const auto& [name, value] : secrets_.queryParameters) {
            if (!query.empty()) query.push_back('&');
            query += percentEncoded(name) + "=" + percentEncoded(value);
        }
        url += "?" + query;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = body.value_or("");
    request.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(timeout_ * 1000)));
    setHeader(request.headers, "Content-Type", "application/json");
    setHeader(request.headers, "Accept", "application/json, text/event-stream");
    if (!secrets_.bearerToken.empty()) setHeader(request.headers, "Authorization", "Bearer " + secrets_.bearerToken);
    // Later calls win: configured headers can replace the three defaults above, and the live
    // session and protocol version below replace configured headers of the same name.
    for (const auto& [name, value] : secrets_.headers) setHeader(request.headers, name, value);
    std::lock_guard lock(mutex_);
    if (sessionID_) setHeader(request.headers, "Mcp-Session-Id", *sessionID_);
    if (protocolVersion_) setHeader(request.headers, "MCP-Protocol-Version", *protocolVersion_);
    return request;
}

// The head picks how the body is read, the chunks are then collected or parsed as events, and the
// checks after stream() decide what is returned. Exceptions thrown in the callbacks carry the
// failures, so this must run without mutex_ held.
std::string MCPClient::exchangeHTTP(const std::string& body, const std::optional<std::string>& expectedID) {
    HttpRequest request = httpRequest(body);
    enum class Body { unread, json, events } kind = Body::unread;
    std::string jsonBody;
    MCPEventStreamReader events(maximumBytes);
    std::optional<std::string> reply;
    auto onEvent = [&](std::string data) {
        // expectedID is set whenever this runs: `kind` becomes events only after onHead has
        // returned early for messages without one. Returning false ends the reading once the reply
        // is there.
        reply = consumeEvent(std::move(data), *expectedID);
        return !reply.has_value();
    };

    auto onHead = [&](const HttpResponseHead& head) {
        if (head.status < 200 || head.status > 299) throw MCPError::http(head.status);
        if (auto sessionID = head.header("Mcp-Session-Id")) {
            if (!isValidSessionID(*sessionID)) {
                throw MCPError::protocolError("The MCP server returned an invalid session identifier.");
            }
            // Runs for notifications as well, and before the content type is checked, so a new
            // session id is kept for the next request.
            std::lock_guard lock(mutex_);
            sessionID_ = *sessionID;
        }
        if (!expectedID) return;
        std::string contentType = text::lowercased(head.header("Content-Type").value_or(""));
        if (contentType.find("text/event-stream") != std::string::npos) {
            kind = Body::events;
        } else if (contentType.find("application/json") != std::string::npos) {
            kind = Body::json;
            reserveBody(jsonBody, head);
        } else {
            throw MCPError::protocolError("The MCP server returned an unsupported content type.");
        }
    };
    auto onData = [&](std::string_view chunk) {
        switch (kind) {
            // Nobody waits for a reply to this message, so its body is given up at the first
            // chunk.
            case Body::unread:
                return false;
            case Body::json:
                // Written as a subtraction so that it cannot overflow; jsonBody never grows past
                // maximumBytes, so the difference cannot wrap either.
                if (chunk.size() > maximumBytes - jsonBody.size()) tooLarge();
                // With 3,000,000 bytes held in a full buffer and 16,384 arriving, doubling asks
                // for 6,000,000 and the cap makes it 4,194,304.
                if (jsonBody.capacity() < jsonBody.size() + chunk.size()) {
                    // Doubling, but never past the most a body may bring.
                    jsonBody.reserve(
                        std::min(maximumBytes, std::max(jsonBody.size() + chunk.size(), 2 * jsonBody.capacity())));
                }
                jsonBody.append(chunk);
                return true;
            case Body::events:
                task::checkCancellation();
                switch (events.feed(chunk, onEvent)) {
                    case MCPEventStreamReader::Status::more:
                        return true;
                    case MCPEventStreamReader::Status::stopped:
                        return false;
                    case MCPEventStreamReader::Status::tooLarge:
                        tooLarge();
                }
        }
        return false;
    };
    session_->stream(request, onHead, onData);

    if (!expectedID) return {};
    if (kind == Body::json) {
        MCPEnvelope envelope = MCPEnvelope::read(jsonBody);
        // A JSON body must be the reply itself; other messages are tolerated only in an event
        // stream.
        if (!envelope.id || *envelope.id != DevelopmentJSONValue(*expectedID)) {
            throw MCPError::protocolError("The MCP server returned a mismatched response.");
        }
        return jsonBody;
    }
    // The reader may still hand over an event at the end of the stream, so the reply is tested
    // again afterwards.
    if (!reply) events.finish(onEvent);
    if (!reply) throw MCPError::protocolError("The MCP stream ended before the result arrived.");
    return std::move(*reply);
}

std::optional<std::string> MCPClient::consumeEvent(std::string data, const std::string& expectedID) {
    MCPEnvelope message = MCPEnvelope::read(data);
    // The id alone is not enough: a server request may carry the same id, and its "method" tells
    // it apart from our reply.
    if (message.id && *message.id == DevelopmentJSONValue(expectedID) && !message.method) return data;
    if (message.id && message.method && message.method->stringValue()) {
        // Answered before the stream is read on; "ping" is the one request a client must serve.
        Json answer = Json::object();
        answer["jsonrpc"] = "2.0";
        answer["id"] = Json(*message.id);
        if (*message.method->stringValue() == "ping") {
            answer["result"] = Json::object();
        } else {
            answer["error"] = Json{{"code", -32601}, {"message", "Client capability not supported"}};
        }
        // A POST of its own, sent while the outer stream is still open. Without an expected id it
        // reads no events, so the nesting stops at one level. Its errors are not caught here, so a
        // refused answer fails the waiting request too.
        exchangeHTTP(json::writeCompact(answer), std::nullopt);
    }
    // Notifications and replies to other ids end up here; they are ignored and reading goes on.
    return std::nullopt;
}

std::exception_ptr MCPClient::normalized(std::exception_ptr error, const Operation& operation) const {
    // The caller's own cancellation comes first, whatever error it led to and even if a disconnect
    // happened as well.
    if (operation.caller.stop_requested()) return std::make_exception_ptr(CancellationError());
    bool disconnectedMeanwhile;
    {
        std::lock_guard lock(mutex_);
        disconnectedMeanwhile = revision_ != operation.revision;
    }
    try {
        // Rethrown only to sort it by type. MCPErrors pass unchanged, cancellations become a
        // disconnect if the revision moved, and anything without a case of its own ends in the
        // general message below.
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        // Stopped by disconnect() rather than by the caller.
        if (disconnectedMeanwhile) return std::make_exception_ptr(MCPError::disconnected());
        return error;
    } catch (const MCPError&) {
        return error;
    } catch (const HttpError& httpError) {
        if (httpError.kind() == HttpError::Kind::cancelled) {
            if (disconnectedMeanwhile) return std::make_exception_ptr(MCPError::disconnected());
            return std::make_exception_ptr(CancellationError());
        }
        if (httpError.kind() == HttpError::Kind::timedOut) return std::make_exception_ptr(MCPError::timeout());
    } catch (...) {
    }
    return std::make_exception_ptr(MCPError::transport(
        "Could not communicate with the MCP server. Check that it is running and that its credentials are "
        "correct."));
}

}  // namespace tessal

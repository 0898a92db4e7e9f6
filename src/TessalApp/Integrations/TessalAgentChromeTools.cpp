/*
 * Answers a Chrome tool call in one of two ways: the session list comes straight from the bridge,
 * and other calls are turned into a bridge request for the session they name. Ownership is asked
 * on entry, before a request is sent and after the bridge returns. Failures of the bridge become
 * error results the agent can read, while cancellation passes through as an exception.
 */
#include "TessalApp/Integrations/TessalAgentChromeTools.h"

#include "Platform/Error.h"
#include "Platform/Json.h"
#include "Platform/JsonReader.h"
#include "Platform/Uuid.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeClient.h"

namespace tessal::TessalAgentChromeTools {
namespace {

// An empty function counts as lost ownership, so a caller that sets none gets a cancellation, not
// unchecked access.
void requireOwnership(const Ownership& owns) {
    if (!owns || !owns()) throw CancellationError();
}

DevelopmentExternalResult sessions(const DevelopmentToolCall& call, TessalChromeBridgeClient& bridge,
                                   const Ownership& owns) {
    if (!call.arguments().empty()) return {"Unexpected arguments.", true};
    std::vector<TessalChromeBridgeSession> found;
    try {
        found = bridge.sessions();
    } catch (const CancellationError&) {
        // Needs its own catch ahead of the general ones, so that a stopped run is not reported to
        // the agent as a failed tool.
        throw;
    } catch (const Error& error) {
        return {error.message(), true};
    } catch (const std::exception& error) {
        return {error.what(), true};
    }
    requireOwnership(owns);
    // No sessions gives "[]" as a normal result, not an error.
    Json list = Json::array();
    for (const auto& session : found)
        list.push_back(Json{{"session_id", session.id.text()}, {"extension_id", session.extensionID}});
    return {json::writeCompact(list), false};
}

}  // namespace

DevelopmentExternalResult execute(const DevelopmentToolCall& call, const TessalChromeToolContext& context,
                                  TessalChromeBridgeClient& bridge, const Ownership& owns, bool scheduledRun) {
    requireOwnership(owns);
    // Comes before the name is looked at, so a scheduled run cannot list the sessions either.
    if (scheduledRun) return {"Chrome tools require an interactive Work conversation.", true};
    if (call.name() == "tessal_chrome_sessions") return sessions(call, bridge, owns);

    const auto session = call.arguments().find("session_id");
    // A missing key, a value that is not a string and a text that is no UUID all end in the same
    // answer, which tells the agent where to get an id.
    const std::string* sessionText = session == call.arguments().end() ? nullptr : session->second.stringValue();
    const auto sessionID = sessionText ? Uuid::parse(*sessionText) : std::nullopt;
    if (!sessionID) return {"Use a session_id returned by tessal_chrome_sessions.", true};
    TessalChromeBridgeRequest request;
    try {
        request = TessalChromeTools::request(call, context.allowsActions);
    } catch (const TessalChromeToolError& error) {
        return {error.message(), true};
    }
    // Last check before something reaches the browser: a run replaced by now sends nothing.
    requireOwnership(owns);
    try {
        const auto response = bridge.send(request, *sessionID);
        // Thrown inside the try, this cancellation leaves through the first catch below.
        requireOwnership(owns);
        // A refusal by the extension keeps its full JSON and is only flagged as an error.
        return {response.encodedJSON(), !response.ok};
    } catch (const CancellationError&) {
        throw;
    } catch (const Error& error) {
        return {error.message(), true};
    } catch (const std::exception& error) {
        return {error.what(), true};
    }
}

}  // namespace tessal::TessalAgentChromeTools

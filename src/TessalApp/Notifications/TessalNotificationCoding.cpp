/*
 * Turns a notification identity into nested JSON objects and reads them back. Writing picks one
 * case for the target and one for the kind and wraps each case's fields. Reading runs the other
 * way: decodeCase finds which case key is present, payload steps into its fields, and the identity
 * is put together once both halves are known. The dotted path grows at each step, so that an error
 * can name the exact place. Both directions share the two name tables, whose order is part of the
 * logic.
 */
#include "TessalApp/Notifications/TessalNotificationCoding.h"

#include <array>
#include <nlohmann/json.hpp>

namespace tessal {
namespace {

// An empty path adds no leading dot: "" and "target" give "target", while "target" and "response"
// give "target.response".
std::string joined(std::string_view path, std::string_view key) {
    return path.empty() ? std::string(key) : std::string(path) + "." + std::string(key);
}

Json caseObject(std::string_view name, Json payload) {
    Json inner = Json::object();
    // A null payload leaves the inner object empty, so a case without fields is written as
    // {"plugins":{}} and still passes the object check in decodeCase.
    if (!payload.is_null()) inner["_0"] = std::move(payload);
    Json outer = Json::object();
    outer[std::string(name)] = std::move(inner);
    return outer;
}

// The one case key of an enumeration object among `names`, and the object under it.
template <std::size_t N>
std::pair<std::size_t, const Json*> decodeCase(const Json& value, const std::array<std::string_view, N>& names,
                                               std::string_view path) {
    json::requireObject(value, path);
    // N stands for "none found yet", as valid indexes stop at N - 1.
    std::size_t found = N;
    const Json* inner = nullptr;
    for (std::size_t index = 0; index < N; ++index) {
        const auto member = value.find(std::string(names[index]));
        if (member == value.end()) continue;
        if (found != N) throw DecodingError(std::string(path), "Invalid number of keys found, expected one.");
        found = index;
        // Points into the caller's JSON and copies nothing, so that JSON must outlive the returned
        // pair.
        inner = &*member;
    }
    if (found == N) throw DecodingError(std::string(path), "Invalid number of keys found, expected one.");
    // Holds for cases without fields too: {"working":null} is refused, {"working":{}} is accepted.
    json::requireObject(*inner, joined(path, names[found]));
    return {found, inner};
}

const Json& payload(const Json& inner, std::string_view path) {
    return json::requireObject(json::requiredValue(inner, "_0", path), joined(path, "_0"));
}

// The decoder compares the found index with 0 and 1 and takes the rest as plugins, so a new or
// moved name needs its branches changed as well.
constexpr std::array<std::string_view, 3> kTargets{"response", "scheduledRun", "plugins"};
// Used by position twice: caseIndex() picks the name when writing, and the switch in
// notificationIDFromJson maps the index back when reading. The three orders must agree.
constexpr std::array<std::string_view, 4> kKinds{"working", "completed", "failed", "attention"};

}  // namespace

Json notificationIDJson(const TessalNotificationID& id) {
    Json target;
    if (const auto* response = id.target.responseID()) {
        Json record = Json::object();
        record["conversationID"] = response->conversationID.text();
        record["responseID"] = response->responseID.text();
        target = caseObject("response", std::move(record));
    } else if (const auto* run = id.target.scheduledRunID()) {
        Json record = Json::object();
        record["runID"] = run->runID.text();
        record["taskID"] = run->taskID.text();
        target = caseObject("scheduledRun", std::move(record));
    } else {
        target = caseObject("plugins", nullptr);
    }
    Json kind;
    if (const auto* attention = id.kind.attentionID()) {
        Json record = Json::object();
        record["requestID"] = attention->requestID.text();
        kind = caseObject("attention", std::move(record));
    } else {
        kind = caseObject(kKinds[id.kind.caseIndex()], nullptr);
    }
    Json out = Json::object();
    out["kind"] = std::move(kind);
    out["target"] = std::move(target);
    return out;
}

TessalNotificationID notificationIDFromJson(const Json& json, std::string_view path) {
    json::requireObject(json, path);
    const std::string targetPath = joined(path, "target");
    // The target is checked before the kind, so when both are malformed the error names the
    // target.
    const auto [targetCase, targetInner] = decodeCase(json::requiredValue(json, "target", path), kTargets, targetPath);
    const std::string kindPath = joined(path, "kind");
    const auto [kindCase, kindInner] = decodeCase(json::requiredValue(json, "kind", path), kKinds, kindPath);

    // Each branch below fills this, and decodeCase throws when no case matches, so the dereference
    // at the end has a value.
    std::optional<TessalNotificationTarget> target;
    if (targetCase == 0) {
        const std::string at = joined(joined(targetPath, "response"), "_0");
        const Json& record = payload(*targetInner, joined(targetPath, "response"));
        target = TessalNotificationTarget::response(
            {json::requiredUuid(record, "conversationID", at), json::requiredUuid(record, "responseID", at)});
    } else if (targetCase == 1) {
        const std::string at = joined(joined(targetPath, "scheduledRun"), "_0");
        const Json& record = payload(*targetInner, joined(targetPath, "scheduledRun"));
        // The two identifiers are passed by position, task first and then run, while the JSON
        // finds them by name.
        target = TessalNotificationTarget::scheduledRun(
            {json::requiredUuid(record, "taskID", at), json::requiredUuid(record, "runID", at)});
    } else {
        target = TessalNotificationTarget::plugins();
    }
    std::optional<TessalNotificationKind> kind;
    switch (kindCase) {
        case 0:
            kind = TessalNotificationKind::working();
            break;
        case 1:
            kind = TessalNotificationKind::completed();
            break;
        case 2:
            kind = TessalNotificationKind::failed();
            break;
        // Only index 3, attention, gets here, the one kind that carries a payload.
        default: {
            const std::string at = joined(joined(kindPath, "attention"), "_0");
            const Json& record = payload(*kindInner, joined(kindPath, "attention"));
            kind = TessalNotificationKind::attention({json::requiredUuid(record, "requestID", at)});
        }
    }
    return {*target, *kind};
}

}  // namespace tessal

/*
 * Converts a CommandResult to and from JSON under the same keys in both directions. Decoding fills
 * the given object field by field, so an exception midway leaves it partly overwritten.
 */
#include "Development/Commands/CommandResult.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace tessal {

void to_json(Json& json, const CommandResult& result) {
    json = Json::object();
    json["id"] = result.id.text();
    json["command"] = result.command;
    json["exitCode"] = result.exitCode;
    json["output"] = result.output;
    json["timedOut"] = result.timedOut;
    json["truncated"] = result.truncated;
    json["duration"] = result.duration;
    // The key is left out when the list is empty, and decoding takes a missing key for an empty
    // list, so the round trip holds.
    if (!result.disabledGitEntries.empty()) {
        Json entries = Json::array();
        for (const auto& entry : result.disabledGitEntries) {
            entries.push_back(Json{{"path", entry.path}, {"movedTo", entry.movedTo}});
        }
        json["disabledGitEntries"] = std::move(entries);
    }
}

void from_json(const Json& json, CommandResult& result) {
    json::requireObject(json);
    auto id = Uuid::parse(json::requiredString(json, "id"));
    if (!id) throw DecodingError("id", "not a UUID");
    result.id = *id;
    result.command = json::requiredString(json, "command");
    auto exitCode = json::requiredInt(json, "exitCode");
    // Checked before the cast, which would otherwise wrap the number: 4294967296 would turn into 0
    // and read as success.
    if (exitCode < std::numeric_limits<std::int32_t>::min() || exitCode > std::numeric_limits<std::int32_t>::max()) {
        throw DecodingError("exitCode", "out of range");
    }
    result.exitCode = static_cast<std::int32_t>(exitCode);
    result.output = json::requiredString(json, "output");
    result.timedOut = json::requiredBool(json, "timedOut");
    result.truncated = json::requiredBool(json, "truncated");
    result.duration = json::requiredDouble(json, "duration");
    // Needed because the target may hold entries from earlier use, and the loop below only
    // appends.
    result.disabledGitEntries.clear();
    if (const Json* entries = json::optionalValue(json, "disabledGitEntries")) {
        json::requireArray(*entries, "disabledGitEntries");
        for (std::size_t i = 0; i < entries->size(); ++i) {
            // Carries the index of the entry, so that an error names the element at fault and not
            // just the list.
            auto path = json::indexPath("disabledGitEntries", i);
            const Json& entry = json::requireObject((*entries)[i], path);
            result.disabledGitEntries.push_back(
                {json::requiredString(entry, "path", path), json::requiredString(entry, "movedTo", path)});
        }
    }
}

}  // namespace tessal

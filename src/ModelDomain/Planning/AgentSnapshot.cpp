#include "ModelDomain/Planning/AgentSnapshot.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "Platform/Clock.h"
#include "Platform/Regex.h"

namespace tessal {

bool AgentSnapshot::isFresh() const {
    return isFresh(*Clock::system());
}

bool AgentSnapshot::isFresh(const Clock& clock) const {
    const double elapsed = clock.now().secondsSince(capturedAt);
    return elapsed >= 0 && elapsed < freshnessSeconds;
}

std::set<std::int64_t> AgentSnapshot::elementIDs() const {
    std::set<std::int64_t> result;
    try {
        static const Regex pattern(R"(^\s*\[(\d+)\])", Regex::Options{.multiline = true});
        for (const auto& match : pattern.allMatches(text)) {
            if (match.groups.size() < 2 || !match.groups[1]) {
                continue;
            }
            const std::string_view digits =
                std::string_view(text).substr(match.groups[1]->begin, match.groups[1]->end - match.groups[1]->begin);
            std::int64_t number = 0;
            // Digits of other scripts match \d too; only ASCII digits that fit are read.
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (error != std::errc() || end != digits.data() + digits.size()) {
                continue;
            }
            result.insert(number);
        }
    } catch (const RegexError&) {
        return {};
    }
    return result;
}

void to_json(Json& json, const AgentSnapshot& snapshot) {
    json = Json::object();
    json["applicationID"] = snapshot.applicationID;
    json["text"] = snapshot.text;
    json["capturedAt"] = snapshot.capturedAt.referenceSeconds();
}

void from_json(const Json& json, AgentSnapshot& snapshot) {
    json::requireObject(json);
    snapshot.applicationID = json::requiredString(json, "applicationID");
    snapshot.text = json::requiredString(json, "text");
    const Json& captured = json::requiredValue(json, "capturedAt");
    if (captured.is_string()) {
        const auto date = Date::parseIso8601(captured.get_ref<const std::string&>());
        if (!date) {
            throw DecodingError("capturedAt", "expected an ISO-8601 date");
        }
        snapshot.capturedAt = *date;
    } else {
        snapshot.capturedAt = Date::fromReferenceSeconds(json::asDouble(captured, "capturedAt"));
    }
}

}  // namespace tessal

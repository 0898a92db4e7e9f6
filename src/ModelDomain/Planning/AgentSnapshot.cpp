#include "ModelDomain/Planning/AgentSnapshot.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

bool isLineTerminator(char32_t scalar) {
    return (scalar >= U'\n' && scalar <= U'\r') || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

// The number written as ASCII digits from `begin` up to a closing bracket. Nothing when
// the digits are missing, are not followed by the bracket (digits of other scripts
// included), or do not fit.
std::optional<std::int64_t> bracketedNumber(const std::vector<char32_t>& scalars, std::size_t begin) {
    std::string digits;
    std::size_t i = begin;
    while (i < scalars.size() && scalars[i] >= U'0' && scalars[i] <= U'9') {
        digits.push_back(static_cast<char>(scalars[i]));
        ++i;
    }
    if (digits.empty() || i == scalars.size() || scalars[i] != U']') {
        return std::nullopt;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

bool AgentSnapshot::isFresh() const { return isFresh(*Clock::system()); }

bool AgentSnapshot::isFresh(const Clock& clock) const {
    const double elapsed = clock.now().secondsSince(capturedAt);
    return elapsed >= 0 && elapsed < freshnessSeconds;
}

std::set<std::int64_t> AgentSnapshot::elementIDs() const {
    // One pass over the text, so that a long snapshot (an accessibility tree with
    // thousands of blank lines) costs time in proportion to its length.
    const std::vector<char32_t> scalars = text::scalars(text);
    std::set<std::int64_t> result;
    bool onlySpaceSinceLineStart = true;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        if (i > 0 && isLineTerminator(scalars[i - 1])) {
            onlySpaceSinceLineStart = true;
        }
        if (scalars[i] == U'[' && onlySpaceSinceLineStart) {
            if (const auto number = bracketedNumber(scalars, i + 1)) {
                result.insert(*number);
            }
        }
        if (!text::isWhitespace(scalars[i])) {
            onlySpaceSinceLineStart = false;
        }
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

/*
 * Converts the approval choice to and from its stored text and decides from it whether a command
 * needs a review. Settings go through a lenient reader that falls back to approveForMe, while JSON
 * is decoded with the plain lookup.
 */
#include "TessalCore/Steering/TessalProjectApprovalMode.h"

#include <utility>

#include "Platform/JsonCoding.h"
#include "TessalLocalization/TessalProjectApprovalText.h"

namespace tessal {
namespace {

// Both directions read this one table, so a pair added here serves writing and reading alike; the
// array size must grow with it.
constexpr std::array<std::pair<TessalProjectApprovalMode, std::string_view>, 3> kRawValues{{
    {TessalProjectApprovalMode::askForApproval, "askForApproval"},
    {TessalProjectApprovalMode::approveForMe, "approveForMe"},
    {TessalProjectApprovalMode::fullAccess, "fullAccess"},
}};

}  // namespace

std::string_view toRaw(TessalProjectApprovalMode mode) { return json::rawOf(kRawValues, mode); }

std::optional<TessalProjectApprovalMode> projectApprovalModeFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kRawValues, rawValue);
}

// A missing setting and an unrecognised one end the same way, so a damaged value never turns into
// fullAccess.
TessalProjectApprovalMode projectApprovalModeFromSetting(const std::optional<std::string>& storedValue) {
    if (!storedValue) return TessalProjectApprovalMode::approveForMe;
    return projectApprovalModeFromRaw(*storedValue).value_or(TessalProjectApprovalMode::approveForMe);
}

std::optional<std::string> commandReviewReason(TessalProjectApprovalMode mode,
                                               const std::optional<std::string>& policyReason) {
    switch (mode) {
        case TessalProjectApprovalMode::askForApproval:
            // This mode must return a reason even when the policy has none, because an empty
            // result means the command runs without review.
            return policyReason ? *policyReason : TessalProjectApprovalText::defaultReviewReason();
        case TessalProjectApprovalMode::approveForMe:
            // The policy decides alone: no reason from it means no review.
            return policyReason;
        case TessalProjectApprovalMode::fullAccess:
            return std::nullopt;
    }
    return std::nullopt;
}

void to_json(Json& json, TessalProjectApprovalMode mode) { json = std::string(toRaw(mode)); }

void from_json(const Json& json, TessalProjectApprovalMode& mode) {
    mode = json::asEnum<TessalProjectApprovalMode>(json, {}, projectApprovalModeFromRaw);
}

}  // namespace tessal

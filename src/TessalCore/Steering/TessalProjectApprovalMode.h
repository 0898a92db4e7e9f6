#pragma once

// The user's standing choice of how freely the development agent may run project
// commands: review every command, only those the command policy flags, or none. Stored
// by the application as its raw value; anything unknown reads as `approveForMe`.

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Json.h"

namespace tessal {

enum class TessalProjectApprovalMode { askForApproval, approveForMe, fullAccess };

inline constexpr std::array<TessalProjectApprovalMode, 3> allTessalProjectApprovalModes{
    TessalProjectApprovalMode::askForApproval, TessalProjectApprovalMode::approveForMe,
    TessalProjectApprovalMode::fullAccess};

std::string_view toRaw(TessalProjectApprovalMode mode);
std::optional<TessalProjectApprovalMode> projectApprovalModeFromRaw(std::string_view rawValue);
// The application's stored setting: a missing or unknown value is `approveForMe`.
TessalProjectApprovalMode projectApprovalModeFromSetting(const std::optional<std::string>& storedValue);

// The reason to show in a command's review, or nothing when it runs without one.
// `policyReason` is the command policy's own reason, when it has one.
std::optional<std::string> commandReviewReason(TessalProjectApprovalMode mode,
                                               const std::optional<std::string>& policyReason);

void to_json(Json& json, TessalProjectApprovalMode mode);
void from_json(const Json& json, TessalProjectApprovalMode& mode);

}  // namespace tessal

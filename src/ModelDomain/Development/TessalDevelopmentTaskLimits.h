#pragma once

#include <cstddef>
#include <string_view>

namespace tessal::TessalDevelopmentTaskLimits {

// Size limits of a development task and its saved state (bytes are UTF-8 bytes).
inline constexpr std::size_t maximumGoalBytes = 128000;
inline constexpr std::size_t maximumPlanSteps = 12;
inline constexpr std::size_t maximumStepBytes = 512;
inline constexpr std::size_t maximumFiles = 256;
inline constexpr std::size_t maximumChecks = 64;
inline constexpr std::size_t maximumIntegrations = 64;
inline constexpr std::size_t maximumFileOperations = 64;
inline constexpr std::size_t maximumSummaryBytes = 1024;
// Kept free in the saved task state for the outcome of a file operation.
inline constexpr std::size_t fileOperationOutcomeReserveBytes = 2304;
inline constexpr std::size_t maximumDecisions = 16;
inline constexpr std::size_t maximumGuidanceEntries = 64;
inline constexpr std::size_t maximumGuidanceBytes = 128000;
inline constexpr std::size_t maximumContinuationResponses = 256;
inline constexpr std::size_t maximumStoredBytes = 2000000;
inline constexpr std::size_t defaultContextBytes = 4096;

// True when `text` is over the prompt limits (more than 12000 UTF-8 bytes or more than
// 3000 grapheme clusters) and so goes to the model as a text attachment.
bool requiresTextAttachment(std::string_view text);

}  // namespace tessal::TessalDevelopmentTaskLimits

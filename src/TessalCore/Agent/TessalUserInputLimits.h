#pragma once

// The bounds of a request of questions to the user and of its answers.

#include <cstddef>

namespace tessal::TessalUserInputLimits {

inline constexpr std::size_t maximumQuestions = 3;
inline constexpr std::size_t maximumAnswerBytes = 2000;

inline constexpr std::size_t maximumQuestionIDBytes = 80;
inline constexpr std::size_t maximumQuestionBytes = 800;
inline constexpr std::size_t maximumOptionLabelBytes = 160;
inline constexpr std::size_t maximumOptionDescriptionBytes = 400;
inline constexpr std::size_t maximumOptions = 3;
// The whole question list as compact JSON.
inline constexpr std::size_t maximumRequestBytes = 6000;

}  // namespace tessal::TessalUserInputLimits

#pragma once

#include <cstddef>
#include <string>

#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal::TessalTaskPromptLimits {

// Length limits of a task prompt typed by the user.
inline constexpr std::size_t maximumCharacters = 3000;  // grapheme clusters
inline constexpr std::size_t maximumUTF8Bytes = 12000;

// 3000 written with the grouping of the resolved language's locale ("3,000" in English).
std::string formattedMaximumCharacters(TessalResourceLanguage language);

}  // namespace tessal::TessalTaskPromptLimits

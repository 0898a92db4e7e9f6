#pragma once

// Status lines joined from already localized parts, and the task-prompt limits written
// as numbers of the interface language, for the prompt-length messages. Texts of one
// event belong to TessalDevelopmentEventText.

#include <string>
#include <vector>

#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal::TessalStatusText {

// "%@ mode · %@ · %@": the first line of every reply's activity. Parts are not trimmed.
std::string requestContext(const std::string& mode, const std::string& connection, const std::string& location);
// "%@ · %@ · %@": outcome, changed files, latest check.
std::string developmentSummary(const std::string& outcome, const std::string& changedFiles, const std::string& check);

// The character limit (3,000) and the size limit in kilobytes of 1000 bytes (12), in the
// locale of the resolved interface language ("en", "tr" or "uk", no region).
std::string localizedMaximumCharacters();
std::string localizedMaximumKilobytes();
std::string localizedMaximumCharacters(TessalResourceLanguage selection,
                                       const std::vector<std::string>& preferredLanguages);
std::string localizedMaximumKilobytes(TessalResourceLanguage selection,
                                      const std::vector<std::string>& preferredLanguages);

}  // namespace tessal::TessalStatusText

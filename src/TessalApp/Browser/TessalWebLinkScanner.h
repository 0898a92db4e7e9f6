#pragma once

// Finds the explicit http and https links a user wrote into a prompt, in order of
// appearance, duplicates kept. Bare domains are not links; trailing punctuation and an
// unbalanced closing bracket (a Markdown link's) are not part of one.

#include <string>
#include <string_view>
#include <vector>

namespace tessal::TessalWebLinkScanner {

std::vector<std::string> links(std::string_view text);

}  // namespace tessal::TessalWebLinkScanner

#pragma once

// Finds the skill names a prompt invokes: "/name" at the start of a line and "$name" after
// white space or an opening bracket, outside fenced blocks and inline code.

#include <string>
#include <string_view>
#include <vector>

namespace tessal {

class TessalSkillInvocationParser {
public:
    // The names as written, in order of appearance, duplicates kept.
    static std::vector<std::string> names(std::string_view text);
};

}  // namespace tessal

#pragma once

// Two tests on the user's goal text that tell whether the folder tools fit the request:
// a goal that only looks something up, and one that asks to move this conversation to
// another folder.

#include <string_view>

namespace tessal::TessalDevelopmentFolderIntent {

bool isLookup(std::string_view goal);
bool isMoveRequest(std::string_view goal);

}  // namespace tessal::TessalDevelopmentFolderIntent

#pragma once

// The texts of the three approval modes and of the review the main window shows for a
// waiting approval (title, confirm button, body), and the command text made safe to
// read: invisible and direction-changing characters written as visible escapes, so the
// text approved is the text run. The engine's own review reasons are
// TessalProjectApprovalText.

#include <optional>
#include <string>
#include <string_view>

#include "TessalCore/Steering/TessalProjectApprovalMode.h"
#include "TessalCore/Tools/CommandApproval.h"

namespace tessal::TessalProjectApprovalPresentation {

std::string title(TessalProjectApprovalMode mode);
std::string description(TessalProjectApprovalMode mode);
// The symbol names of the icon table: hand.raised, eye, lock.shield.
const char* symbol(TessalProjectApprovalMode mode);

std::string reviewTitle(TessalDevelopmentApprovalAction action);
std::string confirmationTitle(TessalDevelopmentApprovalAction action);
// The workspace path enters only a command's review, the chat title only a move's.
std::string reviewDetails(const CommandApproval& approval, const std::string& workspacePath,
                          const std::optional<std::string>& conversationTitle);

// The one rule of every review: line feeds and tabs stay; every other character that is
// invisible, joins or breaks a line (control codes, format characters, line and paragraph
// separators, default-ignorable code points, blank fillers) becomes an escape such as
// "\u{202E}".
std::string visibleCommand(std::string_view command);
// As visibleCommand, with line feeds and tabs written as escapes too: a file name shown
// on one line (the inspector's Files list).
std::string visibleName(std::string_view name);
std::string visibleText(std::string_view text, bool keepsLineBreaks);

}  // namespace tessal::TessalProjectApprovalPresentation

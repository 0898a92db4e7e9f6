/*
 * Turns an approval mode, or an approval that waits for the user, into the words and symbol shown
 * for it. Titles, button labels and mode descriptions are plain lookups by key, while the details
 * text also fills in the command, the reason and the project or conversation. A separate pair of
 * functions makes hidden characters in a command or name readable by spelling them out as escapes.
 * Everything is computed from the arguments and the localized strings at the time of the call, so
 * the functions can be called in any order.
 */
#include "TessalApp/Activity/TessalProjectApprovalPresentation.h"

#include <cstdio>

#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalLocalization/TessalProjectApprovalText.h"

namespace tessal::TessalProjectApprovalPresentation {
namespace {

using Action = TessalDevelopmentApprovalAction;
using Mode = TessalProjectApprovalMode;

std::string approvalText(std::string_view key, std::string_view fallback) {
    return TessalAppText::string(key, fallback);
}

// The values are listed in the order of the fallback's %@ placeholders, so a change to either the
// text or the list has to be made in both.
std::string format(std::string_view key, std::string_view fallback, const std::vector<TessalFormatArgument>& values) {
    return TessalAppText::bundle().format(key, fallback, values);
}

}  // namespace

// The last mode leaves the switch by break and gets its text after it, so each path returns a
// value. The other switches here follow the same pattern. Without a default label, a compiler that
// checks enum switches can report a new mode that has no case; until it gets one, that mode would
// read "Full access".
std::string title(Mode mode) {
    switch (mode) {
        case Mode::askForApproval:
            return approvalText("workspaceAskForApproval", "Ask for approval");
        case Mode::approveForMe:
            return approvalText("workspaceApproveForMe", "Approve for me");
        case Mode::fullAccess:
            break;
    }
    return approvalText("workspaceFullAccess", "Full access");
}

std::string description(Mode mode) {
    switch (mode) {
        case Mode::askForApproval:
            return approvalText("workspaceAskForApprovalDescription", "Ask before running any project command.");
        case Mode::approveForMe:
            return approvalText("workspaceApproveForMeDescription",
                                "Run trusted commands automatically; ask for other allowed commands.");
        case Mode::fullAccess:
            break;
    }
    return approvalText("workspaceFullAccessDescription", "Run all permitted project commands without asking.");
}

// The names are fixed identifiers and are not localized. They are string literals, so the pointer
// stays valid and the caller must not free it.
const char* symbol(Mode mode) {
    switch (mode) {
        case Mode::askForApproval:
            return "hand.raised";
        case Mode::approveForMe:
            return "eye";
        case Mode::fullAccess:
            break;
    }
    return "lock.shield";
}

// Words the question, while confirmationTitle() words the button that agrees to it. A new action
// needs a case in both and in reviewDetails(), or it would be presented as a move to Trash.
std::string reviewTitle(Action action) {
    switch (action) {
        case Action::command:
            return approvalText("generalReviewCommand", "Review local command");
        case Action::createFolder:
            return approvalText("folderReviewTitle", "Allow folder access?");
        case Action::moveConversation:
            return approvalText("sidebarMoveTo", "Move to");
        case Action::moveProjectItem:
            return approvalText("projectItemMoveReviewTitle", "Move this item?");
        case Action::renameProjectItem:
            return approvalText("projectItemRenameReviewTitle", "Rename this item?");
        case Action::trashProjectItem:
            break;
    }
    return approvalText("projectItemTrashReviewTitle", "Move this item to Trash?");
}

std::string confirmationTitle(Action action) {
    switch (action) {
        case Action::command:
            return approvalText("generalRunCommand", "Run command");
        case Action::createFolder:
            return approvalText("folderAllow", "Allow");
        // Both kinds of move share one button label, although their titles and details differ.
        case Action::moveConversation:
        case Action::moveProjectItem:
            return approvalText("projectItemMoveAllow", "Move");
        case Action::renameProjectItem:
            return approvalText("projectItemRenameAllow", "Rename");
        case Action::trashProjectItem:
            break;
    }
    return approvalText("projectItemTrashAllow", "Move to Trash");
}

// approval.command holds the subject of whichever action is asked about: the command line itself,
// or the folder or item concerned. workspacePath is used only for a command and conversationTitle
// only for moving a conversation; the other actions ignore both.
std::string reviewDetails(const CommandApproval& approval, const std::string& workspacePath,
                          const std::optional<std::string>& conversationTitle) {
    switch (approval.action) {
        case Action::command: {
            // When the approval setting caused the review, a fixed sentence replaces
            // approval.reason. For any other source the approval's own reason is shown, passed
            // through the saved language first.
            const std::string reason =
                approval.reviewSource == TessalCommandReviewSource::approvalSetting
                    ? approvalText("workspaceApprovalReviewReason",
                                   "Your approval setting requires a review before this project command runs.")
                    : TessalProjectApprovalText::inSavedLanguage(approval.reason);
            // With the fallback text, the command "make test" in "/work/app" gives "make test", a
            // blank line, the reason, a blank line and "Project: /work/app".
            return format("generalCommandReviewDetails", "%@\n\n%@\n\nProject: %@",
                          {approval.command, reason, workspacePath});
        }
        case Action::createFolder:
            return format("folderReviewDetails",
                          "Allow Tessal to create this folder and use it as a project if requested?\n\n%@\n\n"
                          "Existing files will be preserved.",
                          {approval.command});
        case Action::moveConversation: {
            std::string details;
            // The conversation block is left out when there is no title, and the text then starts
            // at the source folder. A title that is present but empty still prints its heading.
            if (conversationTitle)
                details = approvalText("handoffConversation", "Conversation") + "\n" + *conversationTitle + "\n\n";
            return details + approvalText("handoffSourceFolder", "Source folder") + "\n" + approval.command;
        }
        case Action::moveProjectItem:
            return format("projectItemMoveReviewDetails",
                          "Allow Tessal to move this project file or folder?\n\n%@\n\n"
                          "Existing destination items will not be replaced.",
                          {approval.command});
        case Action::renameProjectItem:
            return format("projectItemRenameReviewDetails",
                          "Allow Tessal to rename this project file or folder?\n\n%@\n\n"
                          "Existing destination items will not be replaced.",
                          {approval.command});
        case Action::trashProjectItem:
            break;
    }
    return format("projectItemTrashReviewDetails",
                  "Allow Tessal to move this project file or folder to the computer’s Trash?\n\n%@\n\n"
                  "You can restore it from Trash.",
                  {approval.command});
}

// A command may span lines, so its line feeds and tabs stay as they are. visibleName() passes
// false, and there they are escaped like other hidden characters.
std::string visibleCommand(std::string_view command) { return visibleText(command, true); }

std::string visibleName(std::string_view name) { return visibleText(name, false); }

std::string visibleText(std::string_view command, bool keepsLineBreaks) {
    std::string result;
    // Reserves enough for text without escapes. An escape can be longer than the bytes it
    // replaces, in which case the string may grow further.
    result.reserve(command.size());
    for (char32_t scalar : text::scalars(command)) {
        // Works on whole Unicode scalars, not bytes, so a multibyte character is either kept
        // entire or escaped once. The exception for line feed and tab applies only when
        // keepsLineBreaks is set.
        if (!text::isHidden(scalar) || (keepsLineBreaks && (scalar == U'\n' || scalar == U'\t'))) {
            result += text::fromScalar(scalar);
            continue;
        }
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(scalar));
        result += escape;
    }
    return result;
}

}  // namespace tessal::TessalProjectApprovalPresentation

#pragma once

// One approval request the development agent puts to the user: what is to happen (a
// command, or a file operation's paths), why review is asked for, which kind of action
// it is and what made the review necessary.

#include <string>

#include "Platform/Uuid.h"

namespace tessal {

// Why an approval is shown: the user's approval setting asks for it, or the action's
// classification does (project file operations always do).
enum class TessalCommandReviewSource { approvalSetting, classification };

// The kind of action an approval is about, in this order; a prepared file operation's
// action is its request kind's position plus three.
enum class TessalDevelopmentApprovalAction {
    command,
    createFolder,
    moveConversation,
    moveProjectItem,
    renameProjectItem,
    trashProjectItem,
};

struct CommandApproval {
    Uuid id;
    std::string command;
    std::string reason;
    TessalDevelopmentApprovalAction action = TessalDevelopmentApprovalAction::command;
    TessalCommandReviewSource reviewSource = TessalCommandReviewSource::classification;

    // A new random identifier; the review source defaults to `classification`.
    CommandApproval(std::string command, std::string reason, TessalDevelopmentApprovalAction action,
                    TessalCommandReviewSource reviewSource = TessalCommandReviewSource::classification)
        : id(Uuid::random()),
          command(std::move(command)),
          reason(std::move(reason)),
          action(action),
          reviewSource(reviewSource) {}

    bool operator==(const CommandApproval&) const = default;
};

}  // namespace tessal

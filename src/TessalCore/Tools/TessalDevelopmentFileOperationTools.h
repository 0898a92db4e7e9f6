#pragma once

// The agent's move_item, rename_item and trash_item tools, apart from the file-system
// work itself: their catalogue entries, the decoding of a model's call into a request,
// the approval shown for a prepared operation, the canonical call that identifies it,
// the reply after it completed, and the hook through which the application approves.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Development/FileOperations/TessalPreparedProjectFileOperation.h"
#include "Development/FileOperations/TessalProjectFileOperationResult.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/OneShotGate.h"
#include "TessalCore/Tools/CommandApproval.h"

namespace tessal {

// Installed by the application; `approve` is called on the run's thread, returns at once
// and answers later, from any thread, whether the user allowed the operation. Without it
// no file-operation tool is offered.
struct TessalDevelopmentFileOperationAccess {
    using Approve = std::function<void(const CommandApproval& approval, OneShotReply<bool> reply)>;

    Approve approve;

    explicit TessalDevelopmentFileOperationAccess(Approve approve) : approve(std::move(approve)) {}
};

struct TessalDevelopmentFileOperationTools {
    // move_item, rename_item and trash_item, in that order; built once.
    static const std::vector<DevelopmentExternalTool>& definitions();

    // The request the call asks for, its strings unchanged. Throws
    // DevelopmentAgentError::invalidTool with a message that never repeats a value.
    static TessalProjectFileOperationRequest decode(const DevelopmentToolCall& call);
    // One path argument: a JSON string of 1 to 4096 bytes, not starting with "/" or "~",
    // without control, format or line/paragraph separator characters, every component
    // non-empty, not "." or ".." and at most 255 bytes.
    static std::string path(const DevelopmentJSONObject& arguments, std::string_view key);
};

struct TessalDevelopmentFileOperationReview {
    // The absolute source path, for a move or rename a line break, "→ " and the
    // absolute destination path.
    static CommandApproval approval(const TessalPreparedProjectFileOperation& operation,
                                    const std::filesystem::path& projectURL);
    // The same change of the tree as one call without identifier: "move_item" with
    // source and destination, or "trash_item" with path; paths in NFC, lower-cased in
    // the root locale on a volume that ignores letter case.
    static DevelopmentToolCall identity(const TessalPreparedProjectFileOperation& operation);
};

struct TessalDevelopmentFileOperationOutput {
    static std::string summary(const TessalProjectFileOperationResult& result);
};

}  // namespace tessal

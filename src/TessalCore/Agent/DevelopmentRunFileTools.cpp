// The five native file tools of a run: each asks the workspace, records what a change
// needs recorded, and answers with the tool reply; a thrown error goes to the failure
// routine. Listing, reading and searching make no cancellation check of their own.

#include <algorithm>
#include <string>

#include "Development/Workspace/DevelopmentUnrecordedChangeError.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"

namespace tessal {
namespace {

// Half the reply budget, at least 256 bytes: 2000 with the budget of 4000.
constexpr std::int64_t kReadBytes = std::max<std::int64_t>(256, kDevelopmentReplyBytes / 2);

DevelopmentToolAnswer succeeded(const std::string& output) {
    return {DevelopmentToolReply::toolResponse(true, output, kDevelopmentReplyBytes), std::nullopt};
}

}  // namespace

DevelopmentToolAnswer DevelopmentRun::listFiles(const DevelopmentInvocation::List& list) {
    std::string output;
    for (const auto& file : workspace->listFiles(list.limit)) {
        if (!output.empty()) output += '\n';
        output += file.path + " (" + std::to_string(file.size) + " bytes)";
    }
    return succeeded(output);
}

DevelopmentToolAnswer DevelopmentRun::readFile(const DevelopmentInvocation::Read& read) {
    return succeeded(workspace->readFile(read.path, kReadBytes, true));
}

DevelopmentToolAnswer DevelopmentRun::searchFiles(const DevelopmentInvocation::Search& search) {
    return succeeded(workspace->search(search.query, search.limit));
}

void DevelopmentRun::recordUnsavedChange(const std::string& path) {
    // Later checks must not count as verifying this change, so the version moves on;
    // without a saved history entry the file gets no evidence.
    verification.recordFileChange(path);
}

DevelopmentToolAnswer DevelopmentRun::writeFile(const DevelopmentToolCall& call,
                                                const DevelopmentInvocation::Write& write) {
    const std::string& path = write.path;
    runProgress->ensureFileCapacity(path);
    if (workspace->fileMatches(path, write.content)) {
        runProgress->recordFile(path, write.content, false);
        return succeeded("Already matches " + path + "; no file was rewritten. Continue remaining work.");
    }
    DevelopmentChange change;
    try {
        change = workspace->writeFile(path, write.content);
    } catch (const DevelopmentUnrecordedChangeError&) {
        recordUnsavedChange(path);
        throw;
    }
    runProgress->recordFile(path, write.content, true);
    verification.recordFileChange(path);
    runControl.recordProgress();
    emit(DevelopmentEvent(DevelopmentEvent::Kind::fileChanged, TessalDevelopmentRunText::changed(path), call.name(),
                          path, std::nullopt, std::move(change.unifiedDiff)));
    return succeeded("Saved " + path + " (" + std::to_string(write.content.size()) +
                     " bytes). The complete diff is available in Changes.");
}

DevelopmentToolAnswer DevelopmentRun::editFile(const DevelopmentToolCall& call,
                                               const DevelopmentInvocation::Edit& edit) {
    const std::string& path = edit.path;
    // Canonically equivalent texts are the same replacement.
    if (text::nfc(edit.oldText) == text::nfc(edit.newText)) {
        workspace->validateUnchangedEdit(path, edit.oldText);
        return succeeded("The replacement is unchanged; no file was modified. Continue remaining work.");
    }
    runProgress->ensureFileCapacity(path);
    DevelopmentChange change;
    try {
        change = workspace->editFile(path, edit.oldText, edit.newText);
    } catch (const DevelopmentUnrecordedChangeError&) {
        recordUnsavedChange(path);
        throw;
    }
    runProgress->recordFile(path, change.after, true);
    verification.recordFileChange(path);
    runControl.recordProgress();
    const std::size_t bytes = change.after.size();
    emit(DevelopmentEvent(DevelopmentEvent::Kind::fileChanged, TessalDevelopmentRunText::edited(path), call.name(),
                          path, std::nullopt, std::move(change.unifiedDiff)));
    return succeeded("Edited " + path + " (" + std::to_string(bytes) +
                     " bytes). The complete diff is available in Changes.");
}

}  // namespace tessal

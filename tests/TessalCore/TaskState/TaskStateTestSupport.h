/*
 * Builds small task values with fixed dates and digests, and turns an expected exception into a
 * string that a test can compare. Evidence and intents are built apart from a task, so a test
 * places them in one itself; the size builder does that with a Trash record and then pads the
 * record. The probes run their callable once and catch a single exception type, so an exception of
 * another type escapes to the test. Builders that can be called without an id draw a new random
 * one per call, so two tasks built alike still differ.
 */
#pragma once

// Builders and error probes shared by the task checkpoint tests.

#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Date.h"
#include "Platform/Uuid.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskState.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStateError.h"

namespace tessal::test {

inline Date at(double seconds) { return Date::fromReferenceSeconds(seconds); }

// 64 lower-case hexadecimal digits made of one repeated digit.
inline std::string digest(char digit) { return std::string(64, digit); }

inline TessalDevelopmentTaskState makeTask(const std::string& projectPath, const Uuid& id = Uuid::random(),
                                           const std::string& goal = "Fix the parser", double startedAt = 100) {
    return TessalDevelopmentTaskState(TessalDevelopmentTaskIdentity{id, projectPath, goal, at(startedAt)});
}

inline TessalDevelopmentFileProgress fileRecord(
    const std::string& path, char digit, double recordedAt,
    TessalDevelopmentFileStatus status = TessalDevelopmentFileStatus::saved) {
    return {path, digest(digit), status, at(recordedAt)};
}

inline TessalDevelopmentFileOperationEvidence moveEvidence(const std::string& source, const std::string& destination,
                                                           double recordedAt, bool isCaseSensitive = true,
                                                           const Uuid& id = Uuid::random()) {
    TessalProjectFileOperationImpact impact{{source, destination}, {}, isCaseSensitive};
    return {id, TessalProjectFileOperationKind::move, TessalDevelopmentFileOperationImpact::complete(impact),
            at(recordedAt)};
}

// The null destination sets this apart from a move. Case sensitivity is fixed at true here, while
// the move builder lets the test choose it.
inline TessalDevelopmentFileOperationEvidence trashEvidence(const std::string& source, double recordedAt,
                                                            const Uuid& id = Uuid::random()) {
    TessalProjectFileOperationImpact impact{{source, std::nullopt}, {}, true};
    return {id, TessalProjectFileOperationKind::trash, TessalDevelopmentFileOperationImpact::complete(impact),
            at(recordedAt)};
}

inline TessalDevelopmentFileOperationIntent intentFor(const Uuid& id, const std::string& source,
                                                      std::optional<std::string> destination,
                                                      TessalDevelopmentFileOperationDisposition disposition,
                                                      char hashDigit = 'a') {
    // Braced initialisers are evaluated left to right, so destination is tested for the tool name
    // before it is moved from. A call with parentheses would not promise that order.
    return {id,
            {destination ? "move_item" : "trash_item", digest(hashDigit)},
            {source, std::move(destination)},
            disposition};
}

// A valid task whose encoded checkpoint is exactly `bytes` long (at least about 1 KB):
// the affected paths of one Trash record fill it, as no count limit applies to them.
inline TessalDevelopmentTaskState taskOfEncodedSize(std::size_t bytes, TessalDevelopmentTaskState task) {
    TessalProjectFileOperationImpact impact{{"big", std::nullopt}, {}, true};
    task.progress.fileEvidence.operations.push_back({Uuid::random(), TessalProjectFileOperationKind::trash,
                                                     TessalDevelopmentFileOperationImpact::complete(impact), at(1e6)});
    // The reference stays valid because nothing is added to operations after this point.
    auto& paths = std::get<TessalProjectFileOperationImpact>(task.progress.fileEvidence.operations.back().impact.value)
                      .affectedFilePaths;
    // The task is encoded once and the size is then kept by arithmetic, which holds because each
    // 'p' takes one byte and needs no escape.
    std::size_t size = TessalDevelopmentTaskArchive::encode(task).size();
    while (size < bytes) {
        const std::size_t cost = paths.empty() ? 2 : 3;  // quotes, and a comma after the first
        const std::size_t room = bytes - size;
        // Never leaves a rest too small for another path. With cost 3, a room of 4011 is closed by
        // one path of 4008 characters; a room of 4012 takes 4000 first, leaving 9, which the next
        // path fills with 6. The first room must be at least 2, or the unsigned subtraction would
        // wrap.
        const std::size_t length = room <= cost + 4008 ? room - cost : 4000;
        paths.push_back(std::string(length, 'p'));
        size += cost + length;
    }
    return task;
}

inline TessalDevelopmentTaskState taskOfEncodedSize(const std::string& projectPath, std::size_t bytes) {
    return taskOfEncodedSize(bytes, makeTask(projectPath));
}

// The message of the TessalDevelopmentTaskStateError `body` throws; "" when none.
template <class Body>
std::string stateErrorOf(Body&& body) {
    try {
        body();
    } catch (const TessalDevelopmentTaskStateError& error) {
        return error.message();
    }
    return {};
}

// The carried sentence of the DevelopmentAgentError `body` throws; "" when none.
template <class Body>
std::string agentErrorOf(Body&& body) {
    try {
        body();
    } catch (const DevelopmentAgentError& error) {
        return error.reason();
    }
    return {};
}

// The detail of the TessalDevelopmentCheckpointFailure `body` throws; "" when none.
template <class Body>
std::string checkpointFailureOf(Body&& body) {
    try {
        body();
    } catch (const TessalDevelopmentCheckpointFailure& error) {
        return error.detail();
    }
    return {};
}

}  // namespace tessal::test

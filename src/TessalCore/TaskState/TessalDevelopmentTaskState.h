#pragma once

// One saved development task: who asked for what in which project, the staged plan,
// the evidence of its work and where it stands. Every change goes through the
// operations here, which bound what they keep and leave the record as it was when they
// refuse; `validate` is the rule the store applies to every record it reads or writes.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskProgress.h"
#include "TessalCore/Tools/TessalDevelopmentPlanStep.h"
#include "TessalCore/Tools/TessalDevelopmentPlanTool.h"

namespace tessal {

struct TessalDevelopmentTaskIdentity {
    Uuid id;
    std::string projectPath;
    std::string originalGoal;
    Date startedAt;

    bool operator==(const TessalDevelopmentTaskIdentity& other) const;
};

// Coded as their names; only `completed` closes a task.
enum class TessalDevelopmentTaskStatus { running, interrupted, completed, stopped, failed };

std::string_view toRaw(TessalDevelopmentTaskStatus status);

struct TessalDevelopmentTaskLifecycle {
    TessalDevelopmentTaskStatus status = TessalDevelopmentTaskStatus::running;
    Date updatedAt;
    std::optional<std::string> detail;

    bool operator==(const TessalDevelopmentTaskLifecycle& other) const;
};

struct TessalDevelopmentTaskState {
    TessalDevelopmentTaskIdentity identity;
    std::vector<TessalDevelopmentPlanStep> plan;
    TessalDevelopmentTaskProgress progress;
    TessalDevelopmentTaskLifecycle lifecycle;

    // A running task with an empty plan and progress, updated at its start.
    explicit TessalDevelopmentTaskState(TessalDevelopmentTaskIdentity identity = {});

    const Uuid& id() const { return identity.id; }
    bool operator==(const TessalDevelopmentTaskState& other) const;

    // Rules of the saved record; each throws TessalDevelopmentTaskStateError.
    static void validatePlan(const std::vector<TessalDevelopmentPlanStep>& steps, bool permitsEmpty);
    static void validateFile(const TessalDevelopmentFileProgress& file);
    static void validateCheck(const TessalDevelopmentCheckProgress& check);
    static void validateIntegration(const TessalDevelopmentIntegrationProgress& integration);
    // The whole record against the project folder of the store that reads or writes it.
    void validate(std::string_view projectPath) const;

    // Operations. Each advances the update time on success; a refusal (a
    // TessalDevelopmentTaskStateError) leaves the record as it was.
    void updatePlan(const TessalDevelopmentPlanUpdate& update);
    // U+0000 removed, cut to 1024 bytes; a blank result changes nothing. Keeps the last 16.
    void recordDecision(std::string_view text);
    void updateSummary(std::string_view text);
    void recordGuidance(const std::string& text);
    // The detail loses every U+0000 before it is cut, so that one error text with a NUL
    // cannot make every later save of the task fail.
    void finish(TessalDevelopmentTaskStatus status, const std::optional<std::string>& detail);
    void recordFile(const TessalDevelopmentFileProgress& file);
    void recordCheck(const TessalDevelopmentCheckProgress& check);
    void recordIntegration(const TessalDevelopmentIntegrationProgress& integration);
    void recordFileOperation(const TessalDevelopmentFileOperationEvidence& evidence);
    void recordFileOperationIntent(const TessalDevelopmentFileOperationIntent& intent);
    // Sets the update time to the later of now and its present value.
    void touch();

    // One record for `identity` merged from its saved checkpoints, oldest first.
    static TessalDevelopmentTaskState continuing(const TessalDevelopmentTaskIdentity& identity,
                                                 const std::vector<TessalDevelopmentTaskState>& checkpoints);
    // Records the incoming guidance entries that the saved guidance does not end with
    // already, bare requests to continue left out. Entries recorded before a refusal stay.
    void mergeContinuationGuidance(const std::vector<std::string>& guidance);

    // The checkpoint as bounded reference text for the model.
    std::string compactSummary(long long maximumBytes) const;
};

// The checkpoint document: {"schemaVersion":1,"task":{…}}.
struct TessalDevelopmentTaskArchive {
    static constexpr int currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    TessalDevelopmentTaskState task;

    // The one serializer of checkpoints: compact, "/" escaped, dates as seconds since 2001.
    static std::string encode(const TessalDevelopmentTaskState& state);
    // The same appended to `out` (a buffer kept from save to save).
    static void encode(const TessalDevelopmentTaskState& state, std::string& out);
    // Checks the shape only (types and enumeration texts); throws DecodingError.
    static TessalDevelopmentTaskArchive decode(std::string_view bytes);
};

void to_json(Json& json, const TessalDevelopmentTaskState& state);
void from_json(const Json& json, TessalDevelopmentTaskState& state);

}  // namespace tessal

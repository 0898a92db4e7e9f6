#pragma once

// Where a scheduled task stands: enabled or not, when it is next due, and its most
// recent run with that run's state, times, conversation and outcome sentence (with the
// sentence's text key, so that it can be shown in the language of the moment).

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

enum class TessalScheduledTaskRunState { running, completed, failed, stopped, interrupted };

std::string_view toRaw(TessalScheduledTaskRunState state);
// Exact raw values only: "running", "completed", "failed", "stopped", "interrupted".
std::optional<TessalScheduledTaskRunState> tessalScheduledTaskRunStateFromRaw(std::string_view rawValue);

struct TessalScheduledTaskRunOutput {
    Date startedAt;
    std::optional<Date> finishedAt;
    std::optional<Uuid> conversationID;
    std::optional<std::string> detail;
    // The text key of `detail` when it is one of the application's run-end sentences;
    // absent for other texts and in files written before it was kept.
    std::optional<std::string> detailKey;

    TessalScheduledTaskRunOutput() = default;
    TessalScheduledTaskRunOutput(Date startedAt, std::optional<Date> finishedAt = std::nullopt,
                                 std::optional<Uuid> conversationID = std::nullopt,
                                 std::optional<std::string> detail = std::nullopt)
        : startedAt(startedAt), finishedAt(finishedAt), conversationID(conversationID), detail(std::move(detail)) {}

    // Texts compare by canonical equivalence.
    bool operator==(const TessalScheduledTaskRunOutput& other) const;
};

struct TessalScheduledTaskRun {
    Uuid id;
    Date scheduledAt;
    TessalScheduledTaskRunState state = TessalScheduledTaskRunState::running;
    TessalScheduledTaskRunOutput output;

    TessalScheduledTaskRun() = default;
    TessalScheduledTaskRun(Uuid id, Date scheduledAt, TessalScheduledTaskRunState state,
                           TessalScheduledTaskRunOutput output)
        : id(id), scheduledAt(scheduledAt), state(state), output(std::move(output)) {}

    bool operator==(const TessalScheduledTaskRun&) const = default;
};

struct TessalScheduledTaskProgress {
    bool isEnabled = false;
    std::optional<Date> nextRunAt;
    std::optional<TessalScheduledTaskRun> lastRun;

    TessalScheduledTaskProgress() = default;
    TessalScheduledTaskProgress(bool isEnabled, std::optional<Date> nextRunAt = std::nullopt,
                                std::optional<TessalScheduledTaskRun> lastRun = std::nullopt)
        : isEnabled(isEnabled), nextRunAt(nextRunAt), lastRun(std::move(lastRun)) {}

    bool operator==(const TessalScheduledTaskProgress&) const = default;
};

// Instants as seconds since 2001; absent fields left out, null read as absent.
void to_json(Json& json, const TessalScheduledTaskRunOutput& output);
void from_json(const Json& json, TessalScheduledTaskRunOutput& output);
void to_json(Json& json, const TessalScheduledTaskRun& run);
void from_json(const Json& json, TessalScheduledTaskRun& run);
void to_json(Json& json, const TessalScheduledTaskProgress& progress);
void from_json(const Json& json, TessalScheduledTaskProgress& progress);

}  // namespace tessal

#pragma once

// A prompt the application runs at set times, each run in a new conversation: what the
// user defined (title, prompt, route, folders, model), its schedule and its progress,
// with the validation every task passes before it is stored and after it is read.

#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalCore/Schedules/TessalScheduledTaskProgress.h"
#include "TessalCore/Schedules/TessalTaskSchedule.h"

namespace tessal {

// The route of each run.
enum class TessalScheduledTaskMode { agent, plan, chat };

inline constexpr std::array<TessalScheduledTaskMode, 3> allTessalScheduledTaskModes{
    TessalScheduledTaskMode::agent, TessalScheduledTaskMode::plan, TessalScheduledTaskMode::chat};

std::string_view toRaw(TessalScheduledTaskMode mode);
// "agent", "plan" or "chat", exactly.
std::optional<TessalScheduledTaskMode> tessalScheduledTaskModeFromRaw(std::string_view rawValue);

namespace TessalScheduledTaskLimits {
inline constexpr std::size_t titleCharacters = 160;
inline constexpr std::size_t promptBytes = TessalTaskPromptLimits::maximumUTF8Bytes;
inline constexpr std::size_t agentPromptCharacters = TessalTaskPromptLimits::maximumCharacters;
}  // namespace TessalScheduledTaskLimits

struct TessalScheduledModelSelection {
    std::optional<Uuid> connectionID;  // none: the built-in local engine
    std::string model;
    bool automaticallySelect = false;
    AgentEffort effort = AgentEffort::automatic;

    TessalScheduledModelSelection() = default;
    TessalScheduledModelSelection(std::optional<Uuid> connectionID, std::string model, bool automaticallySelect,
                                  AgentEffort effort)
        : connectionID(connectionID),
          model(std::move(model)),
          automaticallySelect(automaticallySelect),
          effort(effort) {}

    // Texts compare by canonical equivalence.
    bool operator==(const TessalScheduledModelSelection& other) const;
};

struct TessalScheduledTaskContext {
    std::optional<std::string> workspacePath;
    std::optional<std::string> projectPath;
    TessalScheduledTaskMode mode = TessalScheduledTaskMode::chat;
    TessalScheduledModelSelection model;

    TessalScheduledTaskContext() = default;
    // The argument order differs from the field order, as callers write it.
    TessalScheduledTaskContext(std::optional<std::string> workspacePath, TessalScheduledTaskMode mode,
                               TessalScheduledModelSelection model, std::optional<std::string> projectPath)
        : workspacePath(std::move(workspacePath)),
          projectPath(std::move(projectPath)),
          mode(mode),
          model(std::move(model)) {}

    bool operator==(const TessalScheduledTaskContext& other) const;
};

struct TessalScheduledTaskDefinition {
    std::string title;
    std::string prompt;
    TessalScheduledTaskContext context;

    TessalScheduledTaskDefinition() = default;
    TessalScheduledTaskDefinition(std::string title, std::string prompt, TessalScheduledTaskContext context)
        : title(std::move(title)), prompt(std::move(prompt)), context(std::move(context)) {}

    bool operator==(const TessalScheduledTaskDefinition& other) const;

    // The title a task takes from a text the user did not type for it (a chat's title, a
    // prompt): tabs and line breaks as spaces, every other Cc or Cf scalar that the title
    // rule refuses dropped (a direction override cannot turn it around), trimmed and cut
    // to `titleCharacters`. Passes the title rule unless it is empty.
    static std::string titleFrom(std::string_view text);
};

struct TessalScheduledTask {
    Uuid id;
    TessalScheduledTaskDefinition definition;
    TessalTaskSchedule schedule;
    TessalScheduledTaskProgress progress;

    TessalScheduledTask() = default;
    TessalScheduledTask(Uuid id, TessalScheduledTaskDefinition definition, TessalTaskSchedule schedule,
                        TessalScheduledTaskProgress progress)
        : id(id), definition(std::move(definition)), schedule(std::move(schedule)), progress(std::move(progress)) {}

    // This task, unchanged, or TessalScheduledTaskError for the first check that fails
    // (the schedule's invalidSchedule first, then invalidTask). Normalises nothing and
    // reads no clock.
    const TessalScheduledTask& validated() const;

    bool operator==(const TessalScheduledTask&) const = default;
};

void to_json(Json& json, const TessalScheduledModelSelection& selection);
void from_json(const Json& json, TessalScheduledModelSelection& selection);
void to_json(Json& json, const TessalScheduledTaskContext& context);
void from_json(const Json& json, TessalScheduledTaskContext& context);
void to_json(Json& json, const TessalScheduledTaskDefinition& definition);
void from_json(const Json& json, TessalScheduledTaskDefinition& definition);
void to_json(Json& json, const TessalScheduledTask& task);
void from_json(const Json& json, TessalScheduledTask& task);

}  // namespace tessal

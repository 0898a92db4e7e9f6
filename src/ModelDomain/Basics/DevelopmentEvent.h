#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ModelDomain/Basics/TessalActivityCategory.h"
#include "ModelDomain/Basics/TessalActivityContent.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// One progress report of the development agent or a sub-agent.
struct DevelopmentEvent {
    enum class Kind {
        status,
        assistant,
        toolStarted,
        toolFinished,
        fileChanged,
        commandStarted,
        commandOutput,
        commandFinished
    };

    // The status message when a run's failure could not be written to its checkpoint.
    static constexpr std::string_view taskCheckpointUnavailableMessage = "Task progress could not be saved";

    Uuid id;
    Kind kind = Kind::status;
    std::string message;
    std::optional<std::string> tool;
    std::optional<std::string> path;
    std::optional<std::string> command;
    std::optional<std::string> content;
    std::optional<std::string> failure;

    // A new event with a new random id.
    DevelopmentEvent(Kind kind, std::string message, std::optional<std::string> tool = std::nullopt,
                     std::optional<std::string> path = std::nullopt, std::optional<std::string> command = std::nullopt,
                     std::optional<std::string> content = std::nullopt,
                     std::optional<std::string> failure = std::nullopt);

    // The activity line of the event (title = message); none for command output.
    std::optional<TessalActivityContent> activityContent() const;
    TessalActivityCategory activityCategory() const;

    // A status event with `taskCheckpointUnavailableMessage`: the application shows its own text.
    bool isTaskCheckpointFailure() const;
    bool isParallelTask() const;          // tool == "parallel_tasks"
    bool isProjectFolderOpening() const;  // tool == "open_project_folder"
    bool isUserInput() const;             // tool == "request_user_input"
};

inline constexpr std::array<DevelopmentEvent::Kind, 8> allDevelopmentEventKinds{
    DevelopmentEvent::Kind::status,        DevelopmentEvent::Kind::assistant,
    DevelopmentEvent::Kind::toolStarted,   DevelopmentEvent::Kind::toolFinished,
    DevelopmentEvent::Kind::fileChanged,   DevelopmentEvent::Kind::commandStarted,
    DevelopmentEvent::Kind::commandOutput, DevelopmentEvent::Kind::commandFinished};

std::string_view toRaw(DevelopmentEvent::Kind kind);
std::optional<DevelopmentEvent::Kind> developmentEventKindFromRaw(std::string_view rawValue);

void to_json(Json& json, DevelopmentEvent::Kind kind);
void from_json(const Json& json, DevelopmentEvent::Kind& kind);

}  // namespace tessal

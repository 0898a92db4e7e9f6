#pragma once

#include <string_view>

// Names of the development tools that are not plain file or command tools.
namespace tessal::TessalDevelopmentToolName {

inline constexpr std::string_view createFolder = "create_folder";
inline constexpr std::string_view openProjectFolder = "open_project_folder";
inline constexpr std::string_view requestUserInput = "request_user_input";
// Offered by the application as an external tool; not in the native catalogue.
inline constexpr std::string_view parallelTasks = "parallel_tasks";
inline constexpr std::string_view updatePlan = "update_plan";
inline constexpr std::string_view resumeTask = "resume_task";
// The listing tools, whose outcomes the run compares without their arguments.
inline constexpr std::string_view listFiles = "list_files";
inline constexpr std::string_view search = "search";

}  // namespace tessal::TessalDevelopmentToolName

namespace tessal::TessalUserInputToolName {

inline constexpr std::string_view value = "request_user_input";

}  // namespace tessal::TessalUserInputToolName

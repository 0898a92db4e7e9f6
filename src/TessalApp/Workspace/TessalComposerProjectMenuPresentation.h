#pragma once

// The words of the composer's project button and menu: the button's label, its tooltip,
// and each source folder's label (the last component, or the whole path with "~" for
// the home folder where two folders share a last component). Plain functions of the
// active project, its source folders and the open folder.

#include <optional>
#include <string>
#include <vector>

namespace tessal::TessalComposerProjectMenuPresentation {

struct Input {
    // The active project's path, its display name and its source folders (never empty
    // while there is a project).
    std::optional<std::string> projectPath;
    std::string projectDisplayName;
    std::vector<std::string> sourceFolders;
    // The open workspace folder.
    std::optional<std::string> workspacePath;
};

// "Open project", the display name, or "name · folder" with several source folders.
std::string label(const Input& input);
// The open folder's path, else "Select source folder".
std::string toolTip(const Input& input);
std::string folderLabel(const Input& input, const std::string& folder, const std::string& homeFolder);
// The path with the home folder written as "~" (the home folder exactly, or below it).
std::string abbreviatingHome(const std::string& path, const std::string& homeFolder);

}  // namespace tessal::TessalComposerProjectMenuPresentation

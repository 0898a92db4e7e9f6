/*
 * Turns an Input into the words of the project button and its menu, keeping no state. label and
 * folderLabel put stored names through text::oneLine, while toolTip gives the open folder's path
 * as it stands. folderLabel compares last components across the source folders and turns to
 * abbreviatingHome when two are the same.
 */
#include "TessalApp/Workspace/TessalComposerProjectMenuPresentation.h"

#include <algorithm>
#include <filesystem>

#include "Platform/BidiIsolation.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal::TessalComposerProjectMenuPresentation {
namespace {

std::string lastComponent(const std::string& path) {
    std::filesystem::path value(path);
    // A trailing slash leaves the filename empty, so "/work/app/" steps up to "/work/app" and
    // gives "app"; "/" still has none and comes back whole.
    if (!value.has_filename()) value = value.parent_path();
    std::string name = value.filename().string();
    return name.empty() ? path : name;
}

}  // namespace

std::string label(const Input& input) {
    if (!input.projectPath) return TessalAppText::string("workspaceOpenProject", "Open project");
    // The project's stored name and a folder's, on one line.
    if (input.sourceFolders.size() > 1 && input.workspacePath)
        return text::oneLine(input.projectDisplayName + " · " + lastComponent(*input.workspacePath));
    return text::oneLine(input.projectDisplayName);
}

std::string toolTip(const Input& input) {
    if (input.workspacePath) return *input.workspacePath;
    return TessalAppText::string("sidebarSelectSourceFolder", "Select source folder");
}

std::string abbreviatingHome(const std::string& path, const std::string& homeFolder) {
    if (homeFolder.empty() || homeFolder == "/") return path;
    std::string home = homeFolder;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (path == home) return "~";
    // The slash test keeps siblings out: with home "/home/me", "/home/me/app" becomes "~/app" but
    // "/home/media" stays.
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

std::string folderLabel(const Input& input, const std::string& folder, const std::string& homeFolder) {
    const std::string name = lastComponent(folder);
    if (!input.projectPath) return text::oneLine(name);
    // A listed folder counts itself, so only a count above one means a namesake.
    const auto sharing = std::count_if(input.sourceFolders.begin(), input.sourceFolders.end(),
                                       [&name](const std::string& other) { return lastComponent(other) == name; });
    return text::oneLine(sharing > 1 ? abbreviatingHome(folder, homeFolder) : name);
}

}  // namespace tessal::TessalComposerProjectMenuPresentation

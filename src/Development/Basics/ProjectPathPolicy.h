#pragma once

// The path policy of a project: which path components the workspace may reach and
// which folders may never be a project at all.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

class ProjectPathPolicy {
public:
    static constexpr std::size_t maximumPathBytes = 4096;

    // Whether one path component may be reached: refuses empty, "." and "..", NUL, control
    // characters and line or paragraph separators, generated and dependency folders,
    // hidden names (except a few configuration files) and secret files.
    static bool allowedComponent(std::string_view component);
    // Whether the component breaks no rule but the one on its characters (control and
    // format characters, line separators): such a file may be listed for the user, with
    // its name made visible, though no tool reaches it.
    static bool allowedComponentButForItsCharacters(std::string_view component);

    // The components of a relative project path (split at every "/", empty pieces kept).
    // Throws DevelopmentError for an absolute or over-long path and for any component
    // the policy refuses.
    static std::vector<std::string> components(std::string_view path);
    // Whether `components` would accept the path.
    static bool allowedPath(std::string_view path);

    // Whether the folder at `canonicalRoot` (symbolic links resolved) is too broad or too
    // sensitive to be a project: "/", the system and shared folders, the home folder, and
    // any folder that is, lies inside or contains the application's storage root or one
    // of the user's credential folders.
    static bool refusesProjectRoot(const std::filesystem::path& canonicalRoot);

    // The folders of the file system that are too broad to be a project ("/", /home,
    // /usr, /etc, /tmp...), as written; the home folder is not among them.
    static std::vector<std::filesystem::path> refusedRoots();
};

}  // namespace tessal

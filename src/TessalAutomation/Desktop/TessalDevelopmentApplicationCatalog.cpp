#include "TessalAutomation/Desktop/TessalDevelopmentApplicationCatalog.h"

#include <cstdlib>
#include <system_error>

#include "Platform/Immortal.h"
#include "Platform/Text.h"

namespace tessal::TessalDevelopmentApplicationCatalog {

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

const std::set<std::string>& applicationIDs() {
    static const auto& ids = immortal<std::set<std::string>>(
        {"org.gnome.Builder", "org.qt-project.qtcreator", "code", "codium", "org.kde.kdevelop", "android-studio",
         // Flatpak
         "com.visualstudio.code", "com.vscodium.codium", "io.qt.QtCreator", "com.google.AndroidStudio"});
    return ids;
}

std::vector<fs::path> xdgDataDirectories() {
    std::vector<fs::path> folders;
    std::string home = environment("XDG_DATA_HOME");
    if (!home.empty() && fs::path(home).is_absolute()) {
        folders.emplace_back(home);
    } else if (std::string user = environment("HOME"); !user.empty()) {
        folders.push_back(fs::path(user) / ".local/share");
    }
    std::string dirs = environment("XDG_DATA_DIRS");
    if (dirs.empty()) {
        dirs = "/usr/local/share:/usr/share";
    }
    for (const auto& dir : text::split(dirs, ":")) {
        // Relative entries are invalid and ignored, as the base-directory rules say.
        if (!dir.empty() && fs::path(dir).is_absolute()) {
            folders.emplace_back(dir);
        }
    }
    return folders;
}

std::optional<std::string> desktopEntryID(const fs::path& entry, const std::vector<fs::path>& dataDirectories) {
    if (entry.extension() != ".desktop") {
        return std::nullopt;
    }
    fs::path normal = entry.lexically_normal();
    for (const auto& folder : dataDirectories) {
        fs::path relative = normal.lexically_relative((folder / "applications").lexically_normal());
        if (relative.empty() || relative.native().starts_with("..")) {
            continue;
        }
        std::string id = relative.replace_extension().generic_string();
        return text::replacingAll(id, "/", "-");
    }
    return std::nullopt;
}

std::optional<fs::path> findDesktopEntry(std::string_view identifier, const std::vector<fs::path>& dataDirectories) {
    std::string id(identifier);
    if (id.empty() || id.find('/') != std::string::npos || id.starts_with(".")) {
        return std::nullopt;
    }
    for (const auto& folder : dataDirectories) {
        fs::path applications = folder / "applications";
        if (fs::path direct = applications / (id + ".desktop"); isRegularFile(direct)) {
            return direct;
        }
        // "kde4-foo" may live at applications/kde4/foo.desktop.
        for (std::size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
            fs::path nested = applications / id.substr(0, dash) / (id.substr(dash + 1) + ".desktop");
            if (isRegularFile(nested)) {
                return nested;
            }
        }
    }
    return std::nullopt;
}

std::optional<fs::path> applicationURL(std::string_view identifier, const std::optional<fs::path>& registered,
                                       const std::optional<fs::path>&) {
    if (!registered) {
        return std::nullopt;
    }
    auto folders = xdgDataDirectories();
    // An entry outside the data folders has no ID of its own; its file name stands for it.
    auto id = desktopEntryID(*registered, folders);
    if (!id && registered->extension() == ".desktop") {
        id = registered->stem().string();
    }
    if (id == identifier && isRegularFile(*registered)) {
        return registered;
    }
    return std::nullopt;
}

std::optional<fs::path> installedApplicationURL(std::string_view identifier) {
    auto registered = findDesktopEntry(identifier, xdgDataDirectories());
    if (!applicationIDs().contains(std::string(identifier))) {
        return registered;
    }
    return applicationURL(identifier, registered, std::nullopt);
}

}  // namespace tessal::TessalDevelopmentApplicationCatalog

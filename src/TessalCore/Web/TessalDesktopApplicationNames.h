#pragma once

// What the request classifier knows of this desktop's applications: the names its
// installed entries give them in the interface's languages, their keywords, and the
// titles of the open windows. A worker reads them; the classifier only compares text.

#include <string>
#include <utility>
#include <vector>

namespace tessal {

struct TessalDesktopApplicationNames {
    // Names, generic names and programs (any case): "gedit", "Hesap Makinesi",
    // "Редактор тексту", "gnome-calculator".
    std::vector<std::string> names;
    // Keywords of the entries ("arithmetic", "düzenleyici"): they name an application
    // only with a word for one beside them ("the arithmetic app").
    std::vector<std::string> keywords;
    // Titles of the open windows: "todo.txt (~/Documents) - gedit".
    std::vector<std::string> windowTitles;

    TessalDesktopApplicationNames() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a list of names is the common case.
    TessalDesktopApplicationNames(std::vector<std::string> applicationNames) : names(std::move(applicationNames)) {}
};

}  // namespace tessal

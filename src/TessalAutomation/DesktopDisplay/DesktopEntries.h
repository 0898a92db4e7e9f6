#pragma once

// The desktop's installed applications as GIO reads their desktop entries (localized
// names, window classes), and starting them or a web address through GIO, without
// a shell.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal::DesktopEntries {

struct Entry {
    std::string id;    // without ".desktop"
    std::string name;  // localized
    std::filesystem::path file;
    std::string startupWMClass;
    std::string executable;  // the program its Exec line starts, without a folder
    bool shown = true;       // a menu shows it (not NoDisplay, Hidden or OnlyShowIn another desktop)
};

std::optional<Entry> find(std::string_view id);
std::vector<Entry> all();

// What an entry calls its application in `languages` ("tr", "uk"; the unlocalised
// value always): Name and GenericName, and Keywords. Reads the entry's file; never on
// the main thread.
struct Names {
    std::vector<std::string> names;
    std::vector<std::string> keywords;
};
Names namesOf(const Entry& entry, const std::vector<std::string>& languages);

// Starts the entry without arguments; the started process's id, or the reason it failed.
struct Launch {
    int processIdentifier = 0;
    std::string failure;
};
Launch launch(std::string_view id);

// Hands `url` as one argument to the entry `applicationID`, or to the default
// handler of its scheme. False when GIO could not start it.
bool openURI(const std::string& url, const std::optional<std::string>& applicationID);

}  // namespace tessal::DesktopEntries

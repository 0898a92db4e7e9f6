#include "TessalAutomation/Desktop/DesktopApplicationIdentity.h"

#include "Platform/Text.h"
#include "TessalAutomation/Desktop/TessalDevelopmentApplicationCatalog.h"

namespace tessal::DesktopApplicationIdentity {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescaped(std::string_view text) {
    std::string result;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\\' && index + 3 < text.size() && text[index + 1] == 'x' &&
            hexValue(text[index + 2]) >= 0 && hexValue(text[index + 3]) >= 0) {
            result += static_cast<char>(hexValue(text[index + 2]) * 16 + hexValue(text[index + 3]));
            index += 3;
        } else {
            result += text[index];
        }
    }
    return result;
}

std::optional<std::string> fromUnit(std::string_view unit) {
    if (!unit.starts_with("app-")) {
        return std::nullopt;
    }
    std::string_view rest = unit.substr(4);
    if (rest.ends_with(".scope")) {
        rest.remove_suffix(6);
        // The random part after the last dash.
        auto dash = rest.rfind('-');
        if (dash == std::string_view::npos) {
            return std::nullopt;
        }
        rest = rest.substr(0, dash);
    } else if (rest.ends_with(".service")) {
        rest.remove_suffix(8);
        rest = rest.substr(0, rest.find('@'));
    } else {
        return std::nullopt;
    }
    // A dash left over separates the launcher; dashes inside the ID are escaped.
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        rest = rest.substr(dash + 1);
    }
    std::string id = unescaped(rest);
    if (id.empty() || id.find('/') != std::string::npos || !text::isValidUtf8(id)) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

std::optional<std::string> fromEnvironment(std::string_view environ,
                                           const std::vector<std::filesystem::path>& dataDirectories,
                                           std::optional<int> processIdentifier) {
    constexpr std::string_view key = "GIO_LAUNCHED_DESKTOP_FILE=";
    constexpr std::string_view launchedKey = "GIO_LAUNCHED_DESKTOP_FILE_PID=";
    auto entries = text::split(environ, std::string_view("\0", 1));
    if (processIdentifier) {
        for (const auto& entry : entries) {
            if (entry.starts_with(launchedKey) &&
                entry.substr(launchedKey.size()) != std::to_string(*processIdentifier)) {
                return std::nullopt;
            }
        }
    }
    for (const auto& entry : entries) {
        if (entry.starts_with(key)) {
            std::filesystem::path file(entry.substr(key.size()));
            if (auto id = TessalDevelopmentApplicationCatalog::desktopEntryID(file, dataDirectories)) {
                return id;
            }
            if (file.extension() == ".desktop" && !file.stem().empty()) {
                return file.stem().string();
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> fromControlGroup(std::string_view cgroup) {
    for (const auto& line : text::split(cgroup, "\n")) {
        // "hierarchy:controllers:path"; the unified hierarchy is "0::".
        auto colon = line.find(':');
        colon = colon == std::string::npos ? colon : line.find(':', colon + 1);
        if (colon == std::string::npos) {
            continue;
        }
        auto path = text::split(std::string_view(line).substr(colon + 1), "/");
        for (auto part = path.rbegin(); part != path.rend(); ++part) {
            if (auto id = fromUnit(*part)) {
                return id;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> fromWindowClass(std::string_view instance, std::string_view windowClass,
                                           const std::map<std::string, std::string>& startupClasses,
                                           const std::vector<std::string>& entryIDs) {
    for (const auto& [id, startupClass] : startupClasses) {
        if (!startupClass.empty() && (startupClass == windowClass || startupClass == instance)) {
            return id;
        }
    }
    std::string loweredClass = text::lowercased(windowClass);
    std::string loweredInstance = text::lowercased(instance);
    for (const auto& id : entryIDs) {
        std::string lowered = text::lowercased(id);
        if ((!loweredClass.empty() && lowered == loweredClass) ||
            (!loweredInstance.empty() && lowered == loweredInstance)) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<std::string> fromCommandLine(std::string_view commandLine,
                                           const std::map<std::string, std::string>& executables) {
    std::string_view program = commandLine.substr(0, commandLine.find('\0'));
    if (auto slash = program.rfind('/'); slash != std::string_view::npos) {
        program.remove_prefix(slash + 1);
    }
    if (program.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    for (const auto& [id, executable] : executables) {
        if (executable == program) {
            if (found) {
                return std::nullopt;
            }
            found = id;
        }
    }
    return found;
}

std::string processID(int processIdentifier) { return "pid:" + std::to_string(processIdentifier); }

std::string displayName(const ListedNames& names, int processIdentifier) {
    for (const std::string* name : {&names.entry, &names.bus, &names.remembered, &names.entryID, &names.program})
        if (!name->empty()) return *name;
    return "App " + std::to_string(processIdentifier);
}

}  // namespace tessal::DesktopApplicationIdentity

#pragma once

// How a local MCP server is started: the environment it gets (built from scratch, never
// inherited whole) and the executable chosen for its command, searched in that
// environment's PATH without a shell.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TessalCore/MCP/MCPConnectionSecrets.h"

namespace tessal {

struct MCPStdioLaunch {
    // Entries in order; a later entry of the same name replaces the earlier in place.
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // The only variables of the application that reach the server, besides PATH.
    static constexpr std::string_view passedVariables[] = {"HOME", "TMPDIR", "LANG", "LC_ALL", "USER", "LOGNAME"};
    // Put in front of the application's PATH, so that servers installed there are found
    // when the desktop started the application with a short PATH.
    static constexpr std::string_view pathPrefix = "/usr/local/bin:";
    static constexpr std::string_view defaultPath = "/usr/local/bin:/usr/bin:/bin";

    // The application's values of the passed variables and PATH.
    static std::map<std::string, std::string> applicationEnvironment();

    // The six passed variables that are set, PATH (prefix + the application's PATH or
    // the default), then every variable of the secrets, which replace those before.
    static Environment childEnvironment(const std::map<std::string, std::string>& application,
                                        const MCPConnectionSecrets& secrets);

    // The folders a bare command is looked for in: the absolute parts of PATH, in order.
    static std::vector<std::string> candidates(std::string_view command, const Environment& environment);

    // The absolute command itself, or the first candidate that is an executable file.
    // Throws MCPError::configuration.
    static std::string resolvedExecutable(const std::string& command, const Environment& environment);
};

}  // namespace tessal

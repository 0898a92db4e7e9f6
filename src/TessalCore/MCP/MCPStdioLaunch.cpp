/*
 * Builds a server's environment from a short list of application variables plus its secrets, then
 * picks the file to run for its command. applicationEnvironment reads the process,
 * childEnvironment turns that map into ordered entries, and resolvedExecutable searches the PATH
 * of those entries, so it has to be given the finished environment, secrets included.
 */
#include "TessalCore/MCP/MCPStdioLaunch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Platform/Text.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal {
namespace {

// Keeps one entry per name: a replaced value stays at its old position, a new name goes to the
// end.
void set(MCPStdioLaunch::Environment& environment, const std::string& name, const std::string& value) {
    for (auto& entry : environment) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    environment.emplace_back(name, value);
}

bool isExecutableFile(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link to a program passes, while a directory, which may
    // carry execute permission too, fails S_ISREG.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::map<std::string, std::string> MCPStdioLaunch::applicationEnvironment() {
    std::map<std::string, std::string> result;
    for (std::string_view name : passedVariables) {
        if (const char* value = std::getenv(std::string(name).c_str())) result.emplace(name, value);
    }
    if (const char* path = std::getenv("PATH")) result.emplace("PATH", path);
    return result;
}

MCPStdioLaunch::Environment MCPStdioLaunch::childEnvironment(const std::map<std::string, std::string>& application,
                                                             const MCPConnectionSecrets& secrets) {
    Environment environment;
    for (std::string_view name : passedVariables) {
        auto found = application.find(std::string(name));
        if (found != application.end()) environment.emplace_back(found->first, found->second);
    }
    auto path = application.find("PATH");
    // An application PATH of /opt/bin gives /usr/local/bin:/opt/bin.
    environment.emplace_back(
        "PATH", std::string(pathPrefix) + (path != application.end() ? path->second : std::string(defaultPath)));
    // Applied last, so a PATH among the secrets replaces the prefixed one and also decides where
    // the command is searched.
    for (const auto& [name, value] : secrets.environment) set(environment, name, value);
    return environment;
}

std::vector<std::string> MCPStdioLaunch::candidates(std::string_view command, const Environment& environment) {
    std::vector<std::string> result;
    for (const auto& [name, value] : environment) {
        if (name != "PATH") continue;
        for (const std::string& folder : text::split(value, ":")) {
            // An empty or relative part would make the result depend on the current directory.
            if (folder.empty() || folder.front() != '/') continue;
            result.push_back(folder.back() == '/' ? folder + std::string(command)
                                                  : folder + "/" + std::string(command));
        }
    }
    return result;
}

std::string MCPStdioLaunch::resolvedExecutable(const std::string& command, const Environment& environment) {
    std::string chosen;
    if (!command.empty() && command.front() == '/') {
        chosen = command;
    } else {
        // An empty command finds nothing here, since its candidates are the folders themselves.
        for (const std::string& candidate : candidates(command, environment)) {
            if (isExecutableFile(candidate)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.empty()) {
            throw MCPError::configuration(
                "The MCP server executable was not found. Enter its absolute path or install it first.");
        }
    }
    // An absolute command has not been tested before this point.
    if (!isExecutableFile(chosen)) {
        throw MCPError::configuration("The MCP server executable does not exist or cannot be run.");
    }
    return chosen;
}

}  // namespace tessal

#pragma once

// Helpers shared by the MCP client tests: the sentence of an MCPError a call throws,
// and profiles of both transports.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TessalCore/MCP/MCPConnectionProfile.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal::test {

// The error `work` throws, or nullopt when it returns.
inline std::optional<MCPError> mcpErrorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const MCPError& error) {
        return error;
    }
    return std::nullopt;
}

// The sentence of the MCPError `work` throws, "" when it returns.
inline std::string mcpMessageOf(const std::function<void()>& work) {
    auto error = mcpErrorOf(work);
    return error ? error->message() : std::string();
}

inline MCPConnectionProfile httpProfile(const std::string& endpoint,
                                        MCPPermission permission = MCPPermission::askForWrites) {
    MCPConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Test server";
    profile.transport = MCPTransport::http;
    profile.endpoint = endpoint;
    profile.enabled = true;
    profile.permission = permission;
    return profile;
}

inline MCPConnectionProfile stdioProfile(const std::string& command, std::vector<std::string> arguments,
                                         MCPPermission permission = MCPPermission::askForWrites) {
    MCPConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Local server";
    profile.transport = MCPTransport::stdio;
    profile.command = command;
    profile.arguments = std::move(arguments);
    profile.enabled = true;
    profile.permission = permission;
    return profile;
}

}  // namespace tessal::test

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "Platform/SafeFile.h"
#include "support/TestSupport.h"

namespace tessal::test {

// One process as /proc/<pid>/stat shows it.
struct ProcessStat {
    pid_t pid = 0;
    char state = 0;
    long parent = 0;
    long group = 0;
};

// Every process /proc lists. A process may end while it is read; it is then left out.
inline std::vector<ProcessStat> processStats() {
    std::vector<ProcessStat> result;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) return result;
    while (dirent* entry = ::readdir(proc.get())) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string path = "/proc/" + std::string(entry->d_name) + "/stat";
        FileDescriptor file;
        try {
            file = safe_file::openAt(AT_FDCWD, path, O_RDONLY);
        } catch (const SafeFileError&) {
            continue;
        }
        char buffer[1024];
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        file.reset();
        if (count <= 0) continue;
        const std::string text(buffer, static_cast<std::size_t>(count));
        auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 > text.size()) continue;
        std::istringstream fields(text.substr(close + 2));
        ProcessStat stat{pid};
        fields >> stat.state >> stat.parent >> stat.group;
        if (fields) result.push_back(stat);
    }
    return result;
}

// The processes of group `group` that have not ended (zombies count as ended).
inline std::vector<pid_t> liveProcessesInGroup(pid_t group) {
    std::vector<pid_t> result;
    for (const auto& process : processStats()) {
        if (process.group == group && process.state != 'Z' && process.state != 'X') result.push_back(process.pid);
    }
    return result;
}

// Waits (at most half a minute) until group `group` has no live process; true when it has none.
inline bool groupEnds(pid_t group) {
    for (int i = 0; i < 3000; ++i) {
        if (liveProcessesInGroup(group).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The children of this process, as /proc shows them.
inline std::vector<pid_t> childProcesses() {
    std::vector<pid_t> result;
    const pid_t self = ::getpid();
    for (const auto& process : processStats()) {
        if (process.parent == self && process.state != 'Z') result.push_back(process.pid);
    }
    return result;
}

// The scripted stdio server of tests/fixtures/mcp, shaped by `config` (JSON text).
inline MCPConnectionProfile scriptedStdioProfile(const std::string& config = "{}",
                                                 MCPPermission permission = MCPPermission::askForWrites) {
    return stdioProfile("/usr/bin/python3", {(fixturesDirectory() / "mcp" / "scripted_server.py").string(), config},
                        permission);
}

}  // namespace tessal::test

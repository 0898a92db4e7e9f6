#pragma once

// The JSON-RPC traffic of one local MCP server: starts the command as the leader of its
// own process group (a shipped catalogue helper inside the sandbox, MCPCatalogHelper.h),
// writes each message as one line on its standard input (one writer thread owns that
// pipe), reads newline-delimited replies from its standard output, answers the server's
// own requests, and when the connection closes, closes the server's standard input and
// then ends the whole group (SIGTERM, then SIGKILL 0.25 s later). Any thread may call it.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/SafeFile.h"
#include "TessalCore/MCP/MCPConnectionProfile.h"
#include "TessalCore/MCP/MCPConnectionSecrets.h"

namespace tessal {

class Subprocess;
struct SubprocessOptions;

class MCPStdioTransport {
public:
    static constexpr std::size_t maximumBytes = 4'194'304;
    static constexpr std::size_t readSize = 65536;
    static constexpr std::chrono::milliseconds killDelay{250};

    // Starts the server and its reading. Throws MCPError::configuration (no executable)
    // or MCPError::transport (it could not be started).
    MCPStdioTransport(const MCPConnectionProfile& profile, const MCPConnectionSecrets& secrets, double timeoutSeconds);
    // Closes, and waits until the group has been sent its SIGKILL and the server reaped.
    ~MCPStdioTransport();
    MCPStdioTransport(const MCPStdioTransport&) = delete;
    MCPStdioTransport& operator=(const MCPStdioTransport&) = delete;

    // Sends one encoded request (no trailing newline) whose "id" is the string `id`, and
    // waits for the reply: its text as the server wrote it, one JSON object whose
    // "jsonrpc" is "2.0" and whose "id" is `id` (MCPMessageReader reads it). Throws
    // MCPError::timeout (the connection then closes), MCPError::disconnected, or
    // CancellationError (already cancelled: nothing sent; cancelled while waiting: the
    // connection closes).
    std::string request(const std::string& data, const std::string& id);
    // Queues one encoded notification without waiting. Throws MCPError::disconnected
    // when the transport is closed.
    void notify(const std::string& data);
    // Ends the connection; only the first call has an effect.
    void close();

    bool isClosed() const;
    pid_t processID() const { return processID_; }

private:
    struct Waiter;

    // Starts the server (on the reader thread) and takes its pipes. Throws MCPError::transport.
    void start(const SubprocessOptions& options);
    void readLoop();
    void writeLoop();
    // Routes each line, moving a reply's text to its waiter.
    void handleLines(std::vector<std::string>& lines);
    void enqueue(std::string line);
    void complete(const std::string& id, std::string reply);
    // Closes, resuming the request `id` with `error` and every other one as disconnected,
    // so that its caller sees the connection closed when it resumes.
    void closeFailing(const std::string& id, std::exception_ptr error);
    void wakeReader();
    // Closes the server's standard input and returns once it is closed: on the writer
    // thread at once, from any other thread by waking the writer and waiting for it.
    void closeInput();

    std::chrono::nanoseconds timeout_;
    std::shared_ptr<Subprocess> process_;
    pid_t processID_ = 0;
    FileDescriptor output_;       // the read end of the server's standard output (reader thread)
    FileDescriptor input_;        // the write end of its standard input (writer thread)
    FileDescriptor processExit_;  // readable once the server has ended
    FileDescriptor readerWake_;
    FileDescriptor writerWake_;
    FileDescriptor deadlineTimer_;

    mutable std::mutex mutex_;
    std::condition_variable resumed_;
    bool closed_ = false;
    std::map<std::string, std::shared_ptr<Waiter>> pending_;
    std::deque<std::string> writeQueue_;
    std::condition_variable writeQueued_;
    bool inputClosed_ = false;
    std::condition_variable inputClosedChanged_;

    std::thread reader_;
    std::thread writer_;
    std::mutex killerMutex_;
    std::thread killer_;
};

}  // namespace tessal

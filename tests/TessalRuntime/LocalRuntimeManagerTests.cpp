/*
 * Runs LocalRuntimeManager against fake engines on a free loopback port. Most tests split the
 * engine in two: VersionServer answers the version probe, while a small script in the temporary
 * folder plays the launched process, so readiness and process life can be set apart from each
 * other. LoopClock replaces the pause between probes and shows how far the wait has come. The
 * scripts append their pids to a "launches" file, which tells the tests how many engines ran and
 * which process must be gone. The storage root points at a "store" folder that does not exist at
 * first, so its absence proves that nothing was written.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "Platform/Clock.h"
#include "Platform/Json.h"
#include "Platform/StoragePaths.h"
#include "Platform/Subprocess.h"
#include "Platform/Task.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"
#include "TessalRuntime/LocalRuntimeError.h"
#include "TessalRuntime/LocalRuntimeManager.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using test::TemporaryDirectory;

// A clock for the wait loop: each sleep takes `realPause` of real time (zero for
// none) and counts; a sleep ends early when the task is cancelled.
class LoopClock : public Clock {
public:
    // With no pause the probes follow each other as fast as they are answered. Tests whose
    // launched process must get somewhere during the wait pass a real pause instead.
    explicit LoopClock(std::chrono::milliseconds realPause = std::chrono::milliseconds(0)) : realPause_(realPause) {}
    Date now() const override { return Date::fromReferenceSeconds(0); }
    std::chrono::steady_clock::time_point monotonicNow() const override { return {}; }
    bool sleepFor(std::chrono::nanoseconds, std::stop_token stop) override {
        // Counted on entry, so a sleep cut short by cancellation counts too.
        ++sleeps;
        if (blockUntilStopped) {
            // Nothing ever notifies this condition variable and its predicate stays false, so only
            // the stop token or the 30 second limit ends the wait.
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            // Tells the test thread that the manager has reached its pause. A cancellation that
            // lands between this line and the wait is not lost, because the wait looks at the stop
            // token itself.
            sleeping = true;
            wake.wait_for(lock, stop, std::chrono::seconds(30), [] { return false; });
            return !stop.stop_requested();
        }
        if (realPause_.count() > 0) std::this_thread::sleep_for(realPause_);
        return !stop.stop_requested();
    }
    // Atomic, like `sleeping`, because a test may read it while the manager sleeps on another
    // thread.
    std::atomic<int> sleeps{0};
    std::atomic<bool> sleeping{false};
    // A plain bool, so it must be set before the thread that sleeps is started.
    bool blockUntilStopped = false;

private:
    std::chrono::milliseconds realPause_;
};

// An engine stand-in on the port: `respond` decides each answer of /api/version.
// Answers /api/version on `port` through the shared scripted peer, counting the requests.
class VersionServer {
public:
    using Respond = std::function<void(int requestNumber, httplib::Response&)>;
    VersionServer(int port, Respond respond) : respond_(std::move(respond)), peer_(port) {
        // The handler reads `respond_` and `requests` through `this`, so both are declared before
        // the peer. The count is raised before the call, so the first request has number 1, and
        // two overlapping requests never share a number.
        peer_.route("GET", "/api/version",
                    [this](const httplib::Request&, httplib::Response& response) { respond_(++requests, response); });
    }
    std::atomic<int> requests{0};

private:
    Respond respond_;
    test::ScriptedHttpPeer peer_;  // last: stops serving before the rest goes
};

void ready(httplib::Response& response) { response.set_content(R"({"version":"0.12.0"})", "application/json"); }
void notReady(httplib::Response& response) { response.status = 503; }

fs::path writeScript(const TemporaryDirectory& folder, const std::string& name, const std::string& body) {
    fs::path path = folder / name;
    test::writeFile(path, body);
    // Replaces the whole mode with 0700. Without the execute bit the file would be passed over as
    // a candidate.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Writes its pid, then idles until terminated.
std::string idleScript(const fs::path& folder) {
    // `exec` keeps the shell's pid, so the recorded pid is that of the sleeping process itself and
    // ending it leaves no child behind. The pid is appended, so two launches would leave two
    // lines.
    return "#!/bin/sh\necho $$ >> '" + (folder / "launches").string() + "'\necho started\nexec sleep 30\n";
}

class LocalRuntimeManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must happen before a manager starts anything, or the log would go to the real storage
        // folder. Only the path is set here; the folder is not created.
        StoragePaths::overrideStorageRoot(folder / "store");
        port = test::freeLoopbackPort();
    }
    // Drops the override, so that the next user of the storage root does not inherit a path in a
    // folder about to be deleted.
    void TearDown() override { StoragePaths::overrideStorageRoot({}); }

    // Fields not set here keep their defaults. That includes `listenerTrust`, which two tests
    // replace to play a foreign program on the port.
    LocalRuntimeManager::Environment environment(std::vector<fs::path> candidates, std::shared_ptr<Clock> clock) {
        LocalRuntimeManager::Environment result;
        result.executableCandidates = std::move(candidates);
        result.port = static_cast<std::uint16_t>(port);
        result.clock = std::move(clock);
        result.probeTimeout = std::chrono::milliseconds(1000);
        return result;
    }

    // The fake engine records its pid once its shell runs; on a busy machine that can come
    // after the manager has already moved on.
    void waitUntilLaunched() {
        // Waits up to 2000 × 5 ms, about ten seconds, and then returns without failing; the
        // caller's own check on the pids reports a script that never ran.
        for (int i = 0; i < 2000 && launchedPids().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::vector<pid_t> launchedPids() {
        std::vector<pid_t> pids;
        // Before the first launch the file is missing, the first read fails and the list stays
        // empty.
        std::ifstream file(folder / "launches");
        pid_t pid = 0;
        while (file >> pid) pids.push_back(pid);
        return pids;
    }

    TemporaryDirectory folder;
    int port = 0;
};

bool endsWithin(pid_t pid, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;  // a safety net only
    while (std::chrono::steady_clock::now() < deadline) {
        // Signal 0 delivers nothing and only asks whether the pid exists. A child that has ended
        // but has not been waited for still exists, so this also needs the manager to reap its
        // process.
        if (::kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(LocalRuntimeManagerTest, EngineAlreadyAnsweringIsUsedAsFound) {
    VersionServer server(port, [](int, httplib::Response& response) { ready(response); });
    // The only candidate does not exist, so success here shows that the port is probed before an
    // executable is looked for.
    LocalRuntimeManager manager(environment({folder / "missing"}, std::make_shared<LoopClock>()));
    EXPECT_FALSE(manager.startIfNeeded());
    EXPECT_FALSE(manager.isOwnedRuntime());
    // Stopping without an owned engine must do nothing, least of all touch the one that was found.
    manager.stopOwnedRuntime();
    EXPECT_FALSE(fs::exists(folder / "store"));
}

TEST_F(LocalRuntimeManagerTest, MissingExecutableFailsWithoutCreatingTheStorageFolder) {
    // The second candidate is a directory. Its execute bits must not make it pass for a program.
    LocalRuntimeManager manager(environment({folder / "missing", folder.path()}, std::make_shared<LoopClock>()));
    try {
        manager.startIfNeeded();
        FAIL() << "expected notInstalled";
    } catch (const LocalRuntimeError& error) {
        EXPECT_EQ(error.kind(), LocalRuntimeError::Kind::notInstalled);
        EXPECT_EQ(error.message(), "Ollama is not installed. Install Ollama, then choose Start local engine.");
    }
    EXPECT_FALSE(fs::exists(folder / "store"));
}

TEST_F(LocalRuntimeManagerTest, FirstExecutableCandidateWins) {
    auto plain = folder / "plain";
    // Exists and is a regular file, but has no execute bit.
    test::writeFile(plain, "not executable");
    auto first = writeScript(folder, "first", "#!/bin/sh\n");
    auto second = writeScript(folder, "second", "#!/bin/sh\n");
    fs::create_directory(folder / "dir");
    // Three unusable candidates come before the two good ones; they are skipped, and then the
    // order of the list decides.
    EXPECT_EQ(LocalRuntimeManager::executableURL({folder / "missing", plain, folder / "dir", first, second}), first);
    // The reversed list gives the other script, so neither the name nor the age of a file plays a
    // part.
    EXPECT_EQ(LocalRuntimeManager::executableURL({second, first}), second);
    EXPECT_FALSE(LocalRuntimeManager::executableURL({plain, folder / "dir"}));
    auto defaults = LocalRuntimeManager::defaultExecutableCandidates();
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_EQ(defaults[0], "/usr/local/bin/ollama");
    EXPECT_EQ(defaults[1], "/usr/bin/ollama");
    EXPECT_EQ(defaults[2], StoragePaths::homeDirectory() / ".local/bin/ollama");
}

TEST_F(LocalRuntimeManagerTest, StartsTheEngineWithAFixedEnvironmentAndStopsOnlyItsOwn) {
    // This engine is a real process that serves the port itself. It writes record.json before it
    // listens, so the record is complete once startIfNeeded has seen an answer. It reads
    // /proc/self/environ because that holds what the process was given at launch, before the
    // interpreter can change its own copy.
    auto script = writeScript(folder, "ollama", R"(#!/usr/bin/python3
import http.server, json, os, sys
folder = os.path.dirname(os.path.abspath(__file__))
with open("/proc/self/environ", "rb") as raw:
    entries = [item.decode() for item in raw.read().split(b"\0") if item]
with open(os.path.join(folder, "record.json"), "w") as out:
    json.dump({"env": dict(entry.split("=", 1) for entry in entries), "args": sys.argv[1:]}, out)
print("engine starting", flush=True)
host, port = os.environ["OLLAMA_HOST"].rsplit(":", 1)
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'{"version":"0.0.0-test"}'
        self.send_response(200 if self.path == "/api/version" else 404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.HTTPServer((host, int(port)), Handler).serve_forever()
)");
    ::setenv("TESSAL_SHOULD_NOT_LEAK", "1", 1);
    // The interpreter needs time to start. Without a real pause the limited number of probes could
    // be used up before it listens.
    LocalRuntimeManager manager(environment({script}, std::make_shared<LoopClock>(std::chrono::milliseconds(100))));
    EXPECT_TRUE(manager.startIfNeeded());
    EXPECT_TRUE(manager.isOwnedRuntime());

    Json record = Json::parse(test::readFile(folder / "record.json"));
    std::map<std::string, std::string> env;
    for (const auto& [key, value] : record["env"].items()) env[key] = value.get<std::string>();
    std::map<std::string, std::string> expected{
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", StoragePaths::homeDirectory().string()},
        {"TMPDIR", fs::temp_directory_path().string()},
        {"OLLAMA_HOST", "127.0.0.1:" + std::to_string(port)},
        {"OLLAMA_NO_CLOUD", "1"},
        {"OLLAMA_CONTEXT_LENGTH", "32768"},
        {"OLLAMA_MAX_LOADED_MODELS", "1"},
        {"OLLAMA_NUM_PARALLEL", "1"},
        {"OLLAMA_FLASH_ATTENTION", "1"},
        {"OLLAMA_KV_CACHE_TYPE", "q8_0"},
        {"OLLAMA_KEEP_ALIVE", "5m"},
        {"OLLAMA_NOPRUNE", "1"},
    };
    // The whole map is compared, so one extra variable fails the test, such as the one set above
    // in the parent's environment.
    EXPECT_EQ(env, expected);
    EXPECT_EQ(record["args"], Json::array({"serve"}));
    struct stat info {};
    ASSERT_EQ(::stat((folder / "store" / "engine.log").c_str(), &info), 0);
    // The mask drops the file type bits; what is left must be read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second manager finds the engine running and leaves it alone at shut-down.
    LocalRuntimeManager other(environment({script}, std::make_shared<LoopClock>()));
    // False means that this manager launched nothing, although it has a usable script.
    EXPECT_FALSE(other.startIfNeeded());
    other.stopOwnedRuntime();
    EXPECT_TRUE(manager.isOwnedRuntime());

    manager.stopOwnedRuntime();
    EXPECT_FALSE(manager.isOwnedRuntime());
    ::unsetenv("TESSAL_SHOULD_NOT_LEAK");
}

TEST_F(LocalRuntimeManagerTest, LogIsEmptiedOnlyWhenOverTwoMillionBytes) {
    // The two sizes sit on either side of the limit: exactly 2,000,000 bytes are kept, one byte
    // more empties the file.
    for (std::size_t size : {std::size_t{2'000'000}, std::size_t{2'000'001}}) {
        SCOPED_TRACE(size);
        fs::create_directories(folder / "store");
        auto log = folder / "store" / "engine.log";
        test::writeFile(log, std::string(size, 'x'));
        // Request 1 is the check before the launch and must fail, or no engine would be started
        // and the log would stay untouched. Request 2 is the first probe of the wait and succeeds.
        VersionServer server(
            port, [](int number, httplib::Response& response) { number == 1 ? notReady(response) : ready(response); });
        auto script = writeScript(folder, "ollama", idleScript(folder.path()));
        LocalRuntimeManager manager(environment({script}, std::make_shared<LoopClock>()));
        EXPECT_TRUE(manager.startIfNeeded());
        // Checked with bounds, not exact sizes, because the running script may have added its own
        // output.
        auto kept = fs::file_size(log);
        if (size == 2'000'000) {
            EXPECT_GE(kept, size);
        } else {
            EXPECT_LT(kept, 1000u);
        }
        // Ends this round's process before the next round writes a new log and serves the same
        // port again.
        manager.stopOwnedRuntime();
    }
}

TEST_F(LocalRuntimeManagerTest, EngineThatExitsAtOnceEndsTheWaitEarly) {
    auto script = writeScript(folder, "ollama", "#!/bin/sh\nexit 1\n");
    // The short real pause gives the script time to exit while probes are still left.
    auto clock = std::make_shared<LoopClock>(std::chrono::milliseconds(20));
    LocalRuntimeManager manager(environment({script}, clock));
    try {
        manager.startIfNeeded();
        FAIL() << "expected didNotStart";
    } catch (const LocalRuntimeError& error) {
        EXPECT_EQ(error.kind(), LocalRuntimeError::Kind::didNotStart);
        EXPECT_EQ(error.message(),
                  "The local engine did not become ready. Check the Ollama log in the app's support folder.");
    }
    // The manager pauses between probes, so a wait that used them all would sleep at least
    // maximumProbes - 1 times. Fewer sleeps show that the exit of the process ended it.
    EXPECT_LT(clock->sleeps.load(), LocalRuntimeManager::maximumProbes - 1);
    EXPECT_FALSE(manager.isOwnedRuntime());
}

TEST_F(LocalRuntimeManagerTest, EngineAnsweringAfterTheThirtiethProbeIsReady) {
    // Request 1 is the check before the launch, and requests 2 to 31 are the first thirty probes
    // of the wait. Request 32, the thirty-first probe, is the first to succeed.
    VersionServer server(
        port, [](int number, httplib::Response& response) { number <= 31 ? notReady(response) : ready(response); });
    auto script = writeScript(folder, "ollama", idleScript(folder.path()));
    auto clock = std::make_shared<LoopClock>();
    LocalRuntimeManager manager(environment({script}, clock));
    EXPECT_TRUE(manager.startIfNeeded());
    // Thirty-one probes have thirty pauses between them; the check before the launch adds none.
    EXPECT_EQ(clock->sleeps.load(), 30);
    manager.stopOwnedRuntime();
}

TEST_F(LocalRuntimeManagerTest, AnswersThatAreNotAnEngineNeverCountAsReady) {
    using Respond = VersionServer::Respond;
    // Each answer comes over a working HTTP exchange, so an open port or a reply alone is not
    // enough: the body must be an object whose version is a string, and a redirect does not count.
    const std::vector<std::pair<std::string, Respond>> cases{
        {"not an object", [](int, httplib::Response& response) { response.set_content("[1]", "application/json"); }},
        {"number version",
         [](int, httplib::Response& response) { response.set_content(R"({"version":1})", "application/json"); }},
        {"redirect", [](int, httplib::Response& response) { response.set_redirect("http://127.0.0.1:1/api/version"); }},
    };
    for (const auto& [name, respond] : cases) {
        SCOPED_TRACE(name);
        VersionServer server(port, respond);
        auto script = writeScript(folder, "ollama", idleScript(folder.path()));
        LocalRuntimeManager manager(environment({script}, std::make_shared<LoopClock>()));
        EXPECT_THROW(manager.startIfNeeded(), LocalRuntimeError);
        EXPECT_FALSE(manager.isOwnedRuntime());
        // One check before the launch plus the full number of probes: a wrong answer neither ends
        // the wait early nor counts as success, as long as the process lives.
        EXPECT_EQ(server.requests.load(), 1 + LocalRuntimeManager::maximumProbes);
        // A script stopped before its shell ran never recorded a pid; it has ended too.
        if (auto pids = launchedPids(); !pids.empty()) {
            // The cases share the folder and its "launches" file, so the last pid is the newest
            // one recorded.
            EXPECT_TRUE(endsWithin(pids.back(), std::chrono::seconds(10)));
        }
    }
}

// A port held by another account's program is reported as such: a second engine
// could not bind it, and that program must not be taken for the engine.
TEST_F(LocalRuntimeManagerTest, PortHeldByAnotherUserIsReportedAndNothingIsLaunched) {
    // The server would pass as a ready engine. The count of zero requests below therefore proves
    // that the listener's owner is checked before anything is sent to the port.
    VersionServer server(port, [](int, httplib::Response& response) { ready(response); });
    auto script = writeScript(folder, "ollama", idleScript(folder.path()));
    auto env = environment({script}, std::make_shared<LoopClock>());
    env.listenerTrust = [](std::uint16_t) { return OllamaListenerTrustResult::untrusted; };
    LocalRuntimeManager manager(env);
    try {
        manager.startIfNeeded();
        FAIL() << "expected the untrusted-engine error";
    } catch (const OllamaUntrustedEngineError& error) {
        // Compared with an error built for the same port, so the test pins the port in the message
        // without repeating the wording.
        EXPECT_EQ(error.message(), OllamaUntrustedEngineError(static_cast<std::uint16_t>(port)).message());
    }
    EXPECT_EQ(server.requests.load(), 0);
    EXPECT_FALSE(manager.isOwnedRuntime());
    EXPECT_FALSE(fs::exists(folder / "launches"));
    EXPECT_FALSE(fs::exists(folder / "store"));
}

TEST_F(LocalRuntimeManagerTest, PortTakenByAnotherUserWhileStartingStopsTheLaunchedEngine) {
    auto script = writeScript(folder, "ollama", idleScript(folder.path()));
    // The real pause lets the shell write its pid, which is what turns the trust answer below.
    // With no pause the wait could end first, with a different error.
    auto env = environment({script}, std::make_shared<LoopClock>(std::chrono::milliseconds(50)));
    // Another account's program appears on the port once the engine has started.
    env.listenerTrust = [this](std::uint16_t) {
        // The first check finds no listener and allows the launch. Once a pid is recorded, a check
        // made during the wait finds the foreign program.
        return launchedPids().empty() ? OllamaListenerTrustResult::noListener : OllamaListenerTrustResult::untrusted;
    };
    LocalRuntimeManager manager(env);
    EXPECT_THROW(manager.startIfNeeded(), OllamaUntrustedEngineError);
    EXPECT_FALSE(manager.isOwnedRuntime());
    // One pid also shows that the manager did not launch again after giving up.
    ASSERT_EQ(launchedPids().size(), 1u);
    EXPECT_TRUE(endsWithin(launchedPids()[0], std::chrono::seconds(10)));
}

TEST_F(LocalRuntimeManagerTest, LaunchRefusedBySystemPassesItsErrorOn) {
    // Executable, so it passes as a candidate, but its ELF header is broken and the system refuses
    // to run it. The literal is split because `E` is a hex digit and would otherwise be read as
    // part of the `\x7f` escape. The length is 1 + 14 = 15 bytes.
    auto script = writeScript(folder, "ollama",
                              std::string("\x7f"
                                          "ELF not really",
                                          15));
    LocalRuntimeManager manager(environment({script}, std::make_shared<LoopClock>()));
    // The launch error must come through as it is, not turned into a LocalRuntimeError.
    EXPECT_THROW(manager.startIfNeeded(), SubprocessError);
    EXPECT_FALSE(manager.isOwnedRuntime());
}

TEST_F(LocalRuntimeManagerTest, CancellingTheWaitTerminatesTheLaunchedEngine) {
    VersionServer server(port, [](int, httplib::Response& response) { notReady(response); });
    auto script = writeScript(folder, "ollama", idleScript(folder.path()));
    auto clock = std::make_shared<LoopClock>();
    // Parks the manager in its first pause, so the cancellation hits a known point of the wait.
    clock->blockUntilStopped = true;
    LocalRuntimeManager manager(environment({script}, clock));
    // Carries the exception from the task to the test's thread; it is read only after the join.
    std::exception_ptr failure;
    Task task([&] {
        try {
            manager.startIfNeeded();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    for (int i = 0; i < 2000 && !clock->sleeping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(clock->sleeping);
    // The engine is owned from its launch on, not only once it is ready; otherwise a cancelled
    // wait would have nothing to stop.
    EXPECT_TRUE(manager.isOwnedRuntime());
    // Without this the engine could be ended before its shell had written the pid, and the count
    // below would be zero.
    waitUntilLaunched();
    // Cancelling stops the token that sleepFor waits on. The sleep returns false, and the start
    // ends with CancellationError after the engine has been stopped.
    task.cancel();
    task.join();
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
    EXPECT_FALSE(manager.isOwnedRuntime());
    ASSERT_EQ(launchedPids().size(), 1u);
    EXPECT_TRUE(endsWithin(launchedPids()[0], std::chrono::seconds(10)));
}

TEST_F(LocalRuntimeManagerTest, OverlappingStartsLaunchOneEngine) {
    std::mutex mutex;
    std::condition_variable bothProbed;
    int firstProbes = 0;
    VersionServer server(port, [&](int number, httplib::Response& response) {
        // Both callers are then told that no engine runs, so both go on to launch one. Without the
        // hold, one call could finish before the other had begun. The time limit keeps a missing
        // second probe from hanging the test.
        if (number <= 2) {  // hold the two first probes until both have arrived
            std::unique_lock lock(mutex);
            ++firstProbes;
            bothProbed.notify_all();
            bothProbed.wait_for(lock, std::chrono::seconds(10), [&] { return firstProbes == 2; });
        }
        // Requests 3 to 6 fail as well, so the engine is not ready at once and the second caller
        // can meet a start still in progress.
        number <= 6 ? notReady(response) : ready(response);
    });
    auto script = writeScript(folder, "ollama", idleScript(folder.path()));
    LocalRuntimeManager manager(environment({script}, std::make_shared<LoopClock>(std::chrono::milliseconds(5))));
    bool first = false;
    bool second = false;
    std::thread a([&] { first = manager.startIfNeeded(); });
    std::thread b([&] { second = manager.startIfNeeded(); });
    a.join();
    b.join();
    // Both calls report a started engine, also the one that joined the other's launch.
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    waitUntilLaunched();
    EXPECT_EQ(launchedPids().size(), 1u);
    manager.stopOwnedRuntime();
}

}  // namespace
}  // namespace tessal

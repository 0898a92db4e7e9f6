/*
 * Runs real shell and Python helpers through the confined Office runner and judges them by exit
 * code, captured output and the files they leave behind. The fixture first asks whether the
 * sandbox can work here, then makes a scratch folder that the requests are bound to. Project files
 * sit outside that folder, so a test can show what a helper cannot reach. Cancellation is driven
 * from the test thread while the helper runs on a second one, and the process table is read to see
 * what is still alive.
 */
#include <dirent.h>

#include <fstream>
#include <thread>

#include "Development/Office/TessalOfficeProtectedProcess.h"
#include "Development/WorkspaceTestSupport.h"
#include "Platform/Task.h"

namespace tessal::test {
namespace {

// True while some process of this machine runs with `word` in its command line.
bool processRunsWith(const std::string& word) {
    // The shell that runs a script carries the whole script, and so the searched word, in its own
    // command line. Leaving out lines with "/bin/sh" means only the programs it started count:
    // "sleep 987.651" matches, the shell that launched it does not.
    bool found = false;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            // A process may end between the listing and the read: the stream then fails
            // (an iterator over its buffer would throw) and the line reads as empty.
            std::ifstream file(std::string("/proc/") + entry->d_name + "/cmdline", std::ios::binary);
            std::string line;
            // Arguments in cmdline are separated by NUL bytes, so reading up to a newline takes
            // them all in. The word has to lie within one argument to be found.
            std::getline(file, line, '\n');
            if (line.find(word) != std::string::npos && line.find("/bin/sh") == std::string::npos) found = true;
        }
        ::closedir(proc);
    }
    return found;
}

class OfficeProcess : public WorkspaceTest {
protected:
    // A machine that forbids namespaces skips the tests, while a missing bwrap fails them. In both
    // cases the test body does not run, so no test sees an unset scratch path.
    void SetUp() override {
        WorkspaceTest::SetUp();
        auto availability = Sandbox::availability();
        if (availability == Sandbox::Availability::cannotCreateNamespaces) {
            GTEST_SKIP() << "bubblewrap cannot create its namespaces on this machine";
        }
        ASSERT_EQ(availability, Sandbox::Availability::available) << "bubblewrap (bwrap) is not installed";
        scratch = temp.path() / "TessalOffice-scratch";
        std::filesystem::create_directory(scratch);
    }

    TessalOfficeProcessRequest shell(const std::string& script) const {
        return TessalOfficeProcessRequest("/bin/sh", {"-c", script}, scratch);
    }

    std::filesystem::path scratch;
};

TEST_F(OfficeProcess, RunsConfinedToTheScratchFolderWithItsLabel) {
    write("secret.txt", "project");
    // The secret and the write target both lie in the project, outside scratch. A failing cat
    // prints "hidden" and a failing redirection prints "refused"; had either worked, its word
    // would be absent. The inner parentheses let 2>/dev/null swallow the shell's own complaint
    // about the redirection. Exit code 3 shows that the script's status is passed through.
    auto result = TessalOfficeProtectedProcess::run(
        shell("echo made > made.txt; cat " + (project / "secret.txt").string() +
              " 2>/dev/null || echo hidden; "
              "(echo out > " +
              (project / "written.txt").string() + ") 2>/dev/null || echo refused; exit 3"));
    EXPECT_EQ(result.command, "Local Office processing");
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, "hidden\nrefused\n");
    EXPECT_EQ(readFile(scratch / "made.txt"), "made\n");
    EXPECT_FALSE(exists("written.txt"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "process" / "result.json"));

    // Of the 70000 characters produced, 65536 are kept and 4464 dropped, with the flag telling the
    // caller so.
    auto chatter = TessalOfficeProtectedProcess::run(shell("head -c 70000 /dev/zero | tr '\\0' x"));
    EXPECT_TRUE(chatter.truncated);
    EXPECT_EQ(chatter.output.size(), 65536u);
}

TEST_F(OfficeProcess, AnInterpreterInstalledUnderTheStorageRootIsVisible) {
    auto runtime = storageRoot / "OfficeRuntime";
    std::filesystem::create_directories(runtime / "bin");
    std::filesystem::create_symlink("/usr/bin/python3", runtime / "bin" / "python3");
    writeFile(runtime / "marker.txt", "installation");
    // The marker lies beside bin, not in it, so reading it proves the whole installation folder is
    // visible. The marker has no newline; print adds the one expected below.
    auto result = TessalOfficeProtectedProcess::run(TessalOfficeProcessRequest(
        runtime / "bin" / "python3", {"-I", "-c", "print(open('" + (runtime / "marker.txt").string() + "').read())"},
        scratch));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "installation\n");
}

TEST_F(OfficeProcess, InterpreterFoldersAreTheInstallationsOutsideTheSystemFolders) {
    auto venv = temp.path() / "venv";
    std::filesystem::create_directories(venv / "bin");
    std::filesystem::create_symlink("/usr/bin/python3", venv / "bin" / "python3");
    auto local = temp.path() / "tools";
    std::filesystem::create_directories(local / "python3.12" / "bin");
    writeFile(local / "python3.12" / "bin" / "python3.12", "");
    std::filesystem::create_symlink(local / "python3.12" / "bin" / "python3.12", venv / "bin" / "python");
    struct Case {
        std::filesystem::path executable;
        std::vector<std::filesystem::path> folders;
    };
    // Order matters, as whole vectors are compared. The system Python adds no folder, a venv
    // linking to it adds just the venv, and a venv linking to another installation adds the venv
    // first and then that installation. The python3.12 file is empty because nothing is run here.
    std::vector<Case> cases = {
        {"/usr/bin/python3", {}},
        {venv / "bin" / "python3", {venv}},
        {venv / "bin" / "python", {venv, local / "python3.12"}},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(TessalOfficeProtectedProcess::interpreterFolders(item.executable), item.folders) << item.executable;
    }
}

TEST_F(OfficeProcess, CancellingKillsTheHelperAndWhatItStarted) {
    std::stop_source source;
    std::optional<std::string> outcome;
    std::thread run([&] {
        task::withStopToken(source.get_token(), [&] {
            try {
                TessalOfficeProtectedProcess::run(shell("sleep 987.651 & sleep 987.652; echo finished"));
                outcome = "finished";
            } catch (const CancellationError&) {
                outcome = "cancelled";
            }
        });
    });
    // Stopping before both sleeps exist would only test a start that never happened, so wait for
    // the background and the foreground one.
    while (!(processRunsWith("987.651") && processRunsWith("987.652"))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    source.request_stop();
    // The join makes it sound to read outcome without a lock. The checks that follow do not wait,
    // so both sleeps must be gone by the time run has thrown.
    run.join();
    EXPECT_EQ(outcome, "cancelled");
    EXPECT_FALSE(processRunsWith("987.651"));
    EXPECT_FALSE(processRunsWith("987.652"));
}

TEST_F(OfficeProcess, NothingStartsWhenCancelledOrUnconfined) {
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(
        task::withStopToken(cancelled.get_token(), [&] { TessalOfficeProtectedProcess::run(shell("touch started")); }),
        CancellationError);
    // The second argument replaces the real availability check, so both failures can be tested on
    // a machine where the sandbox works.
    for (auto missing : {Sandbox::Availability::notInstalled, Sandbox::Availability::cannotCreateNamespaces}) {
        EXPECT_EQ(developmentErrorOf([&] {
                      TessalOfficeProtectedProcess::run(shell("touch started"), [missing] { return missing; });
                  }),
                  "Linux execution protection is unavailable. Office processing did not start.");
    }
    // Covers all three attempts above: neither the script's file nor the runner's own process
    // folder was created.
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

}  // namespace
}  // namespace tessal::test

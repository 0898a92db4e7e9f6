/*
 * Runs a private desktop for tests: an X server, a session bus and a window manager, with their
 * files in a temporary folder. The shared DesktopPeers object starts them in that order, because
 * the bus gets the display number and the window manager needs both. The server and the bus
 * announce their display and address through a pipe, and the values go into environment() and this
 * process's own variables. Startup problems are left as text in `missing` or `unavailable`, so
 * callers look at both before they start a program on the desktop.
 */
#include "TessalAutomation/DesktopDisplay/DesktopPeers.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "TessalAutomation/DesktopDisplay/X11Display.h"

namespace tessal::test {

namespace fs = std::filesystem;

namespace {

constexpr auto peerStartLimit = std::chrono::seconds(30);

// One line that a peer writes to the descriptor it was given as 3.
std::string readAnnouncement(int descriptor) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + peerStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits in short steps so that the deadline is checked again even if the peer stays
        // silent.
        if (!waitReadable(descriptor, std::chrono::milliseconds(200))) {
            continue;
        }
        char buffer[256];
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        // End of the stream means that the peer closed its end, usually by exiting. An unfinished
        // line is dropped and the caller gets an empty string, the same as after a timeout.
        if (count <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(count));
        if (auto end = line.find('\n'); end != std::string::npos) {
            return line.substr(0, end);
        }
    }
    return {};
}

// Starts `options` with a pipe as its descriptor 3 and returns what it announces there.
std::string startAnnouncing(SubprocessOptions options, std::unique_ptr<Subprocess>& process) {
    int pipeEnds[2];
    // Close-on-exec keeps these ends out of other children, which could otherwise hold the pipe
    // open after the peer has ended.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return {};
    }
    FileDescriptor reader(pipeEnds[0]);
    FileDescriptor writer(pipeEnds[1]);
    options.extraDescriptors = {writer.get()};
    options.standardOutput = SubprocessOptions::Stream::null;
    options.standardError = SubprocessOptions::Stream::null;
    process = Subprocess::spawn(options);
    // The parent's copy of the write end has to go before reading: while it is open, a peer that
    // dies never produces an end of stream and the read would wait out the full limit.
    writer.reset();
    return readAnnouncement(reader.get());
}

// Whether `process` has ended, or ends within a few seconds.
bool endsSoon(Subprocess& process) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!process.hasExited()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

fs::path testExecutableFolder() {
    std::error_code error;
    // The error_code form doesn't throw; a failed read gives an empty path.
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

void writeEntry(const fs::path& file, const std::string& name, const std::string& exec) {
    std::ofstream out(file);
    out << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec << "\n";
}

}  // namespace

DesktopPeers& DesktopPeers::shared() {
    // Built on the first call and kept until the process exits, so the tests in one executable
    // share a single desktop.
    static DesktopPeers peers;
    return peers;
}

DesktopPeers::DesktopPeers() {
    fixtureExecutable = testExecutableFolder() / "tessal-accessibility-fixture";
    const std::vector<std::pair<std::string, std::string>> required{
        {"/usr/bin/Xvfb", "xvfb"},
        {"/usr/bin/dbus-daemon", "dbus"},
        {"/usr/bin/openbox", "openbox"},
        {"/usr/libexec/at-spi-bus-launcher", "at-spi2-core"},
        {"/usr/libexec/at-spi2-registryd", "at-spi2-core"},
    };
    // Checked before anything is started, so a machine without a package gets the name of what to
    // install. In that case root_ stays empty and there is nothing to clean up.
    for (const auto& [path, package] : required) {
        if (::access(path.c_str(), X_OK) != 0) {
            missing = path + " is missing: install the package " + package + " (scripts/install-deps).";
            return;
        }
    }
    if (::access(fixtureExecutable.c_str(), X_OK) != 0) {
        missing = fixtureExecutable.string() + " was not built (it needs qt6-base-dev).";
        return;
    }
    // The exception stops here, so the object counts as constructed and its destructor still
    // releases whatever had been started.
    try {
        start();
    } catch (const std::exception& error) {
        unavailable = std::string("a peer could not start: ") + error.what();
    }
}

DesktopPeers::~DesktopPeers() {
    // Reverse of the start order: the window manager is a client of the server. The folder goes
    // last because the programs have their home and runtime folders in it.
    windowManager_.reset();
    bus_.reset();
    server_.reset();
    if (!root_.empty()) {
        std::error_code error;
        // With an error_code a failed removal can't throw out of the destructor.
        fs::remove_all(root_, error);
    }
}

// Built from the members as they are at the time of the call, so it is complete only after start()
// has set the display and the bus address.
std::vector<std::string> DesktopPeers::environment() const {
    return {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + (root_ / "home").string(),
        "XDG_DATA_HOME=" + dataHome.string(),
        "XDG_CONFIG_HOME=" + (root_ / "config").string(),
        "XDG_CACHE_HOME=" + (root_ / "cache").string(),
        "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
        "DISPLAY=" + display_,
        "DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
        // Nothing reaches the user's settings.
        "GSETTINGS_BACKEND=memory",
        "LANG=C.UTF-8",
    };
}

void DesktopPeers::start() {
    std::string pattern = (fs::temp_directory_path() / "tessal-desktop-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards. root_
    // is set only on success, which keeps the destructor from removing anything else.
    if (::mkdtemp(pattern.data()) == nullptr) {
        unavailable = "no temporary folder";
        return;
    }
    root_ = pattern;
    dataHome = root_ / "data";
    for (const char* folder : {"home", "config", "cache", "run", "data/applications"}) {
        fs::create_directories(root_ / folder);
    }
    // The XDG rules want the runtime folder to be open to its owner alone, whatever the umask
    // left.
    fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    writeEntry(dataHome / "applications" / (fixtureEntry + ".desktop"), "Tessal Fixture",
               fixtureExecutable.string() + " --title Fixture");
    // A known application's ID in the temporary data folder, so that launching it
    // starts the fixture.
    writeEntry(dataHome / "applications" / "org.gnome.TextEditor.desktop", "Launched Fixture",
               fixtureExecutable.string() + " --title Launched");

    SubprocessOptions server;
    server.executable = "/usr/bin/Xvfb";
    // With -displayfd the server picks a free display itself and writes its number to descriptor
    // 3. -noreset keeps it from resetting when its last client disconnects.
    server.arguments = {"-displayfd", "3", "-screen", "0", "2560x1600x24", "-nolisten", "tcp", "-noreset"};
    // Servers that start at the same moment may pick the same free display, and the one
    // that loses ends without a word: it is started again. One that neither announces nor
    // ends makes the desktop unavailable.
    std::string number;
    for (int attempt = 0; attempt < 3 && number.empty(); ++attempt) {
        number = startAnnouncing(server, server_);
        // A server that stays silent but keeps running costs the announcement limit plus five
        // seconds and is not retried. One that ended is replaced, up to three starts in all.
        if (!number.empty() || !endsSoon(*server_)) break;
    }
    if (number.empty()) {
        unavailable = "Xvfb did not start a display";
        return;
    }
    // An announced 99 becomes the display name ":99".
    display_ = ":" + number;

    SubprocessOptions bus;
    bus.executable = "/usr/bin/dbus-daemon";
    // --nofork keeps the daemon as the direct child, so the handle in bus_ refers to the bus
    // itself.
    bus.arguments = {"--session", "--nofork", "--nopidfile", "--print-address=3"};
    // The bus has no address yet, so its own environment carries an empty one; the announced
    // address replaces it below.
    busAddress_ = "";
    bus.environment = environment();
    busAddress_ = startAnnouncing(bus, bus_);
    if (busAddress_.empty()) {
        unavailable = "dbus-daemon did not start a session bus";
        return;
    }

    // This process uses the private desktop from now on.
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // What it starts through the desktop (a launched entry) gets the temporary home too.
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");

    if (!startWindowManager()) unavailable = "openbox did not manage the display";
}

// Also serves as a restart: the handle of an ended window manager is replaced. Returns true once a
// fresh display connection sees a window manager, and false if openbox ends or the limit passes
// first.
bool DesktopPeers::startWindowManager() {
    SubprocessOptions manager;
    manager.executable = "/usr/bin/openbox";
    manager.arguments = {"--sm-disable"};
    manager.environment = environment();
    manager.standardOutput = SubprocessOptions::Stream::null;
    // What it says reaches the test's output, which is shown when a test fails.
    manager.standardError = SubprocessOptions::Stream::inherit;
    windowManager_ = Subprocess::spawn(manager);
    auto deadline = std::chrono::steady_clock::now() + peerStartLimit;
    for (;;) {
        auto display = X11Display::open();
        // Tested before the exit and the deadline, so a manager that became ready during the last
        // pause still counts.
        if (display && display->hasWindowManager()) return true;
        if (windowManager_->hasExited() || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Gives text for a failed test's message, such as "the program ended with 1; openbox runs and
// manages the display".
std::string DesktopPeers::describe(Subprocess& program) {
    auto state = [](Subprocess& process) {
        // wait() is reached only after the process has ended, so describing a running program
        // doesn't block.
        return process.hasExited() ? "ended with " + std::to_string(Subprocess::exitCode(process.wait())) : "runs";
    };
    auto display = X11Display::open();
    return "the program " + state(program) + "; openbox " +
           (windowManager_ ? state(*windowManager_) : "never started") +
           (display && display->hasWindowManager() ? " and manages the display" : " and does not manage the display");
}

// Needs a desktop that started: windowManager_ is used without a null check. The caller owns the
// returned process.
std::unique_ptr<Subprocess> DesktopPeers::startFixture(const std::vector<std::string>& arguments) {
    // A window manager that ended under an earlier test would leave this window unmanaged:
    // never listed, never active.
    if (windowManager_->hasExited()) startWindowManager();
    SubprocessOptions options;
    options.executable = fixtureExecutable.string();
    options.arguments = arguments;
    auto environment = this->environment();
    // Puts Qt on the X server even where another platform would be its default, and has it expose
    // its accessibility tree without waiting for assistive technology to be announced.
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    // GIO sets this variable for programs that it launches from an entry, so a fixture started
    // directly looks as if it came from its own desktop file.
    environment.push_back("GIO_LAUNCHED_DESKTOP_FILE=" +
                          (dataHome / "applications" / (fixtureEntry + ".desktop")).string());
    options.environment = environment;
    options.standardOutput = SubprocessOptions::Stream::null;
    // What Qt says of a start that fails reaches the test's output.
    options.standardError = SubprocessOptions::Stream::inherit;
    return Subprocess::spawn(options);
}

// For programs other than the fixture. The same precondition holds as in startFixture(), but both
// output streams are discarded, so describe() is the way to learn how a program ended.
std::unique_ptr<Subprocess> DesktopPeers::startProgram(const std::string& executable,
                                                       const std::vector<std::string>& arguments) {
    if (windowManager_->hasExited()) startWindowManager();
    SubprocessOptions options;
    options.executable = executable;
    options.arguments = arguments;
    auto environment = this->environment();
    // Keeps GTK programs on the private X server, even if a Wayland session is around.
    environment.push_back("GDK_BACKEND=x11");
    options.environment = environment;
    options.standardOutput = SubprocessOptions::Stream::null;
    options.standardError = SubprocessOptions::Stream::null;
    return Subprocess::spawn(options);
}

}  // namespace tessal::test

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <regex>
#include <thread>

#include "Platform/Error.h"
#include "Platform/ImageCodec.h"
#include "Platform/Task.h"
#include "TessalAutomation/Desktop/DesktopApplicationIdentity.h"
#include "TessalAutomation/Desktop/MacControlError.h"
#include "TessalAutomation/Desktop/TessalMacPreviewError.h"
#include "TessalAutomation/DesktopDisplay/DesktopPeers.h"
#include "TessalAutomation/DesktopDisplay/InputEvents.h"
#include "TessalAutomation/DesktopDisplay/MacController.h"
#include "TessalAutomation/DesktopDisplay/X11Display.h"

namespace tessal {
namespace {

using test::DesktopPeers;
using ControlKind = MacControlError::Kind;

// A missing package fails the test; an installed peer that cannot run here skips it.
#define REQUIRE_PRIVATE_DESKTOP()                                                    \
    do {                                                                             \
        auto& peers = DesktopPeers::shared();                                        \
        if (!peers.missing.empty()) {                                                \
            FAIL() << peers.missing;                                                 \
        }                                                                            \
        if (!peers.unavailable.empty()) {                                            \
            GTEST_SKIP() << "The private desktop cannot run: " << peers.unavailable; \
        }                                                                            \
    } while (false)

// Waits, bounded, until `condition` holds; the peers answer asynchronously.
bool eventuallyOnDesktop(const std::function<bool()>& condition,
                         std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

std::optional<DesktopApplication> listedProcess(MacController& controller, int pid) {
    for (const auto& application : controller.applications()) {
        if (application.processIdentifier == pid) {
            return application;
        }
    }
    return std::nullopt;
}

// Whether the window manager lists a window of `pid`, whatever the controller says.
bool managesWindowOf(int pid) {
    auto display = X11Display::open();
    if (!display) return false;
    for (const auto& window : display->clientList())
        if (window.processIdentifier == pid) return true;
    return false;
}

// Whether the controller can inspect `application` now: a program is listed by its window,
// which may reach the accessibility bus a moment later.
bool inspectable(MacController& controller, const DesktopApplication& application) {
    try {
        controller.inspect(application);
        return true;
    } catch (const MacControlError& error) {
        if (error.kind() != ControlKind::inspectionFailed) throw;
        return false;
    }
}

// Starts the fixture and waits until the controller lists it, its window is active and it
// can be inspected.
DesktopApplication startListedFixture(MacController& controller, std::unique_ptr<Subprocess>& process,
                                      const std::vector<std::string>& arguments = {}) {
    process = DesktopPeers::shared().startFixture(arguments);
    int pid = process->pid();
    std::optional<DesktopApplication> listed;
    auto isListed = [&] { return (listed = listedProcess(controller, pid)).has_value(); };
    // On a busy machine a fixture now and then shows no window at all; one whose window the
    // window manager does not have either is the peer's fault, and is started again. A
    // window that is managed but not listed is the controller's, and fails below.
    if (!eventuallyOnDesktop(isListed, std::chrono::seconds(20)) && !managesWindowOf(pid)) {
        std::cerr << "The fixture showed no window in 20 s (" << DesktopPeers::shared().describe(*process)
                  << "); it is started again.\n";
        process = DesktopPeers::shared().startFixture(arguments);
        pid = process->pid();
    }
    EXPECT_TRUE(eventuallyOnDesktop(isListed)) << "the fixture never appeared on the accessibility bus with a window: "
                                               << DesktopPeers::shared().describe(*process);
    EXPECT_TRUE(eventuallyOnDesktop([&] {
        auto display = X11Display::open();
        auto window = display ? display->activeWindow() : std::nullopt;
        return window && display->windowProcess(*window) == pid;
    })) << "the fixture's window never became active: "
        << DesktopPeers::shared().describe(*process);
    if (listed)
        EXPECT_TRUE(eventuallyOnDesktop([&] { return inspectable(controller, *listed); }))
            << "the fixture's window never reached the accessibility bus";
    return listed.value_or(DesktopApplication{});
}

// The number the snapshot gives the element whose line matches `line` (after the number),
// if it lists one.
std::optional<std::int64_t> listedNumberOf(const AutomationSnapshot& snapshot, const std::string& line) {
    std::smatch match;
    std::regex pattern("\\[(\\d+)\\] " + line);
    if (!std::regex_search(snapshot.text, match, pattern)) return std::nullopt;
    return std::stoll(match[1]);
}

// The same, a failure when the snapshot lists none.
std::int64_t numberOf(const AutomationSnapshot& snapshot, const std::string& line) {
    const auto number = listedNumberOf(snapshot, line);
    if (!number) ADD_FAILURE() << "no element " << line << " in:\n" << snapshot.text;
    return number.value_or(0);
}

MacControlError::Kind controlFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const MacControlError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "the action succeeded";
    return ControlKind::actionFailed;
}

// The sockets GLib's default context watches: what an application's main loop (Qt's,
// over GLib) would read and dispatch.
int socketsOnTheDefaultContext() {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) {
        return -1;
    }
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> descriptors(256);
    gint timeout = 0;
    int count =
        g_main_context_query(context, G_MAXINT, &timeout, descriptors.data(), static_cast<gint>(descriptors.size()));
    g_main_context_check(context, G_MAXINT, descriptors.data(), std::min<int>(count, descriptors.size()));
    g_main_context_release(context);
    int sockets = 0;
    for (int index = 0; index < std::min<int>(count, descriptors.size()); ++index) {
        struct stat status {};
        if (::fstat(descriptors[index].fd, &status) == 0 && S_ISSOCK(status.st_mode)) {
            ++sockets;
        }
    }
    return sockets;
}

// Starts an installed GTK program and waits until the controller lists it and can inspect it.
DesktopApplication startListedProgram(MacController& controller, std::unique_ptr<Subprocess>& process,
                                      const std::string& executable, const std::vector<std::string>& arguments) {
    process = DesktopPeers::shared().startProgram(executable, arguments);
    int pid = process->pid();
    std::optional<DesktopApplication> listed;
    EXPECT_TRUE(eventuallyOnDesktop([&] { return (listed = listedProcess(controller, pid)).has_value(); }))
        << executable
        << " never appeared on the accessibility bus with a window: " << DesktopPeers::shared().describe(*process);
    if (listed)
        EXPECT_TRUE(eventuallyOnDesktop([&] { return inspectable(controller, *listed); }))
            << executable << "'s window never reached the accessibility bus";
    return listed.value_or(DesktopApplication{});
}

#define REQUIRE_PROGRAM(path, package)                                                                \
    do {                                                                                              \
        if (::access(path, X_OK) != 0) {                                                              \
            FAIL() << path << " is missing: install the package " package " (scripts/install-deps)."; \
        }                                                                                             \
    } while (false)

// libatspi's bus and each application's own connection are read on the controller's
// thread alone: none of them is left on the default context, where the main thread's
// loop would dispatch it and block in a call while the controller holds the connection.
TEST(DesktopControllerPeerTest, NoAccessibilityConnectionIsDispatchedByTheDefaultContext) {
    REQUIRE_PRIVATE_DESKTOP();
    REQUIRE_PROGRAM("/usr/bin/gedit", "gedit");
    MacController controller;
    controller.requestAccessibility();
    std::unique_ptr<Subprocess> gedit;
    auto application = startListedProgram(controller, gedit, "/usr/bin/gedit", {"--new-window"});
    ASSERT_GT(application.processIdentifier, 0);
    for (int round = 0; round < 20; ++round) {
        controller.applications();
        controller.inspect(application);
    }
    EXPECT_EQ(socketsOnTheDefaultContext(), 0);
}

// GTK 4 says neither showing nor enabled: its calculator's keys are listed, none disabled,
// and "add 2 and 3" can be done with them. gedit's document area, a dozen containers
// down and nameless, is listed and takes text.
TEST(DesktopControllerPeerTest, GtkFourKeysAndGeditsDocumentAreaAreListedAndWork) {
    REQUIRE_PRIVATE_DESKTOP();
    REQUIRE_PROGRAM("/usr/bin/gnome-calculator", "gnome-calculator");
    REQUIRE_PROGRAM("/usr/bin/gedit", "gedit");
    MacController controller;
    controller.requestAccessibility();
    std::unique_ptr<Subprocess> calculator;
    auto application = startListedProgram(controller, calculator, "/usr/bin/gnome-calculator", {});
    ASSERT_GT(application.processIdentifier, 0);
    AutomationSnapshot snapshot;
    ASSERT_TRUE(eventuallyOnDesktop([&] {
        snapshot = controller.inspect(application);
        return snapshot.text.find("Button \u00B7 + + \u00B7 Add [+] {click}") != std::string::npos;
    })) << snapshot.text;
    EXPECT_EQ(snapshot.text.find("[disabled]"), std::string::npos) << snapshot.text;
    // After a click the calculator rebuilds part of its tree, and an inspection taken
    // meanwhile may stop at its size limit before the next key or hold a key that is
    // already gone: the key is clicked from the first inspection that lists it and still
    // has it. On a loaded machine an inspection's time runs out before the last keys, so
    // each key has a minute to be listed whole.
    for (const char* key : {"2 2 \\{click\\}", "\\+ \\+ \u00B7 Add", "3 3 \\{click\\}", "= = \u00B7 Calculate"}) {
        EXPECT_TRUE(eventuallyOnDesktop(
            [&] {
                snapshot = controller.inspect(application);
                const auto number = listedNumberOf(snapshot, std::string("Button \u00B7 ") + key);
                if (!number) {
                    return false;
                }
                try {
                    controller.click(*number, snapshot.id);
                    return true;
                } catch (const MacControlError& error) {
                    if (error.kind() != ControlKind::elementUnavailable) {
                        throw;
                    }
                    return false;
                }
            },
            std::chrono::seconds(60)))
            << "the key " << key << " was never listed and clicked:\n"
            << snapshot.text;
    }
    EXPECT_TRUE(
        eventuallyOnDesktop([&] { return controller.inspect(application).text.find("= 5") != std::string::npos; },
                            std::chrono::seconds(60)))
        << controller.inspect(application).text;
    calculator.reset();

    std::unique_ptr<Subprocess> gedit;
    auto editor = startListedProgram(controller, gedit, "/usr/bin/gedit", {"--new-window"});
    ASSERT_GT(editor.processIdentifier, 0);
    snapshot = controller.inspect(editor);
    controller.typeText("hello", numberOf(snapshot, "TextArea \u00B7 Text area \\{set text\\}"), snapshot.id);
    EXPECT_NE(controller.inspect(editor).text.find("TextArea \u00B7 Text area = hello"), std::string::npos)
        << controller.inspect(editor).text;
}

// Each application is listed once, by its entry, also when its only window is a dialog;
// this process is never listed, inspected or driven.
TEST(DesktopControllerPeerTest, ApplicationsAreListedOnceAndThisProcessNever) {
    REQUIRE_PRIVATE_DESKTOP();
    REQUIRE_PROGRAM("/usr/bin/gedit", "gedit");
    REQUIRE_PROGRAM("/usr/bin/zenity", "zenity");
    MacController controller;
    controller.requestAccessibility();
    std::unique_ptr<Subprocess> gedit;
    auto editor = startListedProgram(controller, gedit, "/usr/bin/gedit", {"--new-window"});
    EXPECT_EQ(editor.id, "org.gnome.gedit");
    std::unique_ptr<Subprocess> zenity;
    auto dialog = startListedProgram(controller, zenity, "/usr/bin/zenity", {"--entry", "--text", "Name"});
    EXPECT_GT(dialog.processIdentifier, 0);
    auto available = controller.availableApplications();
    EXPECT_EQ(std::count_if(available.begin(), available.end(),
                            [](const auto& application) { return application.id == "org.gnome.gedit"; }),
              1);
    DesktopApplication self{DesktopApplicationIdentity::processID(::getpid()), "Tessal", std::nullopt, ::getpid()};
    for (const auto& application : controller.applications()) {
        EXPECT_NE(application.processIdentifier, ::getpid());
    }
    EXPECT_EQ(controlFailure([&] { controller.inspect(self); }), ControlKind::ownApplication);
    EXPECT_EQ(controlFailure([&] { controller.pressKey("return", self); }), ControlKind::ownApplication);
}

TEST(DesktopControllerPeerTest, PermissionsFollowTheAccessibilityBus) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    controller.requestAccessibility();
    EXPECT_EQ(controller.permissions(), (MacPermissionState{true, true}));
    EXPECT_TRUE(controller.requestScreenCapture());
}

TEST(DesktopControllerPeerTest, ListsTheFixtureByItsEntryAndInspectsIt) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    controller.requestAccessibility();
    std::unique_ptr<Subprocess> fixture;
    auto application = startListedFixture(controller, fixture);
    EXPECT_EQ(application.id, "org.tessal.AccessibilityFixture");
    EXPECT_EQ(application.bundleIdentifier, std::optional<std::string>("org.tessal.AccessibilityFixture"));
    EXPECT_EQ(application.name, "Tessal Fixture");

    // A known application installed in the data folder is available but not running.
    auto available = controller.availableApplications();
    auto installed =
        std::find_if(available.begin(), available.end(), [](const auto& a) { return a.id == "org.gnome.TextEditor"; });
    ASSERT_NE(installed, available.end());
    EXPECT_EQ(installed->processIdentifier, 0);
    EXPECT_EQ(installed->name, "Launched Fixture");
    EXPECT_TRUE(controller.browsers().empty());

    auto snapshot = controller.inspect(application);
    EXPECT_TRUE(snapshot.text.starts_with("Application: Tessal Fixture\nApp ID: org.tessal.AccessibilityFixture\n"))
        << snapshot.text;
    EXPECT_NE(snapshot.text.find("\nApplication menu bar:\n"), std::string::npos) << snapshot.text;
    EXPECT_NE(snapshot.text.find("\nWindow 1:\n"), std::string::npos) << snapshot.text;
    // The menu bar is walked first, so its item takes the first number.
    EXPECT_EQ(numberOf(snapshot, "MenuBarItem \u00B7 File \\{click\\}"), 1);
    EXPECT_GT(numberOf(snapshot, "Button \u00B7 Add \\{click\\}"), 1);
    EXPECT_GT(numberOf(snapshot, "TextField \u00B7 Name = old \\{(click, )?set text\\}"), 1);
    EXPECT_NE(snapshot.text.find("Secure text field [contents omitted; actions unavailable]"), std::string::npos)
        << snapshot.text;
}

TEST(DesktopControllerPeerTest, ClickTypeAndKeysReachTheFixture) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    controller.requestAccessibility();
    std::unique_ptr<Subprocess> fixture;
    auto application = startListedFixture(controller, fixture);

    auto snapshot = controller.inspect(application);
    controller.click(numberOf(snapshot, "Button \u00B7 Add \\{click\\}"), snapshot.id);
    EXPECT_TRUE(eventuallyOnDesktop([&] {
        return controller.inspect(application).text.find("StaticText \u00B7 Count: 1") != std::string::npos;
    })) << controller.inspect(application).text;

    snapshot = controller.inspect(application);
    controller.typeText("hello", numberOf(snapshot, "TextField \u00B7 Name = old \\{(click, )?set text\\}"),
                        snapshot.id);
    EXPECT_NE(controller.inspect(application).text.find("TextField \u00B7 Name = hello"), std::string::npos);

    // Our own XTest Return reaches the focused field, which reports it.
    controller.pressKey("Return", application);
    EXPECT_TRUE(eventuallyOnDesktop([&] {
        return controller.inspect(application).text.find("Submitted: hello") != std::string::npos;
    })) << controller.inspect(application).text;

    // Tab moves the focus into the password field, where no key is sent.
    controller.pressKey("tab", application);
    EXPECT_TRUE(eventuallyOnDesktop([&] {
        try {
            controller.pressKey("escape", application);
            return false;
        } catch (const MacControlError& error) {
            return error.kind() == ControlKind::secureField;
        }
    }));
    EXPECT_EQ(controlFailure([&] { controller.pressKey("return", application); }), ControlKind::secureField);
    EXPECT_EQ(controller.inspect(application).text.find("Submitted: secret"), std::string::npos);
}

TEST(DesktopControllerPeerTest, AnElementOfAWindowThatLostTheFocusIsUnavailable) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    controller.requestAccessibility();
    std::unique_ptr<Subprocess> fixture;
    auto application = startListedFixture(controller, fixture);

    auto opening = controller.inspect(application);
    auto described = controller.inspect(application);
    std::int64_t add = numberOf(described, "Button \u00B7 Add \\{click\\}");
    auto info = controller.elementInfo(add, described.id);
    EXPECT_EQ(info.role, "AXButton");
    EXPECT_EQ(info.title, "Add");
    EXPECT_EQ(info.applicationID, "org.tessal.AccessibilityFixture");
    EXPECT_EQ(info.actions, std::vector<std::string>{"click"});
    auto frame = controller.elementFrame(add, described.id);
    ASSERT_TRUE(frame.has_value());
    EXPECT_GT(frame->width, 0);

    controller.click(numberOf(opening, "Button \u00B7 Open Window \\{click\\}"), opening.id);
    EXPECT_TRUE(eventuallyOnDesktop([&] {
        try {
            controller.elementInfo(add, described.id);
            return false;
        } catch (const MacControlError& error) {
            return error.kind() == ControlKind::elementUnavailable;
        }
    }));
}

TEST(DesktopControllerPeerTest, PreviewIsTheWindowsPixelsScaledDown) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    controller.requestAccessibility();
    std::unique_ptr<Subprocess> fixture;
    auto application = startListedFixture(controller, fixture, {"--size", "1920x1080"});

    std::optional<TessalMacControlPreview> preview;
    // The window manager may still be placing the window at its requested size.
    EXPECT_TRUE(eventuallyOnDesktop([&] {
        preview = controller.capturePreview(application);
        return preview->screenFrame.width == 1920 && preview->screenFrame.height == 1080;
    }));
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->applicationID, "org.tessal.AccessibilityFixture");
    auto image = ImageCodec::decode(preview->imageData);
    EXPECT_EQ(image.width, 960);
    EXPECT_EQ(image.height, 540);
    // The fixture's background colour, away from its widgets.
    std::size_t corner = (static_cast<std::size_t>(530) * image.width + 950) * 3;
    ASSERT_LT(corner + 2, image.rgb.size());
    EXPECT_NEAR(image.rgb[corner], 30, 2);
    EXPECT_NEAR(image.rgb[corner + 1], 144, 2);
    EXPECT_NEAR(image.rgb[corner + 2], 200, 2);

    // A window that changed gives a new picture, not the last one's.
    auto snapshot = controller.inspect(application);
    controller.typeText("a longer name than before",
                        numberOf(snapshot, "TextField \u00B7 Name = old \\{(click, )?set text\\}"), snapshot.id);
    EXPECT_TRUE(
        eventuallyOnDesktop([&] { return controller.capturePreview(application).imageData != preview->imageData; }));

    DesktopApplication notRunning = application;
    notRunning.processIdentifier = 0;
    try {
        controller.capturePreview(notRunning);
        ADD_FAILURE() << "a preview of an application that does not run";
    } catch (const TessalMacPreviewError& error) {
        EXPECT_EQ(error.kind(), TessalMacPreviewError::Kind::applicationUnavailable);
    }
}

TEST(DesktopControllerPeerTest, LaunchStartsAnInstalledEntryAndWaitsForIt) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    controller.requestAccessibility();
    auto launched = controller.launch("org.gnome.TextEditor");
    EXPECT_EQ(launched.id, "org.gnome.TextEditor");
    EXPECT_EQ(launched.name, "Launched Fixture");
    ASSERT_GT(launched.processIdentifier, 0);
    EXPECT_EQ(controlFailure([&] { controller.launch("org.example.NotInstalled"); }),
              ControlKind::applicationUnavailable);
    // GIO started it outside our process groups.
    ::kill(launched.processIdentifier, SIGKILL);
    EXPECT_TRUE(eventuallyOnDesktop([&] { return !listedProcess(controller, launched.processIdentifier); }));
    EXPECT_EQ(controlFailure([&] { controller.activate(launched); }), ControlKind::applicationUnavailable);
}

TEST(DesktopControllerPeerTest, AnOpenedMenuIsWalkedAndItsItemsNumbered) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    controller.requestAccessibility();
    std::unique_ptr<Subprocess> fixture;
    auto application = startListedFixture(controller, fixture);
    auto closed = controller.inspect(application);
    EXPECT_EQ(closed.text.find("Reset"), std::string::npos) << closed.text;
    controller.click(numberOf(closed, "MenuBarItem \u00B7 File \\{click\\}"), closed.id);
    std::string text;
    EXPECT_TRUE(eventuallyOnDesktop([&] {
        text = controller.inspect(application).text;
        return text.find("MenuItem \u00B7 Reset") != std::string::npos;
    })) << text;

    // Numbered while its menu was open, an item is no longer there to act on once the
    // user closed the menu (Escape typed on the display, not through the controller).
    auto open = controller.inspect(application);
    std::int64_t reset = numberOf(open, "MenuItem \u00B7 Reset \\{click\\}");
    EXPECT_EQ(controller.elementInfo(reset, open.id).title, "Reset");
    auto display = X11Display::open();
    ASSERT_TRUE(display && InputEvents::sendKey(*display, KeyStroke{"Escape", {}}));
    EXPECT_TRUE(eventuallyOnDesktop([&] {
        try {
            controller.elementInfo(reset, open.id);
            return false;
        } catch (const MacControlError& error) {
            return error.kind() == ControlKind::elementUnavailable;
        }
    }));
}

TEST(DesktopControllerPeerTest, ActivationBringsAnApplicationBackToTheFront) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    controller.requestAccessibility();
    std::unique_ptr<Subprocess> first;
    std::unique_ptr<Subprocess> second;
    auto behind = startListedFixture(controller, first);
    auto snapshot = controller.inspect(behind);
    auto front = startListedFixture(controller, second, {"--title", "Second Fixture"});

    EXPECT_EQ(
        controlFailure([&] { controller.click(numberOf(snapshot, "Button \u00B7 Add \\{click\\}"), snapshot.id); }),
        ControlKind::targetNotFrontmost);
    EXPECT_EQ(controlFailure([&] { controller.pressKey("tab", behind); }), ControlKind::targetNotFrontmost);
    controller.activate(behind);
    EXPECT_TRUE(eventuallyOnDesktop([&] {
        auto display = X11Display::open();
        auto window = display ? display->activeWindow() : std::nullopt;
        return window && display->windowProcess(*window) == behind.processIdentifier;
    }));

    // The snapshot's process handle sees the end of the process.
    first.reset();
    EXPECT_EQ(controlFailure([&] { controller.elementInfo(1, snapshot.id); }), ControlKind::snapshotExpired);
    EXPECT_EQ(controlFailure([&] { controller.activate(behind); }), ControlKind::applicationUnavailable);
    EXPECT_EQ(front.id, "org.tessal.AccessibilityFixture");
}

TEST(DesktopControllerPeerTest, WebAddressesNeedAnOrdinaryAddressAndABrowser) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    // The fixture below is listed only once the accessibility bus is on.
    controller.requestAccessibility();
    for (const std::string& url : std::vector<std::string>{
             "ftp://example.com/", "https:///path", "https://user@example.com/", "https://@example.com/",
             "https://user:secret@example.com/", "https://example.com/" + std::string(8173, 'a')}) {
        EXPECT_EQ(controlFailure([&] { controller.openBrowser(url, std::nullopt); }), ControlKind::invalidURL) << url;
    }
    std::unique_ptr<Subprocess> fixture;
    auto notABrowser = startListedFixture(controller, fixture);
    EXPECT_EQ(controlFailure([&] { controller.openBrowser("HTTPS://example.com/", notABrowser); }),
              ControlKind::browserRequired);
    DesktopApplication gone = notABrowser;
    gone.processIdentifier = 0;
    EXPECT_EQ(controlFailure([&] { controller.openBrowser("https://example.com/", gone); }),
              ControlKind::applicationUnavailable);
}

TEST(DesktopControllerPeerTest, ACancelledCallerStopsWaiting) {
    REQUIRE_PRIVATE_DESKTOP();
    MacController controller;
    std::stop_source cancelled;
    cancelled.request_stop();
    task::withStopToken(cancelled.get_token(), [&] {
        EXPECT_THROW(controller.applications(), CancellationError);
        EXPECT_THROW(controller.launch("org.gnome.TextEditor"), CancellationError);
    });
}

}  // namespace
}  // namespace tessal

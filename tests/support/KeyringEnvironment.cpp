/*
 * Brings up a private dbus-daemon and a gnome-keyring-daemon under a temporary root, and points
 * this process's environment at them. The first call of shared() runs start(): bus first, then its
 * address into the environment, then the keyring, then polling until the keyring answers with a
 * collection. stop() undoes this in reverse, after a failed start or at process exit. lockAll()
 * and unlockAll() go through libsecret, which finds the keyring by the session bus, so they need a
 * non-null shared() first.
 */
#include "support/KeyringEnvironment.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace tessal::test {
namespace {

using namespace std::chrono_literals;

// The first line a child writes, waiting at most `limit`.
std::string readLine(int output, std::chrono::milliseconds limit) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + limit;
    ::fcntl(output, F_SETFL, O_NONBLOCK);
    // Reads one byte at a time, so nothing after the newline is taken from the pipe. At the
    // deadline the text gathered so far is returned, which is empty if the child wrote nothing.
    while (std::chrono::steady_clock::now() < deadline) {
        char c;
        ssize_t count = ::read(output, &c, 1);
        if (count == 1) {
            if (c == '\n') return line;
            line.push_back(c);
        } else if (count == 0) {
            return line;
        } else {
            // A read of -1 here mostly means an empty pipe, as the descriptor is non-blocking; the
            // pause keeps the loop from spinning.
            std::this_thread::sleep_for(10ms);
        }
    }
    return line;
}

// True once the Secret Service name has an owner on the session bus (asked without
// starting anything through bus activation).
bool secretServiceOwned() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    bool owned = false;
    // A null reply, from an error or after the 5000 ms limit, counts as not owned, so the loop in
    // start() simply asks again.
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"),
                                    G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply) {
        // The "b" format writes a gboolean, which is an int, so a C++ bool would be too small as
        // its target.
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        g_variant_unref(reply);
        owned = has;
    }
    g_object_unref(bus);
    return owned;
}

}  // namespace

KeyringEnvironment* KeyringEnvironment::shared() {
    // The static initialiser runs once even when threads race here, and its result is kept: a
    // failed start gives nullptr for the rest of the process and is not tried again.
    static KeyringEnvironment* environment = [] {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return static_cast<KeyringEnvironment*>(nullptr);
        static KeyringEnvironment made;
        if (!made.start()) {
            made.stop();
            return static_cast<KeyringEnvironment*>(nullptr);
        }
        // Registered after `made` was constructed, so at exit the handler runs before the
        // destructor of `made`.
        std::atexit([] { made.stop(); });
        return &made;
    }();
    return environment;
}

std::unique_ptr<Subprocess> KeyringEnvironment::startChild(const std::string& program,
                                                           std::vector<std::string> arguments) {
    auto executable = programOnPath(program);
    if (!executable) return nullptr;
    SubprocessOptions options;
    options.executable = *executable;
    options.argv0 = program;
    options.arguments = std::move(arguments);
    // The pipes serve both daemons: the bus prints its address to standard output, and the keyring
    // takes its password on standard input.
    options.standardInput = SubprocessOptions::Stream::pipe;
    options.standardOutput = SubprocessOptions::Stream::pipe;
    options.standardError = SubprocessOptions::Stream::null;
    try {
        return Subprocess::spawn(options);
    } catch (const SubprocessError&) {
        return nullptr;
    }
}

void KeyringEnvironment::stopChild(std::unique_ptr<Subprocess>& child) {
    if (!child) return;
    child->kill(SIGTERM);
    // Waits for the exit, so the child is reaped and no longer uses its files when stop() removes
    // the root.
    child->wait();
    child.reset();
}

void KeyringEnvironment::stop() {
    // The keyring is a client of the bus, so it ends first. Calling stop() again does nothing,
    // since both children are reset and root_ is cleared.
    stopChild(keyring_);
    stopChild(bus_);
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    root_.clear();
}

bool KeyringEnvironment::start() {
    if (!programOnPath("dbus-daemon") || !programOnPath("gnome-keyring-daemon")) return false;
    // The process id in the name gives parallel test processes separate roots.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tessal-keyring-" + std::to_string(::getpid()));
    root_ = root.string();
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "data");
    std::filesystem::create_directories(root / "runtime");
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);

    // With --nofork the daemon stays the direct child, so the SIGTERM from stopChild() reaches it;
    // the 1 in --print-address is the descriptor of the piped standard output.
    bus_ = startChild("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus_) return false;
    std::string address = readLine(bus_->standardOutput(), 10s);
    if (address.empty()) return false;
    // Set before the first session bus call below, because GLib takes the bus address from the
    // environment when it connects and then shares that connection.
    for (const auto& [name, value] :
         std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", address},
                                            {"HOME", (root / "home").string()},
                                            {"XDG_DATA_HOME", (root / "data").string()},
                                            {"XDG_RUNTIME_DIR", (root / "runtime").string()}}) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    keyring_ = startChild("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!keyring_) return false;
    const char password[] = "test-password";
    // The length leaves out the terminating NUL, 14 - 1 = 13 bytes, which would otherwise become
    // part of the password. Closing the input afterwards tells the daemon that the password is
    // complete.
    if (::write(keyring_->standardInput(), password, sizeof password - 1) < 0) return false;
    keyring_->closeStandardInput();

    bool owned = false;
    // Up to 200 pauses of 50 ms, about 10 seconds plus the time of the calls. The assignment in
    // the condition ends the loop without a last pause.
    for (int attempt = 0; attempt < 200 && !(owned = secretServiceOwned()); ++attempt) {
        std::this_thread::sleep_for(50ms);
    }
    if (!owned) return false;
    // Owning the bus name does not yet mean that a collection is there, so this second wait lasts
    // until the service lists at least one.
    for (int attempt = 0; attempt < 200; ++attempt) {
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
        if (service) {
            GList* collections = secret_service_get_collections(service);
            bool ready = collections != nullptr;
            g_list_free_full(collections, g_object_unref);
            g_object_unref(service);
            if (ready) return true;
        }
        if (error) g_error_free(error);
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

bool KeyringEnvironment::lockAll() {
    GError* error = nullptr;
    SecretService* keyring = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (!keyring) {
        if (error) g_error_free(error);
        return false;
    }
    GList* collections = secret_service_get_collections(keyring);
    GList* locked = nullptr;
    // The count is the number of collections locked, so an empty keyring or a failed call gives
    // false. The list and each of its elements belong to the caller, hence g_list_free_full, which
    // accepts a null list.
    int count = secret_service_lock_sync(keyring, collections, nullptr, &locked, &error);
    if (error) g_error_free(error);
    g_list_free_full(locked, g_object_unref);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(keyring);
    return count >= 1;
}

void KeyringEnvironment::unlockAll() {
    SecretService* keyring = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
    if (!keyring) return;
    GList* collections = secret_service_get_collections(keyring);
    GList* unlocked = nullptr;
    secret_service_unlock_sync(keyring, collections, nullptr, &unlocked, nullptr);
    g_list_free_full(unlocked, g_object_unref);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(keyring);
}

}  // namespace tessal::test

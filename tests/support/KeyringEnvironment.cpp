#include "support/KeyringEnvironment.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tessal::test {
namespace {

using namespace std::chrono_literals;

bool onPath(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The first line a child writes, waiting at most `limit`.
std::string readLine(int output, std::chrono::milliseconds limit) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + limit;
    ::fcntl(output, F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline) {
        char c;
        ssize_t count = ::read(output, &c, 1);
        if (count == 1) {
            if (c == '\n') return line;
            line.push_back(c);
        } else if (count == 0) {
            return line;
        } else {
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
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        nullptr);
    if (reply) {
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
    static KeyringEnvironment* environment = [] {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return static_cast<KeyringEnvironment*>(nullptr);
        static KeyringEnvironment made;
        if (!made.start()) {
            made.stop();
            return static_cast<KeyringEnvironment*>(nullptr);
        }
        std::atexit([] { made.stop(); });
        return &made;
    }();
    return environment;
}

KeyringEnvironment::Child KeyringEnvironment::startChild(const char* const* arguments) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execvp(arguments[0], const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    child.input = in[1];
    child.output = out[0];
    return child;
}

void KeyringEnvironment::stopChild(Child& child) {
    if (child.pid > 0) {
        ::kill(child.pid, SIGTERM);
        ::waitpid(child.pid, nullptr, 0);
        child.pid = -1;
    }
    if (child.input >= 0) ::close(child.input);
    if (child.output >= 0) ::close(child.output);
    child.input = child.output = -1;
}

void KeyringEnvironment::stop() {
    stopChild(keyring_);
    stopChild(bus_);
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    root_.clear();
}

bool KeyringEnvironment::start() {
    if (!onPath("dbus-daemon") || !onPath("gnome-keyring-daemon")) return false;
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tessal-keyring-" + std::to_string(::getpid()));
    root_ = root.string();
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "data");
    std::filesystem::create_directories(root / "runtime");
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);

    const char* const busArguments[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    bus_ = startChild(busArguments);
    std::string address = readLine(bus_.output, 10s);
    if (address.empty()) return false;
    for (const auto& [name, value] : std::map<std::string, std::string>{{"DBUS_SESSION_BUS_ADDRESS", address},
                                                                         {"HOME", (root / "home").string()},
                                                                         {"XDG_DATA_HOME", (root / "data").string()},
                                                                         {"XDG_RUNTIME_DIR", (root / "runtime").string()}}) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    const char* const keyringArguments[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
                                            nullptr};
    keyring_ = startChild(keyringArguments);
    const char password[] = "test-password";
    if (::write(keyring_.input, password, sizeof password - 1) < 0) return false;
    ::close(keyring_.input);
    keyring_.input = -1;

    bool owned = false;
    for (int attempt = 0; attempt < 200 && !(owned = secretServiceOwned()); ++attempt) {
        std::this_thread::sleep_for(50ms);
    }
    if (!owned) return false;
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

#include <gtest/gtest.h>

#include <fcntl.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "Platform/SecretStore.h"

namespace tessal {
namespace {

using namespace std::chrono_literals;

// A child process with its standard input and output on pipes.
struct Child {
    pid_t pid = -1;
    int input = -1;
    int output = -1;

    static Child start(const std::vector<std::string>& arguments) {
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
            std::vector<char*> argv;
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        child.input = in[1];
        child.output = out[0];
        return child;
    }

    // The first line the child writes, waiting at most `limit`.
    std::string readLine(std::chrono::milliseconds limit) const {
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

    void stop() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (input >= 0) ::close(input);
        if (output >= 0) ::close(output);
        input = output = -1;
    }
};

bool onPath(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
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

// A private session bus with an unlocked gnome-keyring on it, so that tests never touch
// the user's keyring and parallel test processes never meet.
class KeyringEnvironment {
public:
    static KeyringEnvironment* shared() {
        static KeyringEnvironment* environment = [] {
            static KeyringEnvironment made;
            if (!made.start()) {
                made.stop();
                return static_cast<KeyringEnvironment*>(nullptr);
            }
            // The daemons end with the test process.
            std::atexit([] { made.stop(); });
            return &made;
        }();
        return environment;
    }

    void stop() {
        keyring.stop();
        bus.stop();
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
        root.clear();
    }

private:
    bool start() {
        if (!onPath("dbus-daemon") || !onPath("gnome-keyring-daemon")) return false;
        root = std::filesystem::temp_directory_path() / ("tessal-keyring-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "runtime");
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);

        bus = Child::start({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
        std::string address = bus.readLine(10s);
        if (address.empty()) return false;
        for (const auto& [name, value] : std::map<std::string, std::string>{
                 {"DBUS_SESSION_BUS_ADDRESS", address},
                 {"HOME", (root / "home").string()},
                 {"XDG_DATA_HOME", (root / "data").string()},
                 {"XDG_RUNTIME_DIR", (root / "runtime").string()}}) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        keyring = Child::start({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"});
        const char password[] = "test-password";
        if (::write(keyring.input, password, sizeof password - 1) < 0) return false;
        ::close(keyring.input);
        keyring.input = -1;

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

    std::filesystem::path root;
    Child bus;
    Child keyring;
};

class SystemSecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
        if (!KeyringEnvironment::shared()) GTEST_SKIP() << "no keyring daemon could be started";
    }

    std::string service = "ai.tessal.test." + std::to_string(::getpid());
    std::string account = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    SystemSecretStore store{SystemSecretStore::Options{2s, 10s}};
};

TEST_F(SystemSecretStoreTest, WriteReadReplaceRemove) {
    EXPECT_EQ(store.read(service, account), std::nullopt);
    store.write(service, account, "sk-first");
    EXPECT_EQ(store.read(service, account), "sk-first");
    store.write(service, account, "sk-second");
    EXPECT_EQ(store.read(service, account), "sk-second");
    store.remove(service, account);
    EXPECT_EQ(store.read(service, account), std::nullopt);
    EXPECT_NO_THROW(store.remove(service, account));
}

TEST_F(SystemSecretStoreTest, AddIfMissingReportsAnExistingItem) {
    std::string other = account + "-add";
    EXPECT_TRUE(store.addIfMissing(service, other, "sk-one"));
    EXPECT_FALSE(store.addIfMissing(service, other, "sk-two"));
    EXPECT_EQ(store.read(service, other), "sk-one");
    store.remove(service, other);
}

TEST_F(SystemSecretStoreTest, ServicesAreSeparate) {
    store.write(service, account, "mine");
    EXPECT_EQ(store.read(service + ".other", account), std::nullopt);
    store.remove(service, account);
}

TEST_F(SystemSecretStoreTest, LockedCollectionReadsAsUnavailableWithoutPrompting) {
    std::string locked = account + "-locked";
    store.write(service, locked, "sk-locked");

    GError* error = nullptr;
    SecretService* keyring = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_NE(keyring, nullptr);
    GList* collections = secret_service_get_collections(keyring);
    GList* lockedObjects = nullptr;
    ASSERT_GE(secret_service_lock_sync(keyring, collections, nullptr, &lockedObjects, &error), 1);
    g_list_free_full(lockedObjects, g_object_unref);

    auto read = std::async(std::launch::async, [&] {
        try {
            store.read(service, locked);
            return std::string("read");
        } catch (const SecretStoreError&) {
            return std::string("unavailable");
        }
    });
    ASSERT_EQ(read.wait_for(30s), std::future_status::ready);  // safety net: a prompt would hang here
    EXPECT_EQ(read.get(), "unavailable");
    // A missing item in a locked collection reads as missing or unavailable, never hangs.
    auto missing = std::async(std::launch::async, [&] {
        try {
            return store.read(service, account + "-none").has_value() ? 1 : 0;
        } catch (const SecretStoreError&) {
            return 2;
        }
    });
    ASSERT_EQ(missing.wait_for(30s), std::future_status::ready);
    EXPECT_NE(missing.get(), 1);

    // Unlock again (the test keyring has no prompt for it) so the other tests can go on.
    GList* unlocked = nullptr;
    secret_service_unlock_sync(keyring, collections, nullptr, &unlocked, nullptr);
    g_list_free_full(unlocked, g_object_unref);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(keyring);
}

TEST(InMemorySecretStoreTest, BehavesLikeTheKeyring) {
    InMemorySecretStore store;
    EXPECT_EQ(store.read("s", "a"), std::nullopt);
    EXPECT_TRUE(store.addIfMissing("s", "a", "one"));
    EXPECT_FALSE(store.addIfMissing("s", "a", "two"));
    store.write("s", "a", "three");
    EXPECT_EQ(store.read("s", "a"), "three");
    store.setAvailable(false);
    EXPECT_THROW(store.read("s", "a"), SecretStoreError);
    store.setAvailable(true);
    store.remove("s", "a");
    store.remove("s", "a");
    EXPECT_EQ(store.itemCount(), 0u);
}

}  // namespace
}  // namespace tessal

/*
 * Runs the keyring-backed secret store against a real Secret Service daemon, and the in-memory one
 * through a similar sequence without it. The keyring tests share a daemon and mostly one account
 * name, so each has to remove its items or use a name of its own. One test locks the daemon's
 * collections to see how reads behave, and unlocks them before it ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include "support/KeyringEnvironment.h"

namespace tessal {
namespace {

using namespace std::chrono_literals;

class SystemSecretStoreTest : public ::testing::Test {
protected:
    // Skips, and does not fail, on machines without a session bus or a keyring daemon.
    void SetUp() override {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
        if (!test::KeyringEnvironment::shared()) GTEST_SKIP() << "no keyring daemon could be started";
    }

    // The process id keeps items of test runs going on at the same time apart.
    std::string service = "ai.tessal.test." + std::to_string(::getpid());
    std::string account = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    SystemSecretStore store{SystemSecretStore::Options{2s, 10s}};
};

TEST_F(SystemSecretStoreTest, WriteReadReplaceRemove) {
    // Relies on the other tests leaving nothing under this account.
    EXPECT_EQ(store.read(service, account), std::nullopt);
    store.write(service, account, "sk-first");
    EXPECT_EQ(store.read(service, account), "sk-first");
    store.write(service, account, "sk-second");
    EXPECT_EQ(store.read(service, account), "sk-second");
    store.remove(service, account);
    EXPECT_EQ(store.read(service, account), std::nullopt);
    // Removing an item that is already gone is not an error.
    EXPECT_NO_THROW(store.remove(service, account));
}

TEST_F(SystemSecretStoreTest, AddIfMissingReportsAnExistingItem) {
    std::string other = account + "-add";
    EXPECT_TRUE(store.addIfMissing(service, other, "sk-one"));
    EXPECT_FALSE(store.addIfMissing(service, other, "sk-two"));
    // The refused second add must leave the first secret as it was.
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
    // Collections have to be loaded with the service, or the list asked for next would be missing.
    SecretService* keyring = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_NE(keyring, nullptr);
    GList* collections = secret_service_get_collections(keyring);
    GList* lockedObjects = nullptr;
    // Returns how many objects were locked, so at least one shows that the lock took effect.
    ASSERT_GE(secret_service_lock_sync(keyring, collections, nullptr, &lockedObjects, &error), 1);
    g_list_free_full(lockedObjects, g_object_unref);

    // Reads on another thread so that the wait below can be limited in time.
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
        // Gives 1 for a found secret, 0 for a missing one and 2 for an unavailable store; only 1
        // would be wrong.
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
    // Uses the same collection list as the lock, which is why that list is freed only afterwards.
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
    // Stands in for a locked or absent keyring: reads throw the same error type that the keyring
    // store gives.
    store.setAvailable(false);
    EXPECT_THROW(store.read("s", "a"), SecretStoreError);
    store.setAvailable(true);
    store.remove("s", "a");
    // The repeated removal must pass quietly, as it does with the keyring.
    store.remove("s", "a");
    EXPECT_EQ(store.itemCount(), 0u);
}

}  // namespace
}  // namespace tessal

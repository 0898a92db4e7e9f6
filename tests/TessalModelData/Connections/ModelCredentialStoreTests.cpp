#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/SecretStore.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"
#include "TessalModelData/Connections/ModelEndpoint.h"

namespace tessal {
namespace {

const std::string invalidKey = "The API key contains invalid characters or is too long.";

class ModelCredentialStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    ModelCredentialStore store{ModelCredentialStore::defaultService, secrets};
    Uuid connection = Uuid::random();
};

std::string invalidSettingsMessage(const std::function<void()>& work) {
    try {
        work();
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidSettings);
        return error.message();
    }
    return "";
}

TEST_F(ModelCredentialStoreTest, MissingKeyReadsAsEmpty) { EXPECT_EQ(store.key(connection), ""); }

TEST_F(ModelCredentialStoreTest, WritesTrimmedKeysUnderTheConnectionIdentifier) {
    store.setKey("\n sk-first \r\n", connection);
    EXPECT_EQ(store.key(connection), "sk-first");
    EXPECT_EQ(secrets->read("com.tessal.model-connections", connection.text()), "sk-first");
    store.setKey("sk-second", connection);
    EXPECT_EQ(store.key(connection), "sk-second");
    EXPECT_EQ(secrets->itemCount(), 1u);
}

TEST_F(ModelCredentialStoreTest, BlankKeyRemovesTheItem) {
    store.setKey("   ", connection);  // nothing stored: still fine
    store.setKey("sk-key", connection);
    store.setKey(" \t ", connection);
    EXPECT_EQ(store.key(connection), "");
    EXPECT_EQ(secrets->itemCount(), 0u);
    EXPECT_NO_THROW(store.removeKey(connection));
}

TEST_F(ModelCredentialStoreTest, KeyLimits) {
    EXPECT_EQ(invalidSettingsMessage([&] { store.setKey(std::string(16384, 'k'), connection); }), "");
    EXPECT_EQ(invalidSettingsMessage([&] { store.setKey(std::string(16385, 'k'), connection); }), invalidKey);
    EXPECT_EQ(invalidSettingsMessage([&] { store.setKey("sk\tkey", connection); }), invalidKey);
    EXPECT_EQ(invalidSettingsMessage([&] { store.setKey("sk\nkey", connection); }), invalidKey);
    EXPECT_EQ(store.key(connection), std::string(16384, 'k'));  // failed writes keep the old key
}

TEST_F(ModelCredentialStoreTest, RestoreOnlyAddsMissingKeys) {
    EXPECT_TRUE(store.restoreKeyIfMissing(" sk-restored ", connection));
    EXPECT_FALSE(store.restoreKeyIfMissing("sk-other", connection));
    EXPECT_EQ(store.key(connection), "sk-restored");
    EXPECT_EQ(invalidSettingsMessage([&] { store.restoreKeyIfMissing("  ", Uuid::random()); }), invalidKey);
}

TEST_F(ModelCredentialStoreTest, StoresOfOtherServicesAreSeparate) {
    ModelCredentialStore other("com.tessal.other", secrets);
    store.setKey("sk-mine", connection);
    EXPECT_EQ(other.key(connection), "");
    other.setKey("sk-theirs", connection);
    EXPECT_EQ(store.key(connection), "sk-mine");
}

TEST_F(ModelCredentialStoreTest, UnavailableKeyringFailsWithTheCredentialMessage) {
    store.setKey("sk-key", connection);
    secrets->setAvailable(false);
    for (const auto& work : std::vector<std::function<void()>>{
             [&] { store.key(connection); }, [&] { store.setKey("sk-new", connection); },
             [&] { store.removeKey(connection); }, [&] { store.restoreKeyIfMissing("sk-new", connection); }}) {
        try {
            work();
            ADD_FAILURE() << "a locked keyring was used";
        } catch (const ModelCredentialError& error) {
            EXPECT_EQ(error.message(), TessalModelDataText::credentialUnavailable());
            EXPECT_NE(error.message().find("keyring"), std::string::npos);
        }
    }
    secrets->setAvailable(true);
    EXPECT_EQ(store.key(connection), "sk-key");
}

TEST_F(ModelCredentialStoreTest, ReaderGivesUpWhenTheTaskIsCancelled) {
    store.setKey("sk-key", connection);
    TessalModelCredentialReader reader(store);
    EXPECT_EQ(reader.key(connection), "sk-key");

    std::stop_source stop;
    stop.request_stop();
    secrets->setAvailable(false);  // the keyring would fail: cancellation must come first
    task::withStopToken(stop.get_token(), [&] { EXPECT_THROW(reader.key(connection), CancellationError); });
}

// A key the keyring accepts must be one every client accepts, and the other way round.
TEST_F(ModelCredentialStoreTest, StoreAndClientsRefuseTheSameKeys) {
    const struct {
        const char* label;
        std::string key;
        bool accepted;
    } cases[] = {
        {"plain key", "sk-proj-abc123", true},
        {"zero-width space", "sk-\u200Babc", false},
        {"right-to-left override", "sk-\u202Eabc", false},
        {"byte order mark", "\uFEFFsk-abc", false},
        {"soft hyphen", "sk-\u00ADabc", false},
        {"Arabic number sign", "sk-\u0600abc", false},
        {"musical symbol format control", "sk-\U0001D173abc", false},
        {"control code", "sk-\x01-abc", false},
        {"delete", "sk-abc\x7F", false},
    };
    for (const auto& c : cases) {
        const Uuid id = Uuid::random();
        bool stored = true;
        try {
            store.setKey(c.key, id);
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error.message(), invalidKey) << c.label;
            stored = false;
        }
        bool restored = true;
        try {
            restored = store.restoreKeyIfMissing(c.key, Uuid::random());
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error.message(), invalidKey) << c.label;
            restored = false;
        }
        bool usable = true;
        try {
            (void)validatedModelAPIKey(c.key);
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error.message(), "The API key contains unsupported characters.") << c.label;
            usable = false;
        }
        EXPECT_EQ(stored, c.accepted) << c.label;
        EXPECT_EQ(restored, c.accepted) << c.label;
        EXPECT_EQ(usable, c.accepted) << c.label;
        EXPECT_EQ(store.key(id), c.accepted ? c.key : "") << c.label;
    }
}

}  // namespace
}  // namespace tessal

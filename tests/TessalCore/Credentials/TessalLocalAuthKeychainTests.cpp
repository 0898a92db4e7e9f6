#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

#include "Platform/SecretStore.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthKeychainCredentials.h"
#include "support/KeyringEnvironment.h"

namespace tessal {
namespace {

using namespace std::chrono_literals;
using Account = TessalLocalAuthSecretAccount;

std::string binarySecret() {
    std::string secret;
    for (int value = 0; value < 32; ++value) secret.push_back(static_cast<char>(value * 8));  // NUL and high bytes
    return secret;
}

TEST(LocalAuthSecretAccountTest, RawValues) {
    EXPECT_EQ(rawValue(Account::deviceToken), "device-token");
    EXPECT_EQ(rawValue(Account::encryptionKey), "encryption-key");
    EXPECT_EQ(secretAccountFromRaw("encryption-key"), Account::encryptionKey);
    EXPECT_EQ(secretAccountFromRaw("Device-Token"), std::nullopt);
}

TEST(LocalAuthKeychainCredentialsTest, MemoryKeyringRules) {
    auto secrets = std::make_shared<InMemorySecretStore>();
    TessalLocalAuthKeychainCredentials credentials(ModelCredentialStore("ai.tessal.test.models", secrets), secrets);
    Uuid connection = Uuid::random();
    EXPECT_EQ(credentials.modelKey(connection), "");
    secrets->write("ai.tessal.test.models", connection.text(), "sk-model");
    EXPECT_EQ(credentials.modelKey(connection), "sk-model");

    EXPECT_THROW(credentials.storeDeviceSecretIfMissing(std::string(31, 'x'), Account::deviceToken),
                 TessalLocalAuthError);
    EXPECT_EQ(secrets->itemCount(), 1u) << "nothing written for a secret of the wrong length";

    secrets->setAvailable(false);
    for (auto call : std::vector<std::function<void()>>{
             [&] { credentials.modelKey(connection); }, [&] { credentials.deviceSecret(Account::deviceToken); },
             [&] { credentials.storeDeviceSecretIfMissing(binarySecret(), Account::deviceToken); }}) {
        try {
            call();
            ADD_FAILURE() << "a locked keyring was read";
        } catch (const TessalLocalAuthError& error) {
            EXPECT_EQ(error.kind(), TessalLocalAuthError::Kind::credentialsUnavailable);
        }
    }
}

TEST(LocalAuthKeychainCredentialsTest, RealKeyringKeepsBinarySecretsAndNeverPrompts) {
    if (!test::KeyringEnvironment::shared()) GTEST_SKIP() << "no keyring daemon could be started";
    auto secrets = std::make_shared<SystemSecretStore>(SystemSecretStore::Options{2s, 10s});
    std::string models = "ai.tessal.test.models." + std::to_string(::getpid());
    TessalLocalAuthKeychainCredentials credentials(ModelCredentialStore(models, secrets), secrets);

    EXPECT_EQ(credentials.deviceSecret(Account::encryptionKey), std::nullopt);
    EXPECT_EQ(credentials.storeDeviceSecretIfMissing(binarySecret(), Account::encryptionKey), binarySecret());
    EXPECT_EQ(credentials.deviceSecret(Account::encryptionKey), binarySecret());
    // Store if missing keeps what is there and returns it.
    std::string other(32, '\xee');
    EXPECT_EQ(credentials.storeDeviceSecretIfMissing(other, Account::encryptionKey), binarySecret());
    EXPECT_EQ(credentials.deviceSecret(Account::encryptionKey), binarySecret());
    EXPECT_EQ(credentials.modelKey(Uuid::random()), "");

    ASSERT_TRUE(test::KeyringEnvironment::lockAll());
    auto read = std::async(std::launch::async, [&] {
        try {
            credentials.deviceSecret(Account::encryptionKey);
            return std::string("read");
        } catch (const TessalLocalAuthError& error) {
            return error.kind() == TessalLocalAuthError::Kind::credentialsUnavailable ? std::string("unavailable")
                                                                                      : std::string("other");
        }
    });
    ASSERT_EQ(read.wait_for(30s), std::future_status::ready);  // safety net: a prompt would hang here
    test::KeyringEnvironment::unlockAll();
    EXPECT_EQ(read.get(), "unavailable");
    secrets->remove("com.tessal.local-auth", "encryption-key");
}

}  // namespace
}  // namespace tessal

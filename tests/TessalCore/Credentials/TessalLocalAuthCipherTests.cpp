/*
 * Checks the sealing of a credential text for one connection with AES-GCM. encrypt turns the text
 * into a base64 payload that holds a 12-byte nonce, the ciphertext and a 16-byte tag; decrypt
 * needs the same key and the same connection, whose id goes in as associated data. Fixed strings
 * and a fixed payload hold the stored format still, and the other tests change one input at a time
 * and look at the kind of error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Crypto.h"
#include "Platform/Json.h"
#include "TessalCore/Credentials/TessalLocalAuthCipher.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"

namespace tessal {
namespace {

using LocalAuthErrorKind = TessalLocalAuthError::Kind;

// The id is fixed because the associated data and the golden payload below are bound to it.
const Uuid connection = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// Empty means that nothing was thrown. Other exception types pass through and fail the test.
template <typename Call>
std::optional<LocalAuthErrorKind> cipherFailure(Call call) {
    try {
        call();
    } catch (const TessalLocalAuthError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// The key has 32 bytes, the first of them zero, so it is built byte by byte; a string made from a
// C literal would end at that zero.
std::string countingKey() {
    std::string key;
    for (int value = 0; value < 32; ++value) key.push_back(static_cast<char>(value));
    return key;
}

TEST(LocalAuthServiceValuesTest, AreFixedForever) {
    // Sealed records and the service depend on these; they never change.
    EXPECT_EQ(local_auth::serviceIdentity, "tessal-localauth");
    EXPECT_EQ(local_auth::serviceIdentity.size(), 16u);
    for (char c : local_auth::serviceIdentity) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-');
    EXPECT_EQ(local_auth::associatedDataPrefix, "tessal-local-auth-v1");
    EXPECT_EQ(local_auth::associatedDataPrefix.size(), 20u);
    // The prefix and the id are joined without a separator, and the id is in lower case although
    // it was parsed from upper case. Another spelling would be different associated data, and
    // records sealed before would no longer open.
    EXPECT_EQ(TessalLocalAuthCipher::associatedData(connection),
              "tessal-local-auth-v1e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(local_auth::keychainService, "com.tessal.local-auth");
    EXPECT_EQ(local_auth::modelConnectionsService, "com.tessal.model-connections");
}

TEST(LocalAuthCipherTest, OpensTheGoldenVector) {
    // Sealed with a fixed nonce (bytes 100..111) under the key 0..31 by an independent
    // AES-GCM implementation.
    const std::string golden = "ZGVmZ2hpamtsbW5vO3DzEhyaIrMOU23b7lBcynr7+wz/Gc3XAL0V/r7rzlV/DQ==";
    std::string nonce;
    for (int value = 100; value < 112; ++value) nonce.push_back(static_cast<char>(value));
    // Sealing directly through crypto allows a nonce to be given, which makes the output
    // repeatable. Both directions are compared with the golden payload, so a matching mistake in
    // sealing and opening cannot cancel out.
    EXPECT_EQ(json::base64Encode(crypto::aesGcmSeal(countingKey(), "sk-test-0123456789", nonce,
                                                    TessalLocalAuthCipher::associatedData(connection))),
              golden);
    EXPECT_EQ(TessalLocalAuthCipher::decrypt(golden, connection, countingKey()), "sk-test-0123456789");
}

TEST(LocalAuthCipherTest, SealsFreshlyAndOpensOnlyWithTheSameKeyAndConnection) {
    std::string key = TessalLocalAuthCipher::newKey();
    ASSERT_EQ(key.size(), 32u);
    std::string one = TessalLocalAuthCipher::encrypt("sk-live-1", connection, key);
    std::string two = TessalLocalAuthCipher::encrypt("sk-live-1", connection, key);
    // Each call uses a new nonce, so the same text gives different payloads, and both still open.
    EXPECT_NE(one, two);
    EXPECT_EQ(TessalLocalAuthCipher::decrypt(one, connection, key), "sk-live-1");
    EXPECT_EQ(TessalLocalAuthCipher::decrypt(two, connection, key), "sk-live-1");

    EXPECT_EQ(cipherFailure([&] { TessalLocalAuthCipher::decrypt(one, Uuid::random(), key); }),
              LocalAuthErrorKind::integrityFailed);
    EXPECT_EQ(cipherFailure([&] { TessalLocalAuthCipher::decrypt(one, connection, TessalLocalAuthCipher::newKey()); }),
              LocalAuthErrorKind::integrityFailed);
    std::string sealed = *json::base64Decode(one);
    // The three positions lie in the three parts of the payload: byte 0 in the nonce, byte 12 at
    // the start of the ciphertext and the last byte in the tag. Flipping the lowest bit always
    // changes the byte.
    for (std::size_t index : {std::size_t{0}, std::size_t{12}, sealed.size() - 1}) {
        std::string changed = sealed;
        changed[index] = static_cast<char>(changed[index] ^ 1);
        EXPECT_EQ(cipherFailure([&] { TessalLocalAuthCipher::decrypt(json::base64Encode(changed), connection, key); }),
                  LocalAuthErrorKind::integrityFailed)
            << index;
    }
}

TEST(LocalAuthCipherTest, PlaintextRule) {
    std::string key = TessalLocalAuthCipher::newKey();
    std::string largest(16384, 'k');
    std::string payload = TessalLocalAuthCipher::encrypt(largest, connection, key);
    // The payload is 16,384 + 12 + 16 = 16,412 bytes before base64.
    EXPECT_EQ(json::base64Decode(payload)->size(), 16412u);
    EXPECT_EQ(TessalLocalAuthCipher::decrypt(payload, connection, key), largest);

    // Refused are empty and blank texts, one of 16,385 bytes, control characters inside or at
    // either end, a zero-width space and a byte that is not valid UTF-8.
    for (const std::string& refused : std::vector<std::string>{"", "   ", largest + "k", "sk-key\n", "sk\tkey",
                                                               "\tsk-key", "sk\xe2\x80\x8bkey", "sk-\xff"}) {
        EXPECT_EQ(cipherFailure([&] { TessalLocalAuthCipher::encrypt(refused, connection, key); }),
                  LocalAuthErrorKind::integrityFailed)
            << refused.size();
    }
    // A payload that opens to a text breaking the rule is refused as well.
    std::string tab =
        json::base64Encode(crypto::aesGcmSeal(key, "sk\tkey", TessalLocalAuthCipher::associatedData(connection)));
    // This payload was sealed without going through encrypt, with the right key and connection. It
    // therefore authenticates, and only the check of the opened text can refuse it.
    EXPECT_EQ(cipherFailure([&] { TessalLocalAuthCipher::decrypt(tab, connection, key); }),
              LocalAuthErrorKind::integrityFailed);
}

TEST(LocalAuthCipherTest, KeyOfWrongLengthAndMalformedPayloads) {
    std::string key = TessalLocalAuthCipher::newKey();
    std::string payload = TessalLocalAuthCipher::encrypt("sk-live-1", connection, key);
    std::string shortKey = key.substr(0, 31);
    // The same short key gives different errors: credentialsUnavailable when sealing,
    // integrityFailed when opening.
    EXPECT_EQ(cipherFailure([&] { TessalLocalAuthCipher::encrypt("sk-live-1", connection, shortKey); }),
              LocalAuthErrorKind::credentialsUnavailable);
    EXPECT_EQ(cipherFailure([&] { TessalLocalAuthCipher::decrypt(payload, connection, shortKey); }),
              LocalAuthErrorKind::integrityFailed);

    // The payloads fail in different ways: a line break inside the base64, incomplete padding, 27
    // bytes where nonce and tag alone take 28, 32,769 bytes, and characters outside the base64
    // alphabet. The caller sees the same kind of error for each.
    std::vector<std::string> malformed = {
        payload.substr(0, 20) + "\n" + payload.substr(20), payload.substr(0, payload.size() - 1),  // a missing "="
        json::base64Encode(std::string(27, 'x')),          json::base64Encode(std::string(32769, 'x')), "!!!!",
    };
    for (const std::string& text : malformed) {
        EXPECT_EQ(cipherFailure([&] { TessalLocalAuthCipher::decrypt(text, connection, key); }),
                  LocalAuthErrorKind::integrityFailed);
    }
}

}  // namespace
}  // namespace tessal

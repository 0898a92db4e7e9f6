/*
 * Checks hashing, authenticated encryption and random bytes against published results and against
 * the properties callers rely on. Sealing returns one string with the nonce first, then the
 * ciphertext, then the tag, and opening takes that same string apart, so the two are tested as a
 * pair.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Crypto.h"

namespace tessal {
namespace {

std::string fromHex(const std::string& hex) {
    std::string out;
    // Reads two digits per byte, so "4142" gives 0x41 and 0x42, which is "AB". An unpaired last
    // digit is left out.
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        out.push_back(static_cast<char>(std::stoi(hex.substr(index, 2), nullptr, 16)));
    }
    return out;
}

std::string toHex(const std::string& bytes) {
    return crypto::hexString(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(CryptoTest, Sha256KnownDigests) {
    EXPECT_EQ(crypto::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(crypto::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Feeding "a" and then "bc" must give the digest of "abc", wherever the input is cut.
    crypto::Sha256 pieces;
    pieces.update("a");
    pieces.update("bc");
    EXPECT_EQ(pieces.finish(), crypto::sha256("abc"));
}

TEST(CryptoTest, AesGcmKnownVector) {
    // NIST GCM test case 14: 256-bit zero key, zero nonce, one zero block.
    std::string key(32, '\0');
    std::string nonce(12, '\0');
    // With four arguments the nonce comes third and the associated data last; with three, the
    // third is the associated data.
    std::string sealed = crypto::aesGcmSeal(key, std::string(16, '\0'), nonce, "");
    EXPECT_EQ(toHex(sealed),
              "000000000000000000000000"
              "cea7403d4d606b6e074ec5d3baf39d18"
              "d0d1c8a799996bf0265b98b5d48ab919");
    EXPECT_EQ(crypto::aesGcmOpen(key, sealed), std::string(16, '\0'));
}

TEST(CryptoTest, SealedBoxesOpenOnlyUnchanged) {
    std::string key = crypto::randomBytes(32);
    std::string sealed = crypto::aesGcmSeal(key, "sk-secret", "backup");
    // A 12-byte nonce, 9 bytes of ciphertext for 9 of plaintext, and a 16-byte tag make 37.
    EXPECT_EQ(sealed.size(), 12u + 9u + 16u);
    EXPECT_EQ(crypto::aesGcmOpen(key, sealed, "backup"), "sk-secret");
    EXPECT_NE(crypto::aesGcmSeal(key, "sk-secret", "backup"), sealed);  // fresh nonce each time

    // True only for an authentication failure; opening normally or failing in another way gives
    // false.
    auto openFails = [&](const std::string& usedKey, const std::string& box, const std::string& data) {
        try {
            crypto::aesGcmOpen(usedKey, box, data);
            return false;
        } catch (const CryptoError& error) {
            return error.kind() == CryptoError::Kind::authenticationFailed;
        }
    };
    std::string tampered = sealed;
    // Index 14 is the third ciphertext byte, since the nonce fills 0 to 11.
    tampered[14] = static_cast<char>(tampered[14] ^ 1);
    EXPECT_TRUE(openFails(key, tampered, "backup"));
    EXPECT_TRUE(openFails(key, sealed, "other"));
    EXPECT_TRUE(openFails(crypto::randomBytes(32), sealed, "backup"));
    EXPECT_EQ(crypto::aesGcmOpen(key, crypto::aesGcmSeal(key, "")), "");
    // 27 bytes is one short of the nonce and tag alone, 12 + 16.
    EXPECT_THROW(crypto::aesGcmOpen(key, sealed.substr(0, 27)), CryptoError);
    EXPECT_THROW(crypto::aesGcmSeal(std::string(16, 'k'), "x"), CryptoError);
    EXPECT_EQ(fromHex("4142"), "AB");
}

TEST(CryptoTest, RandomBytesHaveTheAskedLength) {
    EXPECT_EQ(crypto::randomBytes(0), "");
    EXPECT_EQ(crypto::randomBytes(48).size(), 48u);
    EXPECT_NE(crypto::randomBytes(32), crypto::randomBytes(32));
}

}  // namespace
}  // namespace tessal

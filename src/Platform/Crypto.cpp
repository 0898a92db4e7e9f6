/*
 * Hashes, random bytes and authenticated encryption on top of OpenSSL, with failed library calls
 * turned into CryptoError. A hash takes any number of updates and then one finish, and the
 * one-shot hash functions are built on that sequence. Sealing writes nonce, ciphertext and tag
 * into one string; opening cuts the same layout apart and returns the plaintext after the tag has
 * been verified, so the two must change together.
 */
#include "Platform/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

namespace tessal {

CryptoError::CryptoError(Kind kind, std::string detail) : Error(std::move(detail)), kind_(kind) {}

namespace crypto {
namespace {

// Owns the context so that the many throwing paths below release it. Allocation may yield null,
// which the users check before the first call; freeing null is harmless.
struct CipherContext {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(context); }
};

[[noreturn]] void failure(const char* what) { throw CryptoError(CryptoError::Kind::failure, what); }

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The key is raw bytes, so 64 hexadecimal digits are refused. OpenSSL reads 32 bytes from the bare
// pointer without knowing its length, so this check has to come before the cipher is initialised.
void checkKey(std::string_view key) {
    if (key.size() != aesGcmKeyBytes) throw CryptoError(CryptoError::Kind::invalidKey, "The key must be 32 bytes.");
}

// The EVP update calls take their lengths as int, and a larger size would not survive the cast.
void checkLength(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) failure("The data is too large.");
}

}  // namespace

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool finished = false;
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    // If this throws, ~Sha256 does not run, but state_ is already constructed and its destructor
    // frees the context.
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        failure("SHA-256 could not start.");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view data) {
    if (state_->finished) failure("SHA-256 already finished.");
    if (EVP_DigestUpdate(state_->context, data.data(), data.size()) != 1) failure("SHA-256 failed.");
}

Sha256Digest Sha256::finish() {
    // A finalised context cannot take more data or be finalised again, so the flag turns a second
    // finish, or a late update, into an exception.
    if (state_->finished) failure("SHA-256 already finished.");
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size()) {
        failure("SHA-256 failed.");
    }
    state_->finished = true;
    return digest;
}

Sha256Digest sha256(std::string_view data) {
    Sha256 hasher;
    hasher.update(data);
    return hasher.finish();
}

std::string hexString(const std::uint8_t* data, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t index = 0; index < count; ++index) {
        // The high half of the byte comes first: 0xA7 gives "a7".
        out.push_back(digits[data[index] >> 4]);
        out.push_back(digits[data[index] & 0x0F]);
    }
    return out;
}

std::string sha256Hex(std::string_view data) {
    Sha256Digest digest = sha256(data);
    return hexString(digest.data(), digest.size());
}

std::string randomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (count > static_cast<std::size_t>(INT_MAX)) failure("Too many random bytes.");
    // RAND_bytes takes an int count, hence the limit above. A count of zero skips the call and
    // returns an empty string.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        failure("The random source failed.");
    }
    return out;
}

std::string aesGcmSeal(std::string_view key, std::string_view plaintext, std::string_view associatedData) {
    return aesGcmSeal(key, plaintext, randomBytes(aesGcmNonceBytes), associatedData);
}

// A nonce must not repeat under the same key: in GCM a repeat exposes relations between the
// plaintexts and lets tags be forged. Mind the overloads too: with three arguments the third is
// associated data, with four it is the nonce.
std::string aesGcmSeal(std::string_view key, std::string_view plaintext, std::string_view nonce,
                       std::string_view associatedData) {
    checkKey(key);
    checkLength(plaintext);
    checkLength(associatedData);
    if (nonce.size() != aesGcmNonceBytes)
        throw CryptoError(CryptoError::Kind::invalidSealedBox, "The nonce must be 12 bytes.");
    CipherContext cipher;
    // Initialisation takes three steps because the nonce length has to be set after the cipher is
    // chosen and before the nonce itself is passed in.
    if (!cipher.context || EVP_EncryptInit_ex(cipher.context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
        EVP_EncryptInit_ex(cipher.context, nullptr, nullptr, bytes(key), bytes(nonce)) != 1) {
        failure("AES-GCM could not start.");
    }
    int length = 0;
    // A null output pointer tells OpenSSL that this input is associated data: it is authenticated
    // but not encrypted, and must go in before any plaintext.
    if (!associatedData.empty() && EVP_EncryptUpdate(cipher.context, nullptr, &length, bytes(associatedData),
                                                     static_cast<int>(associatedData.size())) != 1) {
        failure("AES-GCM failed.");
    }
    std::string out(nonce);
    // GCM adds no padding, so the ciphertext is as long as the plaintext. For 100 bytes the result
    // has 128: nonce at 0 to 11, ciphertext at 12 to 111, tag at 112 to 127.
    out.resize(nonce.size() + plaintext.size() + aesGcmTagBytes);
    auto* cipherText = reinterpret_cast<unsigned char*>(out.data() + nonce.size());
    int written = 0;
    if (!plaintext.empty() && EVP_EncryptUpdate(cipher.context, cipherText, &written, bytes(plaintext),
                                                static_cast<int>(plaintext.size())) != 1) {
        failure("AES-GCM failed.");
    }
    int finalLength = 0;
    // Writes no further bytes in GCM but completes the tag, which can be read only after this
    // call.
    if (EVP_EncryptFinal_ex(cipher.context, cipherText + written, &finalLength) != 1) failure("AES-GCM failed.");
    if (EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(aesGcmTagBytes),
                            out.data() + nonce.size() + plaintext.size()) != 1) {
        failure("AES-GCM failed.");
    }
    return out;
}

std::string aesGcmOpen(std::string_view key, std::string_view combined, std::string_view associatedData) {
    checkKey(key);
    checkLength(combined);
    checkLength(associatedData);
    // Also keeps the subtractions below from wrapping around. Exactly 28 bytes is allowed: a nonce
    // and a tag around an empty plaintext.
    if (combined.size() < aesGcmNonceBytes + aesGcmTagBytes) {
        throw CryptoError(CryptoError::Kind::invalidSealedBox, "The sealed box is too short.");
    }
    std::string_view nonce = combined.substr(0, aesGcmNonceBytes);
    std::string_view cipherText =
        combined.substr(aesGcmNonceBytes, combined.size() - aesGcmNonceBytes - aesGcmTagBytes);
    // Copied because the control call that takes the tag wants a non-const pointer.
    std::string tag(combined.substr(combined.size() - aesGcmTagBytes));

    CipherContext cipher;
    if (!cipher.context || EVP_DecryptInit_ex(cipher.context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(cipher.context, nullptr, nullptr, bytes(key), bytes(nonce)) != 1) {
        failure("AES-GCM could not start.");
    }
    int length = 0;
    if (!associatedData.empty() && EVP_DecryptUpdate(cipher.context, nullptr, &length, bytes(associatedData),
                                                     static_cast<int>(associatedData.size())) != 1) {
        failure("AES-GCM failed.");
    }
    std::string out(cipherText.size(), '\0');
    int written = 0;
    if (!cipherText.empty() && EVP_DecryptUpdate(cipher.context, reinterpret_cast<unsigned char*>(out.data()), &written,
                                                 bytes(cipherText), static_cast<int>(cipherText.size())) != 1) {
        failure("AES-GCM failed.");
    }
    // The expected tag must be in place before the final call, which does the comparison.
    if (EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()), tag.data()) != 1) {
        failure("AES-GCM failed.");
    }
    int finalLength = 0;
    // Until this succeeds, the bytes in out are decrypted but unverified. On a mismatch the
    // exception discards them; a wrong key, altered bytes and different associated data all end
    // here and cannot be told apart.
    if (EVP_DecryptFinal_ex(cipher.context, reinterpret_cast<unsigned char*>(out.data()) + written, &finalLength) !=
        1) {
        throw CryptoError(CryptoError::Kind::authenticationFailed, "The sealed box could not be authenticated.");
    }
    return out;
}

}  // namespace crypto
}  // namespace tessal

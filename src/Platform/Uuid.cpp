/*
 * Makes, reads, writes and hashes 16-byte identifiers. Random bytes and parsed text both end in
 * the same array, which the text form spells as 36 characters and the hash folds into one number.
 * Parsing is built in one of two ways, with SSE2 or with lookup tables, and both accept the same
 * texts and give the same bytes. No state is kept between calls.
 */
#include "Platform/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "Platform/CodedError.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessal {
namespace {

#if !defined(__SSE2__)
// The value of each hex digit; -1 for every other byte.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    // Signed, so that the -1 of a byte that is no digit keeps its sign when parse combines the
    // values.
    std::array<std::int8_t, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[c] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
                    : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
                    : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                           : std::int8_t{-1};
    }
    return values;
}();

// Where each byte's two digits start in the 8-4-4-4-12 form.
constexpr std::array<std::uint8_t, 16> kDigitOffsets{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
#endif

}  // namespace

Uuid Uuid::random() {
    // The kernel's generator: programs that make identifiers (the Chrome host among
    // them) need not load a cryptography library for it.
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so the loop goes on from where the last call
    // ended.
    while (filled < bytes.size()) {
        const ssize_t count = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        // A signal that arrives before any byte was read is no failure; the call is made again.
        if (count < 0 && errno == EINTR) continue;
        // Zero bytes counts as failure too, or the loop could spin for ever.
        if (count <= 0) throw CodedError("tessal.random", errno, "The system's random source is unavailable.");
        filled += static_cast<std::size_t>(count);
    }
    // The high half becomes the version digit 4 and the low half stays random: 0xAB turns into
    // 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // The top two bits become 10, the standard variant, so the fourth group starts with 8, 9, A or
    // B: 0xFF turns into 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // The length is tested first: it keeps the four index reads, and the 16-byte loads below,
    // inside the text. The last load ends exactly at character 35.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
#if defined(__SSE2__)
    // Sixteen digits at a time, gathered by byte shifts from three loads of the text
    // (0-7, 9-12, 14-17, then 19-22, 24-35): each checked and turned into its value, then
    // the pairs joined into bytes.
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));         // 0-15
    const __m128i middle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + 16));  // 16-31
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + 20));    // 20-35
    const __m128i firstEight = _mm_setr_epi32(-1, -1, 0, 0);
    const __m128i firstFour = _mm_setr_epi32(-1, 0, 0, 0);
    const __m128i fourAtEight = _mm_setr_epi32(0, 0, -1, 0);
    const __m128i twoAtTwelve = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0);
    const __m128i halves[2] = {
        _mm_or_si128(_mm_or_si128(_mm_and_si128(head, firstEight), _mm_and_si128(_mm_srli_si128(head, 1), fourAtEight)),
                     _mm_or_si128(_mm_and_si128(_mm_srli_si128(head, 2), twoAtTwelve), _mm_slli_si128(middle, 14))),
        _mm_or_si128(_mm_and_si128(_mm_srli_si128(middle, 3), firstFour), _mm_andnot_si128(firstFour, tail)),
    };
    for (int half = 0; half < 2; ++half) {
        const __m128i characters = halves[half];
        const __m128i decimal = _mm_sub_epi8(characters, _mm_set1_epi8('0'));
        // Setting bit 0x20 folds upper case into lower, so both cases give 0 to 5 for a to f.
        const __m128i letter = _mm_sub_epi8(_mm_or_si128(characters, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        // The saturating subtraction leaves zero only for 0 to 9. A character below '0' has
        // wrapped round to a large value ('/' becomes 255) and fails as well.
        const __m128i isDecimal = _mm_cmpeq_epi8(_mm_subs_epu8(decimal, _mm_set1_epi8(9)), _mm_setzero_si128());
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_subs_epu8(letter, _mm_set1_epi8(5)), _mm_setzero_si128());
        if (_mm_movemask_epi8(_mm_or_si128(isDecimal, isLetter)) != 0xFFFF) return std::nullopt;
        // Each mask keeps the value from its own kind: '7' gives 7, while 'C' gives 2 and then 12.
        const __m128i values = _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                                            _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
        // Each 16-bit lane holds a pair: the first digit is the high half of its byte.
        const __m128i joined =
            _mm_or_si128(_mm_and_si128(_mm_slli_epi16(values, 4), _mm_set1_epi16(0x00F0)), _mm_srli_epi16(values, 8));
        // Each lane holds at most 255, so the saturating pack changes no value; its low eight
        // bytes are this half of the identifier.
        const __m128i packed = _mm_packus_epi16(joined, joined);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes.data() + 8 * half), packed);
    }
#else
    int invalid = 0;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        const int high = kHexValues[static_cast<unsigned char>(text[kDigitOffsets[index]])];
        const int low = kHexValues[static_cast<unsigned char>(text[kDigitOffsets[index] + 1])];
        // One -1 makes the result negative for good, so a single test after the loop covers all 32
        // digits.
        invalid |= high | low;
        bytes[index] = static_cast<std::uint8_t>(((high & 0xF) << 4) | (low & 0xF));
    }
    if (invalid < 0) return std::nullopt;
#endif
    return Uuid(bytes);
}

std::string Uuid::text() const {
    std::string out;
    appendText(out);
    return out;
}

void Uuid::appendText(std::string& out) const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[36];
    for (std::size_t index = 0, at = 0; index < bytes_.size(); ++index) {
        // Hyphens fall before bytes 4, 6, 8 and 10, that is after 8, 12, 16 and 20 digits.
        if (index == 4 || index == 6 || index == 8 || index == 10) text[at++] = '-';
        text[at++] = kHex[bytes_[index] >> 4];
        text[at++] = kHex[bytes_[index] & 0xF];
    }
    // The buffer is exactly 32 digits and 4 hyphens with no terminating zero, so the length must
    // be passed.
    out.append(text, sizeof text);
}

}  // namespace tessal

// Mixes in all sixteen bytes, so equal identifiers hash alike. Each byte is XOR-ed in before the
// multiplication, which makes its position count; the unsigned product simply wraps.
std::size_t std::hash<tessal::Uuid>::operator()(const tessal::Uuid& id) const noexcept {
    std::size_t value = 1469598103934665603ULL;
    for (auto byte : id.bytes()) {
        value = (value ^ byte) * 1099511628211ULL;
    }
    return value;
}

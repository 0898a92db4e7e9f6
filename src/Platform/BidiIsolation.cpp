/*
 * Decodes text into scalars, marks which of them stay, and encodes the result again as UTF-8. One
 * pairing pass, built on a stack of open controls, serves both the function that only drops
 * unpaired controls and the one that may also wrap the text in an isolate. The single-line
 * function takes another route: it turns breaks and tabs into spaces and leaves the choice of
 * controls to controlsOutsideEmoji. Each vector of flags runs parallel to the scalars it was
 * computed from, so the two must be walked with the same index.
 */
#include "Platform/BidiIsolation.h"

#include <unicode/uchar.h>

#include <vector>

#include "Platform/Text.h"
#include "Platform/TextControls.h"

namespace tessal::text {
namespace {

constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopIsolate = 0x2069;
constexpr char32_t kPopFormatting = 0x202C;

// U+202C lies between these values but closes an embedding, so a plain range test would be wrong
// here.
bool opensEmbedding(char32_t c) { return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E; }
bool opensIsolate(char32_t c) { return c >= 0x2066 && c <= 0x2068; }
// Line ends end every embedding and isolate (each line is its own paragraph).
bool endsParagraph(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85 || c == 0x2029;
}

// Nothing below U+0590 is a right-to-left letter or a directional control, so Latin, Greek and
// Cyrillic text skips the ICU lookup.
bool needsIsolation(char32_t c) {
    if (c < 0x0590) return false;
    switch (u_charDirection(static_cast<UChar32>(c))) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        case U_LEFT_TO_RIGHT_EMBEDDING:
        case U_LEFT_TO_RIGHT_OVERRIDE:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_POP_DIRECTIONAL_FORMAT:
        case U_LEFT_TO_RIGHT_ISOLATE:
        case U_RIGHT_TO_LEFT_ISOLATE:
        case U_FIRST_STRONG_ISOLATE:
        case U_POP_DIRECTIONAL_ISOLATE:
            return true;
        default:
            return false;
    }
}

// Which scalars are kept: openers matched by a later closer of their kind in the same
// line, as the bidirectional algorithm matches them (a PDI also closes the embeddings
// opened inside its isolate, which then count as unpaired).
std::vector<bool> pairedControls(const std::vector<char32_t>& scalars) {
    std::vector<bool> keep(scalars.size(), true);
    // Indexes into `scalars` of the openers still waiting for a closer, innermost last.
    std::vector<std::size_t> open;
    const auto dropOpen = [&](std::size_t until) {
        while (open.size() > until) {
            keep[open.back()] = false;
            open.pop_back();
        }
    };
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (opensEmbedding(c) || opensIsolate(c)) {
            open.push_back(i);
        } else if (c == kPopFormatting) {
            // Only the innermost opener counts: a pop inside an isolate cannot close an embedding
            // opened outside it, and is dropped.
            if (!open.empty() && opensEmbedding(scalars[open.back()]))
                open.pop_back();
            else
                keep[i] = false;
        } else if (c == kPopIsolate) {
            // Ends one past the stack position of the innermost isolate, or at 0 when there is
            // none. With an isolate and then an embedding open it goes from 2 to 1; dropOpen(1)
            // discards the embedding and the pop below takes the isolate, which stays kept.
            std::size_t isolate = open.size();
            while (isolate > 0 && !opensIsolate(scalars[open[isolate - 1]])) --isolate;
            if (isolate == 0) {
                keep[i] = false;
            } else {
                dropOpen(isolate);
                open.pop_back();
            }
        } else if (endsParagraph(c)) {
            dropOpen(0);
        }
    }
    // Openers left at the end of the text have no closer either.
    dropOpen(0);
    return keep;
}

// Whether anything outside the text's own closed isolates can reorder what stands
// around it: a right-to-left letter, an embedding or override, or an unpaired control.
bool leaks(const std::vector<char32_t>& scalars, const std::vector<bool>& keep) {
    int depth = 0;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        // Tested first, so that each closer reaching the count below has its opener and `depth`
        // cannot fall below zero.
        if (!keep[i]) return true;
        if (opensIsolate(c)) {
            ++depth;
        } else if (c == kPopIsolate) {
            --depth;
        } else if (endsParagraph(c)) {
            depth = 0;
        } else if (depth == 0 && needsIsolation(c)) {
            return true;
        }
    }
    return false;
}

// Unlike endsParagraph this takes in VT, FF and U+2028, and leaves out 0x1C to 0x1E, which are not
// turned into spaces.
bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string oneLine(std::string_view text) {
    // Line breaks and tabs first, so that the controls dropped next are the rest.
    std::vector<char32_t> spaced;
    spaced.reserve(text.size());
    bool afterCarriageReturn = false;
    for (const Utf8Scalar& scalar : Utf8Scalars(text)) {
        const char32_t c = scalar.valid ? scalar.value : 0xFFFD;
        // The CR has already given its space, so "a\r\nb" becomes "a b", while LF followed by CR
        // gives two spaces.
        const bool crlf = afterCarriageReturn && c == U'\n';
        afterCarriageReturn = c == U'\r';
        if (crlf) continue;
        spaced.push_back(isLineBreak(c) || c == U'\t' ? U' ' : c);
    }
    const std::vector<bool> controls = controlsOutsideEmoji(spaced);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < spaced.size(); ++i)
        if (!controls[i]) out += fromScalar(spaced[i]);
    return out;
}

std::string droppingUnpairedDirectionalControls(std::string_view text) {
    const std::vector<char32_t> all = scalars(text);
    const std::vector<bool> keep = pairedControls(all);
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (keep[i]) result += fromScalar(all[i]);
    return result;
}

std::string isolated(std::string_view text) {
    bool needed = false;
    // A first pass without building any vector, since text with nothing directional in it is
    // returned unchanged.
    for (const Utf8Scalar scalar : Utf8Scalars(text)) {
        if (needsIsolation(scalar.value)) {
            needed = true;
            break;
        }
    }
    if (!needed) return std::string(text);
    const std::vector<char32_t> all = scalars(text);
    const std::vector<bool> keep = pairedControls(all);
    if (!leaks(all, keep)) return std::string(text);
    std::string result = fromScalar(kFirstStrongIsolate);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (keep[i]) result += fromScalar(all[i]);
    // The text's own unpaired closers are gone, so none of them can end the outer isolate early,
    // and no leftover opener can claim this closer.
    result += fromScalar(kPopIsolate);
    return result;
}

}  // namespace tessal::text

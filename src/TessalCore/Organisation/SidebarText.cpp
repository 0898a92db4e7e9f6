/*
 * Compares and cleans names and paths so that spellings which are canonically equivalent count as
 * one text. Comparison and folding answer ASCII input directly and leave the rest to the Unicode
 * functions in text::. Both name functions trim and normalise, but typedName() refuses a name over
 * the limits while nameFromFolder() cuts it to fit. CanonicalTextSet keys its entries with
 * canonicalKey(), so it agrees with canonicallyEqual().
 */
#include "TessalCore/Organisation/SidebarText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Platform/Text.h"

namespace tessal::sidebar_text {
namespace {

// Tests eight bytes at a time: the mask picks the top bit of each byte, which ASCII never sets.
// memcpy allows a read from an unaligned address, and the second loop takes the last zero to seven
// bytes. Empty text counts as ASCII.
bool isAscii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

// Cc and Cf; ASCII text needs no Unicode data (its only controls are Cc).
bool containsControl(std::string_view text) {
    if (!isAscii(text)) return text::containsControlCharacters(text);
    return std::any_of(text.begin(), text.end(), [](char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

std::string canonicalKey(std::string_view text) {
    // ASCII is its own NFC form; most paths and names never reach ICU.
    if (isAscii(text)) return std::string(text);
    return text::nfc(text);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Two different ASCII texts are settled here, but a mixed pair is not: the Kelvin sign U+212A
    // normalises to a plain "K".
    if (isAscii(a) && isAscii(b)) return false;
    return text::nfc(a) == text::nfc(b);
}

std::string foldedKey(std::string_view name) {
    if (isAscii(name)) {
        std::string folded(name);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    // The first NFC makes composed and decomposed spellings fold alike; the second is needed
    // because folding can leave text that is not in NFC.
    return text::nfc(text::caseFolded(text::nfc(name)));
}

bool isTrimmed(char32_t scalar) {
    // General category Z (Zs, Zl, Zp), then the tab, line breaks and NEL.
    switch (scalar) {
        case 0x0020:
        case 0x00A0:
        case 0x1680:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0x2028:
        case 0x2029:
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0085:
            return true;
        default:
            // U+2000 to U+200A are spaces of various widths; the zero-width space U+200B lies
            // outside and is not trimmed.
            return scalar >= 0x2000 && scalar <= 0x200A;
    }
}

std::string trimmed(std::string_view text) {
    auto scalars = text::scalars(text);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && isTrimmed(scalars[begin])) ++begin;
    while (end > begin && isTrimmed(scalars[end - 1])) --end;
    if (begin == 0 && end == scalars.size()) return std::string(text);
    return text::fromScalars(std::vector<char32_t>(scalars.begin() + begin, scalars.begin() + end));
}

std::string typedName(std::string_view text) {
    std::string name = text::nfc(trimmed(text));
    // Length is measured after NFC, in the form that is stored. The byte limit comes first, so
    // graphemes are counted on 320 bytes at most.
    if (name.empty() || name.size() > kMaximumNameBytes || containsControl(name)) return {};
    if (text::graphemeCount(name) > kMaximumNameCharacters) return {};
    return name;
}

std::string nameFromFolder(std::string_view folderName) {
    std::vector<char32_t> kept;
    // Controls go before the trim, so that a space hidden behind one at either end is trimmed as
    // well.
    for (const char32_t scalar : text::scalars(folderName))
        if (!text::isControl(scalar)) kept.push_back(scalar);
    std::string name = text::nfc(trimmed(text::fromScalars(kept)));
    if (name.size() > kMaximumNameBytes || text::graphemeCount(name) > kMaximumNameCharacters) {
        std::string cut;
        std::size_t count = 0;
        for (const auto& grapheme : text::graphemes(name)) {
            // Whole clusters only, so no character is split: with 318 bytes kept, a cluster of
            // three would make 321 and ends the cut.
            if (count == kMaximumNameCharacters || cut.size() + grapheme.size() > kMaximumNameBytes) break;
            cut += grapheme;
            ++count;
        }
        // The cut can end just after a space, hence the second trim.
        name = text::nfc(trimmed(cut));
    }
    return name.empty() ? std::string("\xEF\xBF\xBD") : name;
}

std::string standardizedPath(std::string_view path) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    // "/a/./b//../c" keeps a, skips ".", keeps b, skips the empty part, drops b at ".." and adds
    // c, giving "/a/c". With `<=`, a trailing slash yields one last empty component, which is
    // skipped.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view component = path.substr(start, slash - start);
        if (component == "..") {
            // Above the root there is nothing to go back to.
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = slash + 1;
    }
    // Reached by "/", "/.." and the empty text alike.
    if (components.empty()) return "/";
    std::string result;
    for (auto component : components) {
        result += '/';
        result += component;
    }
    return result;
}

bool isAcceptablePath(std::string_view path) {
    // Format characters (a direction override, a zero-width space) are legal in a Linux
    // folder name and the workspace opens such a folder, so only control codes are refused.
    if (path.empty() || path.front() != '/' || path.size() > 4096) return false;
    if (isAscii(path)) return !containsControl(path);
    // Checked before the scalars are decoded. The loop then also refuses U+0080 to U+009F,
    // controls that the ASCII branch cannot meet.
    if (!text::isValidUtf8(path)) return false;
    for (const text::Utf8Scalar scalar : text::Utf8Scalars(path))
        if (scalar.value < 0x20 || (scalar.value >= 0x7F && scalar.value <= 0x9F)) return false;
    return true;
}

std::string lastPathComponent(std::string_view standardized) {
    if (standardized == "/" || standardized.empty()) return std::string(standardized);
    // Relies on the standard form: a trailing slash would give an empty name.
    auto slash = standardized.rfind('/');
    return std::string(slash == std::string_view::npos ? standardized : standardized.substr(slash + 1));
}

bool CanonicalTextSet::insert(std::string_view text) {
    // emplace leaves an existing entry alone, so the first spelling stays.
    return texts_.emplace(canonicalKey(text), std::string(text)).second;
}

void CanonicalTextSet::erase(std::string_view text) { texts_.erase(canonicalKey(text)); }

bool CanonicalTextSet::contains(std::string_view text) const { return texts_.count(canonicalKey(text)) > 0; }

std::vector<std::string> CanonicalTextSet::values() const {
    std::vector<std::string> result;
    result.reserve(texts_.size());
    for (const auto& [key, text] : texts_) result.push_back(text);
    return result;
}

// Compares keys only, so sets holding different spellings of the same texts are equal. Both maps
// are ordered by key, which makes a pairwise walk enough; the size check keeps it from running
// past the end of `b`.
bool operator==(const CanonicalTextSet& a, const CanonicalTextSet& b) {
    if (a.texts_.size() != b.texts_.size()) return false;
    return std::equal(a.texts_.begin(), a.texts_.end(), b.texts_.begin(),
                      [](const auto& x, const auto& y) { return x.first == y.first; });
}

}  // namespace tessal::sidebar_text

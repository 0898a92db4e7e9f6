#pragma once

// Unicode text helpers over ICU. All text is UTF-8; "characters" are extended
// grapheme clusters; case operations use the root locale.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessal::text {

bool isValidUtf8(std::string_view bytes);
// Replaces every invalid sequence with U+FFFD (as a decoder that repairs would).
std::string sanitizeUtf8(std::string_view bytes);

// How many bytes at the end (0 to 3) begin a character that more bytes could still
// complete. A reader that decodes bytes as they arrive keeps these for the next piece;
// anything else, valid or not, decodes the same now as later.
std::size_t incompleteUtf8Tail(std::string_view bytes);

// Longest prefix of at most `maxBytes` bytes that does not split a scalar.
// Input is expected to be valid UTF-8; invalid input never yields a partial sequence
// past a lead byte.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);
// Longest suffix of at most `maxBytes` bytes that does not split a scalar.
std::string_view utf8Suffix(std::string_view text, std::size_t maxBytes);

// One scalar of UTF-8 text and the bytes it takes. An ill-formed sequence (its maximal
// subpart, as ICU and the WHATWG decoder count it) reads as one U+FFFD that is not
// `valid`, so every decoder of this code base sees invalid bytes alike.
struct Utf8Scalar {
    char32_t value = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
    bool valid = false;
};

// The scalar that starts at byte `offset`, which must lie inside `text`.
Utf8Scalar scalarAt(std::string_view text, std::size_t offset);

// The scalars of UTF-8 text in order, read in place:
// `for (text::Utf8Scalar scalar : text::Utf8Scalars(bytes))`. For a copy of the values
// use `scalars`.
class Utf8Scalars {
public:
    class iterator {
    public:
        using value_type = Utf8Scalar;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(std::string_view text, std::size_t offset) : text_(text) { read(offset); }
        const Utf8Scalar& operator*() const { return current_; }
        const Utf8Scalar* operator->() const { return &current_; }
        iterator& operator++() {
            read(current_.offset + current_.length);
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return current_.offset == other.current_.offset; }

    private:
        void read(std::size_t offset) {
            current_ = offset < text_.size() ? scalarAt(text_, offset) : Utf8Scalar{0, text_.size(), 0, false};
        }
        std::string_view text_;
        Utf8Scalar current_;
    };

    explicit Utf8Scalars(std::string_view text) : text_(text) {}
    iterator begin() const { return iterator(text_, 0); }
    iterator end() const { return iterator(text_, text_.size()); }

private:
    std::string_view text_;
};

// Unicode scalars.
std::vector<char32_t> scalars(std::string_view text);
std::string fromScalars(const std::vector<char32_t>& scalars);
std::string fromScalar(char32_t scalar);
// Appends the UTF-8 of `scalar`, which must be a Unicode scalar value (no surrogate, at
// most U+10FFFF).
void appendScalar(std::string& out, char32_t scalar);
// Writes the same bytes (at most four) at `to` and returns their end.
char* writeScalar(char* to, char32_t scalar);
std::size_t scalarCount(std::string_view text);

// UTF-16 code unit count (for Parts that measure in UTF-16).
std::size_t utf16Length(std::string_view text);

// Extended grapheme clusters.
std::size_t graphemeCount(std::string_view text);
// The first `count` grapheme clusters; reads only as far as they reach.
std::string graphemePrefix(std::string_view text, std::size_t count);
// The byte length of the first `count` grapheme clusters.
std::size_t graphemePrefixSize(std::string_view text, std::size_t count);
// The last `count` grapheme clusters.
std::string graphemeSuffix(std::string_view text, std::size_t count);
std::vector<std::string> graphemes(std::string_view text);

// Trims Unicode white space and newlines (White_Space property) from both ends.
std::string trimmed(std::string_view text);
bool isWhitespaceOrEmpty(std::string_view text);
bool isWhitespace(char32_t scalar);  // White_Space property
// The one control-character set of the application: general categories Cc (control
// codes, tabs and line breaks among them) and Cf (format characters such as U+200B,
// the byte order mark and bidirectional overrides).
bool isControl(char32_t scalar);
// True when any scalar is a control character; `allowNewlinesAndTabs` exempts \n, \r, \t.
bool containsControlCharacters(std::string_view text, bool allowNewlinesAndTabs = false);
// The same, except for the format characters that belong inside an emoji: U+200D between
// two emoji (a joined sequence such as a person at a computer) and the tag characters of
// a flag (U+E0020 to U+E007E after U+1F3F4, ended by U+E007F). Every other format
// character (bidirectional controls, U+200B, the byte order mark) still counts.
bool containsControlCharactersOutsideEmoji(std::string_view text);
// The one set of characters a reader cannot see or takes for a line's end, which the
// reviews write as escapes: control codes (line feeds and tabs among them), format
// characters (bidirectional controls, tags, the soft hyphen, joiners, invisible
// operators), line and paragraph separators, default-ignorable code points (variation
// selectors, the combining grapheme joiner, the ranges kept for future ones) and the
// fillers drawn blank (the Hangul fillers, the blank Braille pattern).
bool isHidden(char32_t scalar);
// Whether a character beyond ASCII is drawn like ASCII punctuation or a symbol, by its
// compatibility form ("＠" U+FF20, "／" U+FF0F), by the mapping of international domain
// names ("。" U+3002 and "｡" U+FF61 are full stops there) or by Unicode's confusables ("∕"
// U+2215, "⁄" U+2044, "․" U+2024), or is a mark drawn through or around its letter (the
// overlays such as U+0338, the enclosing marks, the marks for symbols): a shown address
// keeps it escaped. In TextConfusables.cpp, for it alone needs ICU's i18n library.
bool looksLikeAsciiSymbol(char32_t scalar);
bool isMark(char32_t scalar);         // general category M (combining marks)
bool isPunctuation(char32_t scalar);  // general category P

// Root-locale case mapping (never Turkish dotless-i rules).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
std::string caseFolded(std::string_view text);

// Unicode normalisation form C.
std::string nfc(std::string_view text);

// Compares like a file manager sorts: case-insensitive, digits by numeric value
// (ICU collation, root locale, numeric on). Returns <0, 0 or >0.
int compareNumeric(std::string_view a, std::string_view b);

// Windows-1252 to UTF-8 (for bytes that are not valid UTF-8 where a Part asks for it).
std::string fromWindows1252(std::string_view bytes);

// Splits on a separator string (empty pieces kept).
std::vector<std::string> split(std::string_view text, std::string_view separator);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
// Replaces every occurrence of `from` (non-empty) with `to`.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);
// `text` with & < > " ' as XML's entities: safe as element content and as an attribute value.
std::string xmlEscaped(std::string_view text);

// Whether `needle` occurs in `text` when letter case and accents are ignored (ICU
// collation search at primary strength, root locale). An empty needle is found.
bool containsIgnoringCaseAndAccents(std::string_view text, std::string_view needle);
// The one case-and-accent fold: NFD, nonspacing marks (Mn) removed, then case-folded
// (root locale), so "Café?" and "CAFE?" fold alike. For de-duplication and matching.
std::string caseAndAccentFolded(std::string_view text);
// General categories L (letters) and N (numbers).
bool isLetterOrNumber(char32_t scalar);

}  // namespace tessal::text

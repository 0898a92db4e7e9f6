#pragma once

// A forward-only reader for one large document decoded into records in one pass (the
// chat history): simdjson finds the document's tokens and checks its UTF-8, and each
// value is then read where it lies in the text, once and in the order written, with no
// tree built first. It accepts nothing Platform/Json.h's strict parser refuses, reads
// every value as it does (every value it skips is checked all the same), and refuses
// with one plain DecodingError and no key path: it is for a fast path whose refusals go
// to the strict reader, which words them. For values read more than once, out of order,
// or with errors that name their key, use JsonReader.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/JsonKeyHead.h"

namespace tessal {

// The walk over the tokens of a document a JsonCursorReader reads, which its cursors
// share: where each token starts (a string's opening quote, a number's or literal's first
// byte, each bracket, colon and comma), as simdjson's first stage finds them; a token ends
// where the next starts, less the spaces before it. The mark past the last token points
// at the byte past the text, a space (a streamed line's line feed among them) or a NUL,
// which starts none, so that every step refuses there. Its common steps are inline: a
// history has millions of tokens.
class JsonCursorWalk {
private:
    friend class JsonCursor;
    friend class JsonCursorReader;

    JsonCursorWalk(const char* text, const std::uint32_t* tokens, const std::uint32_t* end)
        : text_(text), at_(tokens), end_(end) {}

    [[noreturn]] static void refuse();
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    char current() const { return text_[*at_]; }
    // Where the token at the walk, which starts at `start`, ends: before the next token's
    // start and the spaces ahead of it.
    const char* tokenStop(const char* start) const {
        const char* stop = text_ + at_[1];
        while (stop > start && isSpace(stop[-1])) --stop;
        return stop;
    }
    void expect(char c) {
        if (current() != c) refuse();
        ++at_;
    }
    // Steps into a container: false, and past it, when it is empty.
    bool opens(char open, char close) {
        expect(open);
        if (current() != close) return true;
        ++at_;
        return false;
    }
    // Steps past a comma (true) or the container's end (false).
    bool continues(char close) {
        if (current() == ',') {
            ++at_;
            return true;
        }
        expect(close);
        return false;
    }

    // The text between the quotes of the string at the walk, escapes and all.
    std::string_view rawString() {
        const char* start = text_ + *at_;
        if (*start != '"') refuse();
        // In compact text the closing quote stands right before the next token.
        const char* stop = text_ + at_[1];
        if (stop[-1] != '"') stop = tokenStop(start);
        if (stop - start < 2 || stop[-1] != '"') refuse();
        ++at_;
        return {start + 1, static_cast<std::size_t>(stop - start - 2)};
    }

    // A member's key and colon: the key's index among `keys` (looked for from `next` on,
    // by length and head, see JsonKeyHead.h), or `count` once an unknown member has been
    // checked and skipped.
    [[gnu::always_inline]] std::size_t member(const std::string_view* keys, const std::uint64_t* heads,
                                              std::size_t count, std::size_t next) {
        const std::string_view key = rawString();
        expect(':');
        // Eight bytes past a key's start are always there: the text is padded.
        const std::uint64_t head = json_key::headAt(key);
        for (std::size_t tried = 0, index = next; tried < count; ++tried) {
            if (json_key::same(key, head, keys[index], heads[index])) return index;
            index = index + 1 == count ? 0 : index + 1;
        }
        skipUnknown(key);
        return count;
    }
    void skipUnknown(std::string_view key);
    std::string_view text(std::string_view raw);
    void assign(std::string_view raw, std::string& out);
    void literal(std::string_view word);
    double number();
    void skip(int depth);
    void finish() const;

    const char* text_;
    const std::uint32_t* at_;   // the next token
    const std::uint32_t* end_;  // past the last token
};

// One value of the document a JsonCursorReader is reading. Each value is read at most
// once: by one of the readers below, or, when its visit leaves it unread, checked and
// skipped. A cursor lives only as long as the visit that hands it out.
class JsonCursor {
public:
    // True, and the null read, for a null; false, and the value left to read, otherwise.
    bool isNull() {
        if (walk_.current() != 'n') return false;
        walk_.literal("null");
        read_ = true;
        return true;
    }
    // The text of a string, valid until the next string read on this thread.
    std::string_view string() {
        read_ = true;
        return walk_.text(walk_.rawString());
    }
    // The same, written into `out` (its buffer reused).
    void string(std::string& out) {
        read_ = true;
        walk_.assign(walk_.rawString(), out);
    }
    // The text between a string's quotes as written, escapes left in: for a value no
    // valid form of which holds a backslash (an identifier, the name of a case), so that
    // one written with an escape is refused by its reader.
    std::string_view escapedString() {
        read_ = true;
        return walk_.rawString();
    }
    // A number as the strict parser reads it as a double (an integer first as an integer).
    double number() {
        read_ = true;
        return walk_.number();
    }
    bool boolean() {
        read_ = true;
        const bool value = walk_.current() == 't';
        walk_.literal(value ? "true" : "false");
        return value;
    }

    // The members in the order written whose keys are among `keys`:
    // `visit(std::size_t index, JsonCursor& value)` with the key's index. Other members
    // are checked and skipped; a key written twice is visited twice. True when no member
    // was skipped.
    template <std::size_t N, typename Visit>
    [[gnu::always_inline]] bool members(const std::string_view (&keys)[N], Visit&& visit) {
        // Always inline, so that the heads of written-out keys are worked out while compiling.
        std::uint64_t heads[N];
        for (std::size_t index = 0; index < N; ++index) heads[index] = json_key::head(keys[index]);
        read_ = true;
        if (!walk_.opens('{', '}')) return true;
        // Each key is looked for from the one after the last found: members written in
        // the order asked cost one comparison each.
        std::size_t next = 0;
        bool allKnown = true;
        do {
            const std::size_t found = walk_.member(keys, heads, N, next);
            if (found < N) {
                next = found + 1 == N ? 0 : found + 1;
                JsonCursor value(walk_);
                visit(found, value);
                value.finish();
            } else {
                allKnown = false;
            }
        } while (walk_.continues('}'));
        return allKnown;
    }
    // Every member in the order written: `visit(std::string_view key, JsonCursor& value)`.
    template <typename Visit>
    void forEachMember(Visit&& visit) {
        read_ = true;
        if (!walk_.opens('{', '}')) return;
        std::string key;
        do {
            walk_.assign(walk_.rawString(), key);
            walk_.expect(':');
            JsonCursor value(walk_);
            visit(std::string_view(key), value);
            value.finish();
        } while (walk_.continues('}'));
    }
    // Every element in order: `visit(JsonCursor& element)`.
    template <typename Visit>
    void forEachElement(Visit&& visit) {
        read_ = true;
        if (!walk_.opens('[', ']')) return;
        do {
            JsonCursor value(walk_);
            visit(value);
            value.finish();
        } while (walk_.continues(']'));
    }

private:
    friend class JsonCursorReader;

    explicit JsonCursor(JsonCursorWalk& walk) : walk_(walk) {}

    // Checks and skips the value when its visit left it unread.
    void finish() {
        if (!read_) walk_.skip(1);
    }

    JsonCursorWalk& walk_;
    bool read_ = false;
};

// Reads documents one after another, the token finder's buffers kept for the next one.
// One reader serves one thread at a time.
class JsonCursorReader {
public:
    JsonCursorReader();
    ~JsonCursorReader();
    JsonCursorReader(const JsonCursorReader&) = delete;
    JsonCursorReader& operator=(const JsonCursorReader&) = delete;

    // The bytes past a text that the padded readers may read (their values do not matter).
    static constexpr std::size_t padding = 64;

    // Hands each element of the array `text` holds to `visit(JsonCursor&)`, then checks
    // that nothing follows the array. Throws DecodingError for any other document,
    // anything RFC 8259 refuses, invalid UTF-8, a lone surrogate, a number out of a
    // double's range, nesting deeper than 1024 levels in a skipped value, or a value
    // `visit` refuses. The text is read in place, with `padding` bytes past its end, and
    // must stay unchanged as long as the strings taken from it.
    template <typename Visit>
    void readArrayPadded(std::string_view text, Visit&& visit) {
        readPadded(text, [&](JsonCursor& root) { root.forEachElement(visit); });
    }
    // The same for a document of any kind: its value goes to `visit(JsonCursor&)`.
    template <typename Visit>
    void readPadded(std::string_view text, Visit&& visit) {
        JsonCursorWalk walk = tokens(text);
        JsonCursor root(walk);
        visit(root);
        root.finish();
        walk.finish();
    }
    // The same for a text without padding of its own: it is copied into a kept buffer.
    template <typename Visit>
    void readArray(std::string_view text, Visit&& visit) {
        readArrayPadded(padded(text), std::forward<Visit>(visit));
    }

private:
    // The walk over the tokens of `text`.
    JsonCursorWalk tokens(std::string_view text);
    std::string_view padded(std::string_view text);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessal

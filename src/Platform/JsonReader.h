#pragma once

// A fast, strict reader for hot or large JSON (streamed chunks, long histories):
// simdjson parses the text into read-only views, and the readers refuse a wrong
// type with the key path and the words of Platform/Json.h. It accepts exactly what
// RFC 8259 accepts (valid UTF-8, paired surrogates, nothing after the value).
// For building and writing documents, and for reading small ones, use Json.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Platform/JsonKeyHead.h"

namespace tessal {

// One value of a document parsed by a JsonReader. A view, and every string taken
// from it, stays valid until its reader parses the next document. A view made
// with the default constructor is null.
class JsonView {
public:
    enum class Kind { null, boolean, number, string, array, object };

    JsonView() = default;

    // Inline: readers ask it of nearly every member they take.
    Kind kind() const { return kindOfType(type_); }
    bool isNull() const { return kind() == Kind::null; }

    // Strict readers with Platform/Json.h's rules: a Boolean is never a number, and
    // an integer must be an integral number in range (3.0 is accepted, 3.5 is not).
    // `path` is this value's key path, used in error messages.
    std::string_view asString(std::string_view path = {}) const;
    bool asBool(std::string_view path = {}) const;
    std::int64_t asInt(std::string_view path = {}) const;
    double asDouble(std::string_view path = {}) const;

    // Object members; each throws DecodingError when this is not an object. A key
    // written twice counts by its last value; a null value counts as absent.
    std::optional<JsonView> member(std::string_view key, std::string_view path = {}) const;
    std::optional<std::string_view> optionalString(std::string_view key, std::string_view path = {}) const;
    std::optional<bool> optionalBool(std::string_view key, std::string_view path = {}) const;
    std::optional<std::int64_t> optionalInt(std::string_view key, std::string_view path = {}) const;
    // Several members in one pass, the way a record is decoded:
    // `auto [name, size] = object.members({"name", "size"});`.
    template <std::size_t N>
    [[gnu::always_inline]] std::array<std::optional<JsonView>, N> members(const std::string_view (&keys)[N],
                                                                          std::string_view path = {}) const {
        // Always inline, so that the heads of written-out keys are worked out while compiling.
        std::uint64_t heads[N];
        for (std::size_t index = 0; index < N; ++index) heads[index] = json_key::head(keys[index]);
        std::array<std::optional<JsonView>, N> values;
        pickMembers(keys, heads, values.data(), N, path);
        return values;
    }

    // The value as a tree of Platform/Json.h, exactly as its strict parser reads the
    // same text (integers as integers, a key written twice by its last value), for
    // records whose one decoder reads trees.
    nlohmann::ordered_json tree() const;

    // Every member in the order written: `visit(std::string_view key, const JsonView& value)`.
    template <typename Visit>
    void forEachMember(Visit&& visit, std::string_view path = {}) const {
        visitMembers(path, context(visit), [](void* target, std::string_view key, const JsonView& value) {
            (*static_cast<std::remove_reference_t<Visit>*>(target))(key, value);
        });
    }
    // How many elements an array holds, for reserving room: exact up to 16,777,215 and
    // that many for a larger array. Throws DecodingError when this is not an array.
    std::size_t elementCount(std::string_view path = {}) const;
    // Every element in order: `visit(std::size_t index, const JsonView& value)`.
    // Throws DecodingError when this is not an array.
    template <typename Visit>
    void forEachElement(Visit&& visit, std::string_view path = {}) const {
        visitElements(path, context(visit), [](void* target, std::size_t index, const JsonView& value) {
            (*static_cast<std::remove_reference_t<Visit>*>(target))(index, value);
        });
    }

private:
    friend struct JsonViewAccess;
    using MemberVisitor = void (*)(void*, std::string_view, const JsonView&);
    using ElementVisitor = void (*)(void*, std::size_t, const JsonView&);

    template <typename Visit>
    static void* context(Visit& visit) {
        return const_cast<void*>(static_cast<const void*>(std::addressof(visit)));
    }
    void visitMembers(std::string_view path, void* target, MemberVisitor visitor) const;
    void visitElements(std::string_view path, void* target, ElementVisitor visitor) const;
    void pickMembers(const std::string_view* keys, const std::uint64_t* heads, std::optional<JsonView>* values,
                     std::size_t count, std::string_view path) const;

    // The kind of the parser's mark of a value's type (checked against the parser in
    // the source); 0, a default view's, is null.
    static constexpr Kind kindOfType(unsigned char type) {
        switch (type) {
            case 't':
                return Kind::boolean;
            case 'l':
            case 'u':
            case 'd':
                return Kind::number;
            case '"':
                return Kind::string;
            case '[':
                return Kind::array;
            case '{':
                return Kind::object;
            default:
                return Kind::null;
        }
    }

    // The parser's own handle of the value (a document and a position in it), kept
    // as two words, and the parser's mark of the value's type, read once when the
    // view is made (0 for a default view).
    std::uint64_t handle_[2] = {0, 0};
    unsigned char type_ = 0;
};

// Parses documents one after another, reusing its buffers for small ones. One
// reader serves one thread at a time.
class JsonReader {
public:
    // What becomes of the buffers of a document larger than the small ones: released
    // at the next parse (a stream with one long line keeps no megabytes), or kept for
    // the next large document (a reader of whole files that come back, such as the
    // conversation history, where a new parser would cost more than the parse).
    enum class LargeDocuments { released, kept };

    explicit JsonReader(LargeDocuments large = LargeDocuments::released);
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // Throws DecodingError ("The data is not valid JSON.") for anything RFC 8259
    // refuses, invalid UTF-8, numbers that do not fit 64 bits, or nesting deeper than
    // 1024 levels.
    JsonView parse(std::string_view text);

    // The bytes past a text that parsePadded may read (their values do not matter).
    static constexpr std::size_t padding = 64;
    // The same as parse for a text followed by `padding` readable bytes (a buffer read
    // with that much to spare), which is then read in place instead of being copied.
    // The text must stay unchanged as long as the views.
    JsonView parsePadded(std::string_view text);
    // The same as parse for a text held in a string of the caller's (an event's data),
    // read in place: room for the padding is reserved past its end, its bytes left as
    // they are. The string must stay unchanged as long as the views.
    JsonView parseInPlace(std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessal

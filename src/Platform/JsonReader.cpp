#include "Platform/JsonReader.h"

#include <simdjson.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "Platform/Json.h"

namespace tessal {

static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);
static_assert(sizeof(simdjson::dom::element) == 16 && alignof(simdjson::dom::element) <= 8);
// An element is its tape reference alone: the document, then the index on its tape. The
// readers below walk the tape with the two words of a view.
static_assert(sizeof(simdjson::internal::tape_ref) == 16);
static_assert(offsetof(simdjson::internal::tape_ref, doc) == 0);
static_assert(offsetof(simdjson::internal::tape_ref, json_index) == 8);
// A key's first eight bytes are loaded as one word in the order json_key::head builds it.
static_assert(std::endian::native == std::endian::little);

// Moves simdjson's element in and out of a view. Both ways go word by word: the
// words were just stored one by one, and a single wide load of them would wait for
// those stores to finish, on every member of every document.
struct JsonViewAccess {
    static simdjson::dom::element element(const JsonView& view) {
        simdjson::dom::element element;
        auto* target = reinterpret_cast<unsigned char*>(&element);
        std::memcpy(target, &view.handle_[0], 8);
        std::memcpy(target + 8, &view.handle_[1], 8);
        return element;
    }

    static void assign(JsonView& view, const simdjson::dom::element& element) {
        const auto* source = reinterpret_cast<const unsigned char*>(&element);
        std::memcpy(&view.handle_[0], source, 8);
        std::memcpy(&view.handle_[1], source + 8, 8);
        view.type_ = static_cast<unsigned char>(element.type());
    }

    static JsonView view(const simdjson::dom::element& element) {
        JsonView view;
        assign(view, element);
        return view;
    }

    static simdjson::dom::element_type type(const JsonView& view) {
        return static_cast<simdjson::dom::element_type>(view.type_);
    }

    // The view's document and its place on the document's tape.
    static const simdjson::dom::document& document(const JsonView& view) {
        return *reinterpret_cast<const simdjson::dom::document*>(static_cast<std::uintptr_t>(view.handle_[0]));
    }
    static std::size_t index(const JsonView& view) { return static_cast<std::size_t>(view.handle_[1]); }

    // Points `view` at the value at `index` of the tape of `from`'s document, whose tape
    // word is `word`, without going through an element.
    static void place(JsonView& view, const JsonView& from, std::size_t index, std::uint64_t word) {
        const auto type = static_cast<unsigned char>(word >> 56);
        view.handle_[0] = from.handle_[0];
        view.handle_[1] = index;
        // The tape marks false apart from true; the element's type does not.
        view.type_ = type == 'f' ? static_cast<unsigned char>('t') : type;
    }

    // The inline kind agrees with the parser's marks.
    static_assert(JsonView::kindOfType(static_cast<unsigned char>(simdjson::dom::element_type::BOOL)) ==
                  JsonView::Kind::boolean);
    static_assert(JsonView::kindOfType(static_cast<unsigned char>(simdjson::dom::element_type::INT64)) ==
                  JsonView::Kind::number);
    static_assert(JsonView::kindOfType(static_cast<unsigned char>(simdjson::dom::element_type::UINT64)) ==
                  JsonView::Kind::number);
    static_assert(JsonView::kindOfType(static_cast<unsigned char>(simdjson::dom::element_type::DOUBLE)) ==
                  JsonView::Kind::number);
    static_assert(JsonView::kindOfType(static_cast<unsigned char>(simdjson::dom::element_type::STRING)) ==
                  JsonView::Kind::string);
    static_assert(JsonView::kindOfType(static_cast<unsigned char>(simdjson::dom::element_type::ARRAY)) ==
                  JsonView::Kind::array);
    static_assert(JsonView::kindOfType(static_cast<unsigned char>(simdjson::dom::element_type::OBJECT)) ==
                  JsonView::Kind::object);
    static_assert(JsonView::kindOfType(static_cast<unsigned char>(simdjson::dom::element_type::NULL_VALUE)) ==
                  JsonView::Kind::null);
};

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Documents up to this size reuse the reader's buffers; a larger one gets buffers of
// its own, dropped at the next parse, so that one long line does not keep megabytes
// alive for the rest of a stream.
constexpr std::size_t kReusedCapacity = 64 * 1024;

const char* typeName(JsonView::Kind kind) {
    switch (kind) {
        case JsonView::Kind::null:
            return "null";
        case JsonView::Kind::boolean:
            return "a Boolean";
        case JsonView::Kind::number:
            return "a number";
        case JsonView::Kind::string:
            return "a string";
        case JsonView::Kind::array:
            return "an array";
        case JsonView::Kind::object:
            return "an object";
    }
    return "an unknown value";
}

[[noreturn]] void typeMismatch(JsonView::Kind found, std::string_view expected, std::string_view path) {
    throw DecodingError(std::string(path), "Expected " + std::string(expected) + " but found " + typeName(found) + ".");
}

// Checks the view's type; a default view is null.
void require(const JsonView& view, element_type wanted, std::string_view expected, std::string_view path) {
    if (JsonViewAccess::type(view) != wanted) typeMismatch(view.kind(), expected, path);
}

// The tape of a parsed document, read where it lies: the object and array readers walk
// it with its two arrays at hand, instead of going through simdjson's iterators, which
// load them again from the document for every member (the stores into the caller's
// views may have changed them, as far as the compiler knows).
class Tape {
public:
    explicit Tape(const JsonView& view)
        : words_(JsonViewAccess::document(view).tape.get()),
          strings_(JsonViewAccess::document(view).string_buf.get()) {}

    std::uint64_t word(std::size_t index) const { return words_[index]; }

    // The index past the container that starts at `index`: its closing mark is the one before.
    std::size_t end(std::size_t index) const { return static_cast<std::uint32_t>(words_[index]) - 1; }

    // The string a string's tape word points at: its length, then its bytes.
    std::string_view string(std::uint64_t word) const { return stringAt(strings_, word); }

    static std::string_view stringAt(const std::uint8_t* strings, std::uint64_t word) {
        const std::uint8_t* at = strings + (word & simdjson::internal::JSON_VALUE_MASK);
        std::uint32_t size;
        std::memcpy(&size, at, sizeof size);
        return {reinterpret_cast<const char*>(at + sizeof size), size};
    }

    // The index of the value after the one at `index`: a container ends where its word
    // says, a number takes two words, anything else one.
    static std::size_t after(std::size_t index, std::uint64_t word) {
        switch (static_cast<unsigned char>(word >> 56)) {
            case '{':
            case '[':
                return static_cast<std::uint32_t>(word);
            case 'l':
            case 'u':
            case 'd':
                return index + 2;
            default:
                return index + 1;
        }
    }

private:
    const std::uint64_t* words_;
    const std::uint8_t* strings_;
};

}  // namespace

std::string_view JsonView::asString(std::string_view path) const {
    require(*this, element_type::STRING, "a string", path);
    const simdjson::dom::document& document = JsonViewAccess::document(*this);
    return Tape::stringAt(document.string_buf.get(), document.tape[JsonViewAccess::index(*this)]);
}

bool JsonView::asBool(std::string_view path) const {
    require(*this, element_type::BOOL, "a Boolean", path);
    return JsonViewAccess::element(*this).get_bool().value_unsafe();
}

std::int64_t JsonView::asInt(std::string_view path) const {
    if (kind() != Kind::number) typeMismatch(kind(), "an integer", path);
    element value = JsonViewAccess::element(*this);
    switch (value.type()) {
        case element_type::INT64:
            return value.get_int64().value_unsafe();
        case element_type::UINT64: {
            std::uint64_t number = value.get_uint64().value_unsafe();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                throw DecodingError(std::string(path), "The number does not fit.");
            }
            return static_cast<std::int64_t>(number);
        }
        default: {
            double number = value.get_double().value_unsafe();
            if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
                number < 9223372036854775808.0) {
                return static_cast<std::int64_t>(number);
            }
            throw DecodingError(std::string(path), "Expected an integer.");
        }
    }
}

double JsonView::asDouble(std::string_view path) const {
    if (kind() != Kind::number) typeMismatch(kind(), "a number", path);
    return JsonViewAccess::element(*this).get_double().value_unsafe();
}

void JsonView::pickMembers(const std::string_view* keys, const std::uint64_t* heads, std::optional<JsonView>* values,
                           std::size_t count, std::string_view path) const {
    require(*this, element_type::OBJECT, "an object", path);
    const Tape tape(*this);
    const std::size_t start = JsonViewAccess::index(*this);
    const std::size_t end = tape.end(start);
    // Each key is looked for from the one after the last found: members written in the
    // order asked cost one comparison each. A key written twice counts by its last
    // value, and a null one makes it absent again.
    std::size_t next = 0;
    for (std::size_t at = start + 1; at < end;) {
        const std::string_view key = tape.string(tape.word(at));
        const std::uint64_t head = json_key::headAt(key);
        const std::size_t valueAt = at + 1;
        const std::uint64_t value = tape.word(valueAt);
        at = Tape::after(valueAt, value);
        std::size_t index = next;
        for (std::size_t tried = 0; tried < count; ++tried) {
            if (json_key::same(key, head, keys[index], heads[index])) {
                if (static_cast<unsigned char>(value >> 56) == 'n') {
                    values[index].reset();
                } else {
                    // Made in place: a view copied right after it was written is slow.
                    if (!values[index]) values[index].emplace();
                    JsonViewAccess::place(*values[index], *this, valueAt, value);
                }
                next = index + 1 == count ? 0 : index + 1;
                break;
            }
            index = index + 1 == count ? 0 : index + 1;
        }
    }
}

std::optional<JsonView> JsonView::member(std::string_view key, std::string_view path) const {
    std::optional<JsonView> found;
    const std::uint64_t head = json_key::head(key);
    pickMembers(&key, &head, &found, 1, path);
    return found;
}

std::optional<std::string_view> JsonView::optionalString(std::string_view key, std::string_view path) const {
    if (auto value = member(key, path)) return value->asString(json::childPath(path, key));
    return std::nullopt;
}

std::optional<bool> JsonView::optionalBool(std::string_view key, std::string_view path) const {
    if (auto value = member(key, path)) return value->asBool(json::childPath(path, key));
    return std::nullopt;
}

std::optional<std::int64_t> JsonView::optionalInt(std::string_view key, std::string_view path) const {
    if (auto value = member(key, path)) return value->asInt(json::childPath(path, key));
    return std::nullopt;
}

namespace {

Json treeOf(const element& value) {
    switch (value.type()) {
        case element_type::NULL_VALUE:
            return Json();
        case element_type::BOOL:
            return Json(value.get_bool().value_unsafe());
        // The strict parser's number types: an integer as a signed one when it fits, as an
        // unsigned one when only that fits, anything else as a double.
        case element_type::INT64:
            return Json(value.get_int64().value_unsafe());
        case element_type::UINT64:
            return Json(value.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return Json(value.get_double().value_unsafe());
        case element_type::STRING:
            return Json(std::string(value.get_string().value_unsafe()));
        case element_type::ARRAY: {
            Json array = Json::array();
            auto& elements = array.get_ref<Json::array_t&>();
            simdjson::dom::array items = value.get_array().value_unsafe();
            elements.reserve(items.size());
            for (element item : items) elements.push_back(treeOf(item));
            return array;
        }
        case element_type::OBJECT: {
            Json object = Json::object();
            simdjson::dom::object fields = value.get_object().value_unsafe();
            for (auto field : fields) object[std::string(field.key)] = treeOf(field.value);
            return object;
        }
    }
    return Json();
}

}  // namespace

Json JsonView::tree() const {
    if (type_ == 0) return Json();  // a default view
    return treeOf(JsonViewAccess::element(*this));
}

void JsonView::visitMembers(std::string_view path, void* target, MemberVisitor visitor) const {
    require(*this, element_type::OBJECT, "an object", path);
    const Tape tape(*this);
    const std::size_t start = JsonViewAccess::index(*this);
    const std::size_t end = tape.end(start);
    JsonView value;
    for (std::size_t at = start + 1; at < end;) {
        const std::string_view key = tape.string(tape.word(at));
        const std::uint64_t word = tape.word(at + 1);
        JsonViewAccess::place(value, *this, at + 1, word);
        at = Tape::after(at + 1, word);
        visitor(target, key, value);
    }
}

std::size_t JsonView::elementCount(std::string_view path) const {
    require(*this, element_type::ARRAY, "an array", path);
    return JsonViewAccess::element(*this).get_array().value_unsafe().size();
}

void JsonView::visitElements(std::string_view path, void* target, ElementVisitor visitor) const {
    require(*this, element_type::ARRAY, "an array", path);
    const Tape tape(*this);
    const std::size_t start = JsonViewAccess::index(*this);
    const std::size_t end = tape.end(start);
    JsonView value;
    std::size_t index = 0;
    for (std::size_t at = start + 1; at < end;) {
        const std::uint64_t word = tape.word(at);
        JsonViewAccess::place(value, *this, at, word);
        at = Tape::after(at, word);
        visitor(target, index++, value);
    }
}

struct JsonReader::Impl {
    simdjson::dom::parser reused{kReusedCapacity};
    // Grows to the largest document seen when large documents are kept.
    std::unique_ptr<simdjson::dom::parser> large;
    LargeDocuments largeDocuments = LargeDocuments::released;
    // The padded copy of a large document, kept with the parser.
    std::unique_ptr<char[]> padded;
    std::size_t paddedCapacity = 0;

    // The parser for a document of `size` bytes, dropping the last large one's
    // buffers unless they are kept.
    simdjson::dom::parser& parserFor(std::size_t size);
};

JsonReader::JsonReader(LargeDocuments large) : impl_(std::make_unique<Impl>()) { impl_->largeDocuments = large; }

JsonReader::~JsonReader() = default;

static_assert(JsonReader::padding >= simdjson::SIMDJSON_PADDING);

namespace {

JsonView parseWith(simdjson::dom::parser& parser, const char* bytes, std::size_t size, bool copy) {
    element root;
    if (parser.parse(bytes, size, copy).get(root) != simdjson::SUCCESS) {
        throw DecodingError("", "The data is not valid JSON.");
    }
    return JsonViewAccess::view(root);
}

}  // namespace

simdjson::dom::parser& JsonReader::Impl::parserFor(std::size_t size) {
    const bool keep = largeDocuments == LargeDocuments::kept;
    if (!keep) large.reset();
    if (size <= kReusedCapacity) return reused;
    if (!large)
        large = keep ? std::make_unique<simdjson::dom::parser>() : std::make_unique<simdjson::dom::parser>(size);
    return *large;
}

JsonView JsonReader::parse(std::string_view text) {
    simdjson::dom::parser& parser = impl_->parserFor(text.size());
    if (impl_->largeDocuments == LargeDocuments::kept && text.size() > kReusedCapacity) {
        // Copied into the kept padded buffer: simdjson's own copy would be a new
        // allocation every time.
        const std::size_t needed = text.size() + simdjson::SIMDJSON_PADDING;
        if (impl_->paddedCapacity < needed) {
            impl_->padded.reset();
            impl_->padded.reset(new char[needed]);
            impl_->paddedCapacity = needed;
        }
        std::memcpy(impl_->padded.get(), text.data(), text.size());
        std::memset(impl_->padded.get() + text.size(), ' ', simdjson::SIMDJSON_PADDING);
        return parseWith(parser, impl_->padded.get(), text.size(), false);
    }
    // The text is copied into the parser's padded buffer: the caller's bytes need no
    // padding of their own.
    return parseWith(parser, text.data(), text.size(), true);
}

JsonView JsonReader::parsePadded(std::string_view text) {
    return parseWith(impl_->parserFor(text.size()), text.data(), text.size(), false);
}

JsonView JsonReader::parseInPlace(std::string& text) {
    // A string's capacity is allocated memory: once it reaches past the padding, the
    // copy into the parser's own padded buffer is not needed.
    text.reserve(text.size() + padding);
    return parsePadded(text);
}

}  // namespace tessal

/*
 * Collects number texts while nlohmann's SAX parser walks the document, without building a tree. A
 * stack of open containers supplies the path of the current value: objects contribute the last key
 * seen, arrays a running index. Each finished value must advance the index of its enclosing array,
 * or later elements would get wrong paths.
 */
#include "TessalModelData/Balances/TessalJSONNumberTexts.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "Platform/Json.h"

namespace tessal {
namespace {

// Integers arrive as exact machine integers; every other number with its text.
class NumberTextCollector : public nlohmann::json_sax<Json> {
public:
    std::map<std::string, std::string> numbers;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t value) override { return number(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return number(std::to_string(value)); }
    // The parsed double is ignored and the source text kept, so "12.50" stays "12.50".
    bool number_float(number_float_t, const string_t& text) override { return number(text); }
    bool string(string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }

    bool start_object(std::size_t) override {
        // The path is computed before the push, while the parent is still on top. In
        // {"data":{"limit_remaining":5}} the inner object gets "/data", and its number then lands
        // under "/data/limit_remaining".
        frames_.push_back({false, 0, currentPath()});
        return true;
    }
    bool key(string_t& name) override {
        pendingKey_ = name;
        return true;
    }
    bool end_object() override { return endContainer(); }
    bool start_array(std::size_t) override {
        frames_.push_back({true, 0, currentPath()});
        return true;
    }
    bool end_array() override { return endContainer(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Frame {
        bool isArray;
        std::size_t nextIndex;
        std::string path;
    };

    std::string currentPath() const {
        if (frames_.empty()) {
            return "";
        }
        const Frame& frame = frames_.back();
        std::string component = frame.isArray ? std::to_string(frame.nextIndex) : pendingKey_;
        std::string escaped;
        for (char c : component) {
            // Escaping as in JSON Pointer keeps a key "a/b" ("/a~1b") distinct from a key "b"
            // inside "a" ("/a/b").
            if (c == '~') {
                escaped += "~0";
            } else if (c == '/') {
                escaped += "~1";
            } else {
                escaped.push_back(c);
            }
        }
        return frame.path + "/" + escaped;
    }

    void valueDone() {
        if (!frames_.empty() && frames_.back().isArray) {
            ++frames_.back().nextIndex;
        }
    }

    bool scalar() {
        valueDone();
        return true;
    }

    bool number(std::string text) {
        numbers[currentPath()] = std::move(text);
        valueDone();
        return true;
    }

    bool endContainer() {
        // The pop comes first, so that valueDone counts the closed container in its parent: in
        // [5,[7],8] the paths are "/0", "/1/0" and "/2".
        frames_.pop_back();
        valueDone();
        return true;
    }

    std::vector<Frame> frames_;
    std::string pendingKey_;
};

}  // namespace

std::optional<std::map<std::string, std::string>> jsonNumberTexts(std::string_view text) {
    NumberTextCollector collector;
    // A syntax error discards the numbers gathered before it.
    if (!Json::sax_parse(text.begin(), text.end(), &collector)) return std::nullopt;
    return std::move(collector.numbers);
}

}  // namespace tessal

#include "ModelDomain/Development/DevelopmentJSONReader.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Json.h"

namespace tessal {
namespace {

// Unity builds share this namespace with other files, hence the long names.
using JsonValueKind = DevelopmentJSONValue::Kind;
using JsonVisitorPlace = DevelopmentJSONVisitor::Place;
using JsonTakeAction = DevelopmentJSONVisitor::Take::Action;

const char* jsonKindName(JsonValueKind kind) {
    switch (kind) {
        case JsonValueKind::string:
            return "a string";
        case JsonValueKind::number:
            return "a number";
        case JsonValueKind::boolean:
            return "a Boolean";
        case JsonValueKind::object:
            return "an object";
        case JsonValueKind::array:
            return "an array";
        case JsonValueKind::null:
            break;
    }
    return "null";
}

// Takes nlohmann's parser events (the parser of json::parse) and makes the visitor's calls.
// One value at a time is built: the one the visitor asked for, with its byte budget.
class DevelopmentJSONEventReader {
public:
    explicit DevelopmentJSONEventReader(DevelopmentJSONVisitor& visitor) : visitor_(visitor) {}

    bool null() {
        return scalar(JsonValueKind::null, [] { return DevelopmentJSONValue(); });
    }
    bool boolean(bool flag) {
        return scalar(JsonValueKind::boolean, [&] { return DevelopmentJSONValue::boolean(flag); });
    }
    bool number_integer(Json::number_integer_t number) { return numberValue(static_cast<double>(number)); }
    bool number_unsigned(Json::number_unsigned_t number) { return numberValue(static_cast<double>(number)); }
    bool number_float(Json::number_float_t number, const std::string&) { return numberValue(number); }
    // The parser's own buffer, which it clears before the next token: the text is moved out.
    bool string(std::string& text) {
        return scalar(JsonValueKind::string, [&] { return DevelopmentJSONValue(std::move(text)); });
    }
    bool binary(Json::binary_t&) { return true; }  // JSON text has none
    bool start_object(std::size_t) {
        open(JsonValueKind::object);
        return true;
    }
    bool start_array(std::size_t) {
        open(JsonValueKind::array);
        return true;
    }
    bool key(std::string& key) {
        Frame& frame = frames_.back();
        if (frame.mode == Mode::skipping) return true;
        if (frame.mode == Mode::building) count((frame.members > 0 ? 1 : 0) + json::compactStringByteCount(key) + 1);
        ++frame.members;
        frame.memberKey = std::move(key);
        return true;
    }
    bool end_object() {
        close();
        return true;
    }
    bool end_array() {
        close();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        throw DecodingError("", "The data is not valid JSON.");
    }

private:
    enum class Mode {
        entered,   // the visitor sees its members or elements
        building,  // part of the value being built
        skipping,  // passed over
    };

    struct Frame {
        JsonValueKind kind = JsonValueKind::object;
        Mode mode = Mode::skipping;
        std::size_t depth = 0;
        std::string key;  // where the container is in its parent
        std::size_t index = 0;
        std::size_t members = 0;  // members or elements begun so far
        std::string memberKey;    // the key of the member being read
        DevelopmentJSONObject object;
        DevelopmentJSONArray array;
    };

    // How a value that begins now is read: into the value being built, passed over, or as
    // the visitor takes it.
    struct Begun {
        Mode mode = Mode::skipping;
        std::optional<DevelopmentJSONVisitor::Take> take;  // present when the visitor was asked
        JsonVisitorPlace place;
    };

    Begun begin(JsonValueKind kind) {
        Begun begun;
        begun.place.depth = frames_.size();
        if (begun.place.depth > static_cast<std::size_t>(DevelopmentJSONValue::maximumDepth)) {
            json::fail({}, "The JSON value is nested too deeply.");
        }
        if (!frames_.empty()) {
            Frame& parent = frames_.back();
            if (parent.kind == JsonValueKind::array) {
                begun.place.index = parent.members++;
                if (parent.mode == Mode::building && begun.place.index > 0) count(1);
            } else {
                begun.place.key = parent.memberKey;
                begun.place.index = parent.members - 1;
            }
            if (parent.mode != Mode::entered) {
                // A comma counted above may have ended the build.
                begun.mode = frames_.back().mode;
                return begun;
            }
        }
        begun.take = visitor_.begin(begun.place, kind);
        begun.mode = begun.take->action == JsonTakeAction::enter   ? Mode::entered
                     : begun.take->action == JsonTakeAction::build ? Mode::building
                                                                   : Mode::skipping;
        return begun;
    }

    bool numberValue(double number) {
        return scalar(JsonValueKind::number, [&] { return DevelopmentJSONValue::number(number); });
    }

    template <class Make>
    bool scalar(JsonValueKind kind, Make make) {
        Begun begun = begin(kind);
        if (begun.mode == Mode::skipping) return true;
        DevelopmentJSONValue value = make();
        std::size_t bytes = compactByteCount(value);
        if (begun.take) {
            if (bytes > begun.take->limit) {
                visitor_.tooLarge(begun.place, kind);
            } else {
                visitor_.value(begun.place, std::move(value));
            }
            return true;
        }
        count(bytes);
        if (frames_.back().mode == Mode::building) insert(std::move(value));
        return true;
    }

    void open(JsonValueKind kind) {
        Begun begun = begin(kind);
        Frame frame;
        frame.kind = kind;
        frame.mode = begun.mode;
        frame.depth = begun.place.depth;
        frame.index = begun.place.index;
        if (begun.take) frame.key = begun.place.key;
        frames_.push_back(std::move(frame));
        if (begun.mode != Mode::building) return;
        if (begun.take) {
            buildRoot_ = frames_.size() - 1;
            buildCount_ = 0;
            buildLimit_ = begun.take->limit;
            overflowed_ = false;
        }
        count(1);
    }

    void close() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        const bool root = buildRoot_ == frames_.size();
        const JsonVisitorPlace place{frame.depth, frame.key, frame.index};
        if (frame.mode == Mode::entered) {
            visitor_.end(place, frame.kind);
            return;
        }
        if (frame.mode == Mode::building) count(1);
        if (!root) {
            if (frame.mode == Mode::building && !overflowed_) insert(std::move(frame));
            return;
        }
        buildRoot_.reset();
        if (overflowed_) {
            visitor_.tooLarge(place, frame.kind);
        } else if (frame.mode == Mode::building) {
            visitor_.value(place, valueOf(std::move(frame)));
        }
    }

    static DevelopmentJSONValue valueOf(Frame&& frame) {
        if (frame.kind == JsonValueKind::object) return DevelopmentJSONValue(std::move(frame.object));
        return DevelopmentJSONValue(std::move(frame.array));
    }

    void insert(Frame&& child) { insert(valueOf(std::move(child))); }

    // Into the container being built; a key written twice keeps its last value.
    void insert(DevelopmentJSONValue value) {
        Frame& parent = frames_.back();
        if (parent.kind == JsonValueKind::object) {
            parent.object.insert_or_assign(std::move(parent.memberKey), std::move(value));
        } else {
            parent.array.push_back(std::move(value));
        }
    }

    // Counts bytes of the value being built; past its limit, what was built is dropped and
    // the rest of it is passed over.
    void count(std::size_t bytes) {
        if (overflowed_) return;
        buildCount_ += bytes;
        if (buildCount_ <= buildLimit_) return;
        overflowed_ = true;
        for (std::size_t index = *buildRoot_; index < frames_.size(); ++index) {
            frames_[index].mode = Mode::skipping;
            frames_[index].object = {};
            frames_[index].array = {};
        }
    }

    DevelopmentJSONVisitor& visitor_;
    std::vector<Frame> frames_;
    std::optional<std::size_t> buildRoot_;  // the frame of the object or array being built
    std::size_t buildCount_ = 0;
    std::size_t buildLimit_ = 0;
    bool overflowed_ = false;
};

class WholeValueVisitor : public DevelopmentJSONVisitor {
public:
    explicit WholeValueVisitor(bool objectOnly) : objectOnly_(objectOnly) {}

    Take begin(const JsonVisitorPlace&, JsonValueKind kind) override {
        if (objectOnly_ && kind != JsonValueKind::object) {
            json::fail({}, std::string("Expected an object but found ") + jsonKindName(kind) + ".");
        }
        return build();
    }
    void value(const JsonVisitorPlace&, DevelopmentJSONValue value) override { result = std::move(value); }

    DevelopmentJSONValue result;

private:
    bool objectOnly_;
};

}  // namespace

void readDevelopmentJSON(std::string_view text, DevelopmentJSONVisitor& visitor) {
    DevelopmentJSONEventReader reader(visitor);
    Json::sax_parse(text.begin(), text.end(), &reader);
}

DevelopmentJSONValue parseDevelopmentJSON(std::string_view text) {
    WholeValueVisitor whole(false);
    readDevelopmentJSON(text, whole);
    return std::move(whole.result);
}

DevelopmentJSONObject parseDevelopmentJSONObject(std::string_view text) {
    WholeValueVisitor whole(true);
    readDevelopmentJSON(text, whole);
    return std::move(*whole.result.objectValue());
}

}  // namespace tessal

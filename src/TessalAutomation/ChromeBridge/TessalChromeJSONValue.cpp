#include "TessalAutomation/ChromeBridge/TessalChromeJSONValue.h"

#include "Platform/JsonCoding.h"
#include "Platform/JsonReader.h"

namespace tessal {

TessalChromeJSONValue TessalChromeJSONValue::object(Object members) {
    TessalChromeJSONValue value;
    value.value_ = std::move(members);
    return value;
}

TessalChromeJSONValue TessalChromeJSONValue::array(Array elements) {
    TessalChromeJSONValue value;
    value.value_ = std::move(elements);
    return value;
}

TessalChromeJSONValue TessalChromeJSONValue::string(std::string text) {
    TessalChromeJSONValue value;
    value.value_ = std::move(text);
    return value;
}

TessalChromeJSONValue TessalChromeJSONValue::number(double number) {
    TessalChromeJSONValue value;
    value.value_ = number;
    return value;
}

TessalChromeJSONValue TessalChromeJSONValue::boolean(bool flag) {
    TessalChromeJSONValue value;
    value.value_ = flag;
    return value;
}

TessalChromeJSONValue::Kind TessalChromeJSONValue::kind() const {
    switch (value_.index()) {
        case 1:
            return Kind::object;
        case 2:
            return Kind::array;
        case 3:
            return Kind::string;
        case 4:
            return Kind::number;
        case 5:
            return Kind::boolean;
        default:
            return Kind::null;
    }
}

void to_json(Json& json, const TessalChromeJSONValue& value) {
    if (const auto* members = value.objectValue()) {
        json = Json::object();
        for (const auto& [key, member] : *members) to_json(json[key], member);
    } else if (const auto* elements = value.arrayValue()) {
        json = Json::array();
        for (const auto& element : *elements) to_json(json.emplace_back(), element);
    } else if (const auto* text = value.stringValue()) {
        json = *text;
    } else if (const auto* number = value.numberValue()) {
        json = *number;
    } else if (const auto* flag = value.boolValue()) {
        json = *flag;
    } else {
        json = nullptr;
    }
}

namespace {

// The reader refuses nesting deeper than 1024 levels, so this recursion stays shallow.
TessalChromeJSONValue decodeValue(const JsonView& json, const std::string& path) {
    switch (json.kind()) {
        case JsonView::Kind::null:
            return {};
        case JsonView::Kind::boolean:
            return TessalChromeJSONValue::boolean(json.asBool(path));
        case JsonView::Kind::number:
            return TessalChromeJSONValue::number(json.asDouble(path));
        case JsonView::Kind::string:
            return TessalChromeJSONValue::string(std::string(json.asString(path)));
        case JsonView::Kind::array: {
            TessalChromeJSONValue::Array elements;
            json.forEachElement(
                [&](std::size_t index, const JsonView& element) {
                    elements.push_back(decodeValue(element, json::indexPath(path, index)));
                },
                path);
            return TessalChromeJSONValue::array(std::move(elements));
        }
        case JsonView::Kind::object: {
            TessalChromeJSONValue::Object members;
            json.forEachMember(
                [&](std::string_view key, const JsonView& member) {
                    members[std::string(key)] = decodeValue(member, json::childPath(path, key));
                },
                path);
            return TessalChromeJSONValue::object(std::move(members));
        }
    }
    json::fail(path, "Expected a JSON value.");
}

}  // namespace

void from_json(const JsonView& json, TessalChromeJSONValue& value) { value = decodeValue(json, ""); }

}  // namespace tessal

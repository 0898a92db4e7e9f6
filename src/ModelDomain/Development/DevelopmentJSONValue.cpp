#include "ModelDomain/Development/DevelopmentJSONValue.h"

#include <cmath>

#include "Platform/JsonCoding.h"
#include "Platform/JsonReader.h"

namespace tessal {
namespace {

constexpr int kMaximumDepth = DevelopmentJSONValue::maximumDepth;

DevelopmentJSONValue decode(const Json& json, int depth);

DevelopmentJSONObject decodeObject(const Json& json, int depth) {
    DevelopmentJSONObject object;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        DevelopmentJSONValue value = json::inside(key, [&] { return decode(it.value(), depth + 1); });
        object.insert_or_assign(key, std::move(value));
    }
    return object;
}

DevelopmentJSONValue decode(const Json& json, int depth) {
    if (depth > kMaximumDepth) json::fail({}, "The JSON value is nested too deeply.");
    switch (json.type()) {
        case Json::value_t::null:
            return DevelopmentJSONValue();
        case Json::value_t::boolean:
            return DevelopmentJSONValue::boolean(json.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return DevelopmentJSONValue::number(json.get<double>());
        case Json::value_t::string:
            return DevelopmentJSONValue::string(json.get<std::string>());
        case Json::value_t::object:
            return DevelopmentJSONValue(decodeObject(json, depth));
        case Json::value_t::array: {
            DevelopmentJSONArray array;
            array.reserve(json.size());
            std::size_t index = 0;
            for (const Json& element : json) {
                array.push_back(json::insideElement({}, index, [&] { return decode(element, depth + 1); }));
                ++index;
            }
            return DevelopmentJSONValue(std::move(array));
        }
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    json::requireArray(json);  // the error of the last case tried
    return DevelopmentJSONValue();
}

DevelopmentJSONValue decodeView(const JsonView& view, int depth) {
    if (depth > kMaximumDepth) json::fail({}, "The JSON value is nested too deeply.");
    switch (view.kind()) {
        case JsonView::Kind::null:
            return DevelopmentJSONValue();
        case JsonView::Kind::boolean:
            return DevelopmentJSONValue::boolean(view.asBool());
        case JsonView::Kind::number:
            return DevelopmentJSONValue::number(view.asDouble());
        case JsonView::Kind::string:
            return DevelopmentJSONValue::string(std::string(view.asString()));
        case JsonView::Kind::object: {
            DevelopmentJSONObject object;
            view.forEachMember([&](std::string_view key, const JsonView& value) {
                const std::string name(key);
                object.insert_or_assign(name, json::inside(name, [&] { return decodeView(value, depth + 1); }));
            });
            return DevelopmentJSONValue(std::move(object));
        }
        case JsonView::Kind::array: {
            DevelopmentJSONArray array;
            array.reserve(view.elementCount());
            view.forEachElement([&](std::size_t index, const JsonView& element) {
                array.push_back(json::insideElement({}, index, [&] { return decodeView(element, depth + 1); }));
            });
            return DevelopmentJSONValue(std::move(array));
        }
    }
    return DevelopmentJSONValue();
}

// Whole numbers within the 64-bit range are written as JSON integers, so that every
// writer prints 20 and never 20.0.
Json numberJson(double value) {
    if (std::isfinite(value) && std::trunc(value) == value && value >= -9223372036854775808.0 &&
        value < 9223372036854775808.0) {
        return Json(static_cast<std::int64_t>(value));
    }
    return Json(value);
}

}  // namespace

std::optional<double> DevelopmentJSONValue::numberValue() const {
    if (const double* number = std::get_if<double>(&value_)) return *number;
    return std::nullopt;
}

std::optional<bool> DevelopmentJSONValue::boolValue() const {
    if (const bool* flag = std::get_if<bool>(&value_)) return *flag;
    return std::nullopt;
}

bool DevelopmentJSONValue::operator==(const DevelopmentJSONValue& other) const { return value_ == other.value_; }

void to_json(Json& json, const DevelopmentJSONValue& value) {
    using Kind = DevelopmentJSONValue::Kind;
    switch (value.kind()) {
        case Kind::string:
            json = *value.stringValue();
            return;
        case Kind::number:
            json = numberJson(*value.numberValue());
            return;
        case Kind::boolean:
            json = *value.boolValue();
            return;
        case Kind::object:
            to_json(json, *value.objectValue());
            return;
        case Kind::array:
            json = json::encodeArray(*value.arrayValue());
            return;
        case Kind::null:
            break;
    }
    json = nullptr;
}

void from_json(const Json& json, DevelopmentJSONValue& value) { value = decode(json, 0); }

DevelopmentJSONValue developmentJSONValue(const JsonView& view) { return decodeView(view, 0); }

void to_json(Json& json, const DevelopmentJSONObject& object) {
    json::ObjectWriter writer(object.size());
    for (const auto& [key, value] : object) {
        Json member;
        to_json(member, value);
        writer.add(key, std::move(member));
    }
    json = writer.take();
}

void from_json(const Json& json, DevelopmentJSONObject& object) {
    json::requireObject(json);
    object = decodeObject(json, 0);
}

std::size_t compactByteCount(const DevelopmentJSONValue& value) {
    using Kind = DevelopmentJSONValue::Kind;
    switch (value.kind()) {
        case Kind::string:
            return json::compactStringByteCount(*value.stringValue());
        case Kind::number:
            return json::compactByteCount(numberJson(*value.numberValue()));
        case Kind::boolean:
            return *value.boolValue() ? 4 : 5;
        case Kind::object:
            return compactByteCount(*value.objectValue());
        case Kind::array: {
            const DevelopmentJSONArray& array = *value.arrayValue();
            std::size_t count = array.empty() ? 2 : 1 + array.size();  // brackets and commas
            for (const DevelopmentJSONValue& element : array) count += compactByteCount(element);
            return count;
        }
        case Kind::null:
            break;
    }
    return 4;
}

std::size_t compactByteCount(const DevelopmentJSONObject& object) {
    std::size_t count = object.empty() ? 2 : 1 + object.size();  // braces and commas
    for (const auto& [key, value] : object) count += json::compactStringByteCount(key) + 1 + compactByteCount(value);
    return count;
}

}  // namespace tessal

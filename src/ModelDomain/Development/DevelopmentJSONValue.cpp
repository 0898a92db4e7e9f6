#include "ModelDomain/Development/DevelopmentJSONValue.h"

#include <cmath>

#include "ModelDomain/RecordCoding.h"

namespace tessal {
namespace {

// Deeper values are refused so that no input can exhaust the stack while it is decoded,
// compared, written or destroyed.
constexpr int kMaximumDepth = 512;

DevelopmentJSONValue decode(const Json& json, int depth);

DevelopmentJSONObject decodeObject(const Json& json, int depth) {
    DevelopmentJSONObject object;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        DevelopmentJSONValue value = coding::inside(key, [&] { return decode(it.value(), depth + 1); });
        object.insert_or_assign(key, std::move(value));
    }
    return object;
}

DevelopmentJSONValue decode(const Json& json, int depth) {
    if (depth > kMaximumDepth) coding::fail({}, "The JSON value is nested too deeply.");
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
                array.push_back(coding::insideElement({}, index, [&] { return decode(element, depth + 1); }));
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

Json DevelopmentJSONValue::toJson() const {
    switch (kind()) {
        case Kind::string:
            return Json(std::get<std::string>(value_));
        case Kind::number:
            return numberJson(std::get<double>(value_));
        case Kind::boolean:
            return Json(std::get<bool>(value_));
        case Kind::object:
            return developmentJSONObjectToJson(std::get<DevelopmentJSONObject>(value_));
        case Kind::array: {
            Json array = Json::array();
            const auto& elements = std::get<DevelopmentJSONArray>(value_);
            array.get_ref<Json::array_t&>().reserve(elements.size());
            for (const auto& element : elements) array.push_back(element.toJson());
            return array;
        }
        case Kind::null:
            break;
    }
    return Json(nullptr);
}

DevelopmentJSONValue DevelopmentJSONValue::fromJson(const Json& json) { return decode(json, 0); }

Json developmentJSONObjectToJson(const DevelopmentJSONObject& object) {
    coding::ObjectWriter writer(object.size());
    for (const auto& [key, value] : object) writer.add(key, value.toJson());
    return writer.take();
}

DevelopmentJSONObject developmentJSONObjectFromJson(const Json& json) {
    coding::objectValue(json, {});
    return decodeObject(json, 0);
}

void to_json(Json& json, const DevelopmentJSONValue& value) { json = value.toJson(); }
void from_json(const Json& json, DevelopmentJSONValue& value) { value = DevelopmentJSONValue::fromJson(json); }

}  // namespace tessal

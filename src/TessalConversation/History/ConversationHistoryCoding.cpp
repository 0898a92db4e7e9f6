#include "TessalConversation/History/ConversationHistoryCoding.h"

#include <cmath>
#include <utility>

#include "Platform/JsonCoding.h"
#include "Platform/JsonReader.h"

namespace tessal::ConversationHistoryCoding {
namespace {

// The strict reader's tree built from the fast reader's views: simdjson does the
// parsing, and every record keeps its one decoder.
Json treeOf(const JsonView& view)
{
    switch (view.kind()) {
    case JsonView::Kind::null:
        return Json();
    case JsonView::Kind::boolean:
        return Json(view.asBool());
    case JsonView::Kind::number: {
        const double value = view.asDouble();
        // Whole numbers keep their exact integer value, as the strict parser keeps them.
        if (value == std::floor(value) && std::fabs(value) < 9.0e18)
            return Json(view.asInt());
        return Json(value);
    }
    case JsonView::Kind::string:
        return Json(std::string(view.asString()));
    case JsonView::Kind::array: {
        Json array = Json::array();
        auto& elements = array.get_ref<Json::array_t&>();
        view.forEachElement([&](std::size_t, const JsonView& element) { elements.push_back(treeOf(element)); });
        return array;
    }
    case JsonView::Kind::object: {
        Json object = Json::object();
        // A key written twice counts by its last value, as in the strict parser.
        view.forEachMember([&](std::string_view key, const JsonView& value) { object[std::string(key)] = treeOf(value); });
        return object;
    }
    }
    return Json();
}

std::vector<Conversation> decodeTree(const Json& tree)
{
    return json::decodeArray<Conversation>(tree, "");
}

}  // namespace

std::string encode(const std::vector<Conversation>& conversations)
{
    return json::writeCompact(json::encodeArray(conversations));
}

std::vector<Conversation> decodeStrict(std::string_view bytes)
{
    return decodeTree(json::parse(bytes));
}

std::vector<Conversation> decode(std::string_view bytes)
{
    try {
        JsonReader reader;
        Json tree = treeOf(reader.parse(bytes));
        return decodeTree(tree);
    } catch (const DecodingError&) {
        // The strict reader words the failure (or, for the rare text only it accepts, reads it).
        return decodeStrict(bytes);
    }
}

}  // namespace tessal::ConversationHistoryCoding

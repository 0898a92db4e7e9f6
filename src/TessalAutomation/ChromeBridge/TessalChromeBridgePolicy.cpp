/*
 * Holds the parts of the codec that do not depend on the record type. Decoding checks the size
 * before parsing and encoding checks it after writing, against the same limit.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"

#include "Platform/Immortal.h"
#include "Platform/JsonCoding.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"

namespace tessal {

const std::set<std::string, std::less<>>& TessalChromeBridgePolicy::methods() {
    static const auto& names = immortal<std::set<std::string, std::less<>>>(
        {"tabs", "snapshot", "click", "fill", "navigate", "back", "forward", "reload"});
    return names;
}

void TessalChromeBridgePolicy::checkDecodable(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > maximumRecordBytes) {
        throw TessalChromeBridgeError(TessalChromeBridgeError::Kind::invalidMessage);
    }
}

std::string TessalChromeBridgePolicy::encodeWith(const std::function<void(Json&)>& fill) {
    Json json;
    fill(json);
    std::string bytes = json::writeCompact(json);
    // The limit counts bytes of the finished text, not characters; a record of exactly 524,288
    // bytes passes.
    if (bytes.size() > maximumRecordBytes) throw TessalChromeBridgeError(TessalChromeBridgeError::Kind::invalidMessage);
    return bytes;
}

}  // namespace tessal

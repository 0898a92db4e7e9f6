#pragma once

// A control message on the native-messaging stream: the extension's hello and heartbeat,
// and the host's cancel of a forwarded request.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

class JsonView;

struct TessalChromeBridgeSignal {
    std::int64_t version = 1;
    std::optional<std::string> type;
    std::optional<Uuid> id;

    bool operator==(const TessalChromeBridgeSignal&) const = default;
};

void to_json(Json& json, const TessalChromeBridgeSignal& signal);
void from_json(const JsonView& json, TessalChromeBridgeSignal& signal);

}  // namespace tessal

#pragma once

// One request from the application to the Chrome extension, with its arguments, and the
// rules that decide whether it may be carried out.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

class JsonView;

struct TessalChromeBridgeArguments {
    std::optional<std::int64_t> tabID;
    std::optional<std::string> snapshotID;  // a UUID in text form
    std::optional<std::int64_t> elementID;
    std::optional<std::string> text;
    std::optional<std::string> url;

    bool operator==(const TessalChromeBridgeArguments&) const = default;
};

struct TessalChromeBridgeRequest {
    static constexpr std::int64_t currentVersion = 1;
    static constexpr double lifetimeSeconds = 30;
    static constexpr double longestLifetimeSeconds = 35;
    static constexpr std::size_t maximumTextBytes = 12000;
    static constexpr std::size_t maximumURLBytes = 8192;

    std::int64_t version = currentVersion;
    Uuid id;
    std::string method;
    TessalChromeBridgeArguments arguments;
    double expiresAt = 0;  // milliseconds since 1970

    // Version 1, a fresh identifier, expiring 30 seconds after `now`. Checks nothing.
    static TessalChromeBridgeRequest make(std::string method, TessalChromeBridgeArguments arguments,
                                          Date now = Date::now());

    // Throws TessalChromeBridgeError::invalidMessage unless every rule holds at `now`.
    void validate(Date now) const;

    bool operator==(const TessalChromeBridgeRequest&) const = default;
};

void to_json(Json& json, const TessalChromeBridgeArguments& arguments);
void from_json(const JsonView& json, TessalChromeBridgeArguments& arguments);
void to_json(Json& json, const TessalChromeBridgeRequest& request);
void from_json(const JsonView& json, TessalChromeBridgeRequest& request);

}  // namespace tessal

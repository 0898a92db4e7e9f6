#pragma once

// A link to one saved chat, "tessal://chat/" and the chat's identifier: parsed strictly
// from outside text (a desktop hands it over, a prompt holds it) and built back in lower
// case for the chat menu's copy. Plain C++; for links of other schemes use
// Platform/URLComponents.h.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Uuid.h"

namespace tessal {

struct TessalChatDeepLink {
    Uuid conversationID;

    // The link named by `text`, or none when any part breaks the chat link's form:
    // scheme "tessal" and host "chat" in any case; no user (an empty one counts),
    // password, port, query or fragment (a bare "?" or "#" counts); a path of one slash
    // and one identifier of 8-4-4-4-12 hexadecimal digits in any case.
    static std::optional<TessalChatDeepLink> parse(std::string_view text);

    // "tessal://chat/" and the identifier in lower case.
    std::string url() const;

    // The built link without its identifier, "tessal://chat/": what prompts are searched for.
    static std::string prefix();

    bool operator==(const TessalChatDeepLink&) const = default;
};

}  // namespace tessal

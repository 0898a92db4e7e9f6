#pragma once

// One integration action put to the user before it runs: an MCP tool call that may
// change its service, or an action of the application's own tools ("Office
// processing"). The texts are shown as the requester made them, as plain text.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

struct MCPActionReview {
    Uuid id = Uuid::random();
    std::string connectionName;
    std::string toolName;
    std::string arguments;
    // The response whose run asks; none for a request of the plug-ins screen.
    std::optional<TessalResponseIdentity> owner;
    // What allowing does, when the connected-service sentence does not fit (a local tool).
    std::string description;
    // One plain sentence that leads the review ("Click “New” in gedit?"); none for an
    // integration's, whose arguments are the whole review.
    std::string summary;

    // One argument of `arguments` as the sheet lists it: its name, the start of its value on
    // one line, and the value whole, for a disclosure.
    struct Argument {
        std::string name;
        std::string start;
        std::string whole;

        bool operator==(const Argument&) const = default;
    };
    // The arguments one by one, where the requester has them (an MCP tool call, an Office
    // step); none for a desktop action, whose details are `arguments` alone.
    std::vector<Argument> argumentList;

    bool operator==(const MCPActionReview&) const = default;
};

}  // namespace tessal

#pragma once

// The external tools one agent run is offered, and the dispatcher of their calls: two
// ordered tables with a named place for every tool group, so that a group arrives by
// filling its place. A group without a handler is neither offered nor dispatched to;
// the agent itself refuses a call of a tool it was not offered.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class TessalAgentToolTable {
public:
    // The groups in the order their tools are offered.
    enum class Group { mcp, web, skillResources, chatHandoff, linkedChat, office, macWork, chrome };
    static constexpr std::array<Group, 8> offerOrder{Group::mcp,         Group::web,        Group::skillResources,
                                                     Group::chatHandoff, Group::linkedChat, Group::office,
                                                     Group::macWork,     Group::chrome};
    // The order a call is tested in: the first group that handles it runs it.
    static constexpr std::array<Group, 8> dispatchOrder{Group::skillResources, Group::web,        Group::office,
                                                        Group::chatHandoff,    Group::linkedChat, Group::chrome,
                                                        Group::macWork,        Group::mcp};

    using Handles = std::function<bool(const DevelopmentToolCall& call)>;
    using Execute = std::function<DevelopmentExternalResult(const DevelopmentToolCall& call)>;

    struct Entry {
        std::vector<DevelopmentExternalTool> tools;
        Handles handles;
        Execute execute;
    };

    void set(Group group, Entry entry) { entries_[static_cast<std::size_t>(group)] = std::move(entry); }
    const Entry& entry(Group group) const { return entries_[static_cast<std::size_t>(group)]; }

    // The tools of every group that has a handler, in offer order.
    std::vector<DevelopmentExternalTool> offeredTools() const;
    // Runs the call in the first group, in dispatch order, whose handler takes it.
    // Throws Error("This tool is not available.") when none does.
    DevelopmentExternalResult execute(const DevelopmentToolCall& call) const;

private:
    std::array<Entry, 8> entries_;
};

}  // namespace tessal

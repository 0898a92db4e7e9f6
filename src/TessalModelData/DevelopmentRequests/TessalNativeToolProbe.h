#pragma once

// The capability check that proves a model returns native tool calls: one harmless
// tool, the instruction that asks for it with a fresh nonce, and the test of the answer.
// Every cloud client sends the same check, each in its own wire format.

#include <string>
#include <string_view>

namespace tessal {

struct DevelopmentMessage;
struct DevelopmentToolDefinition;

namespace native_tool_probe {

inline constexpr std::string_view toolName = "tessal_check_tools";

// The tool, with one required string argument "nonce".
const DevelopmentToolDefinition& tool();
// The user message that asks the model to call the tool with `nonce`.
std::string instruction(const std::string& nonce);
// True when the reply holds exactly one call, of the tool, with exactly {"nonce": nonce}.
bool passes(const DevelopmentMessage& reply, const std::string& nonce);

}  // namespace native_tool_probe
}  // namespace tessal

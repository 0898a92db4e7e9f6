#pragma once

// Helpers shared by the agent's tests.

#include <string>

namespace tessal::test {

// A stand-in for the agent's tool reply builder, with its exact shape: compact
// {"ok","output","truncated"}, the output shrunk to three quarters of its bytes until
// the whole reply fits, and the fixed over-budget reply when nothing is left.
std::string agentToolResponse(bool ok, const std::string& output, long long maximumBytes);

}  // namespace tessal::test

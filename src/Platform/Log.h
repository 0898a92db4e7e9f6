#pragma once

#include <string_view>

namespace tessal::log {

// The system log, subsystem "ai.tessal.desktop", one category per area. Never pass
// a secret.
void info(std::string_view category, std::string_view message);
void error(std::string_view category, std::string_view message);
void debug(std::string_view category, std::string_view message);

}  // namespace tessal::log

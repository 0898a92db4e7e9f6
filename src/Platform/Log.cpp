#include "Platform/Log.h"

#include <syslog.h>

#include <mutex>
#include <string>

namespace tessal::log {
namespace {

void emit(int priority, std::string_view category, std::string_view message) {
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("ai.tessal.desktop", LOG_PID | LOG_NDELAY, LOG_USER); });
    std::string line;
    line.reserve(category.size() + message.size() + 3);
    line.append("[").append(category).append("] ").append(message);
    syslog(priority, "%s", line.c_str());
}

}  // namespace

void info(std::string_view category, std::string_view message) { emit(LOG_INFO, category, message); }
void error(std::string_view category, std::string_view message) { emit(LOG_ERR, category, message); }
void debug(std::string_view category, std::string_view message) { emit(LOG_DEBUG, category, message); }

}  // namespace tessal::log

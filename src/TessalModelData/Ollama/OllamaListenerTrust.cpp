#include "TessalModelData/Ollama/OllamaListenerTrust.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace tessal {
namespace {

// Local addresses (as the kernel prints them) from which 127.0.0.1 is reachable.
constexpr std::string_view kLoopbackV4 = "0100007F";
constexpr std::string_view kAnyV4 = "00000000";
constexpr std::string_view kAnyV6 = "00000000000000000000000000000000";
constexpr std::string_view kMappedLoopbackV6 = "0000000000000000FFFF00000100007F";
constexpr std::string_view kListenState = "0A";

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) result.push_back(line.substr(start, i - start));
    }
    return result;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Marks whether a reachable listener exists and whether one belongs to a stranger.
void scan(std::string_view table, bool v6, std::uint16_t port, const std::vector<uid_t>& owners,
          bool& sawListener, bool& sawStranger) {
    std::size_t lineStart = 0;
    bool header = true;
    while (lineStart < table.size()) {
        std::size_t lineEnd = table.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = table.size();
        std::string_view line = table.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (header) {  // column titles
            header = false;
            continue;
        }
        auto columns = fields(line);
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (columns.size() < 10) continue;
        std::string_view local = columns[1];
        auto colon = local.rfind(':');
        if (colon == std::string_view::npos) continue;
        std::string_view address = local.substr(0, colon);
        std::string_view portText = local.substr(colon + 1);
        unsigned rowPort = 0;
        auto [portEnd, portError] = std::from_chars(portText.data(), portText.data() + portText.size(), rowPort, 16);
        if (portError != std::errc() || portEnd != portText.data() + portText.size() || rowPort != port) continue;
        if (!equalsIgnoringCase(columns[3], kListenState)) continue;
        bool reachable = v6 ? (equalsIgnoringCase(address, kAnyV6) || equalsIgnoringCase(address, kMappedLoopbackV6))
                            : (equalsIgnoringCase(address, kLoopbackV4) || equalsIgnoringCase(address, kAnyV4));
        if (!reachable) continue;
        sawListener = true;
        std::string_view uidText = columns[7];
        unsigned long uid = 0;
        auto [uidEnd, uidError] = std::from_chars(uidText.data(), uidText.data() + uidText.size(), uid, 10);
        if (uidError != std::errc() || uidEnd != uidText.data() + uidText.size() ||
            std::find(owners.begin(), owners.end(), static_cast<uid_t>(uid)) == owners.end()) {
            sawStranger = true;
        }
    }
}

std::optional<std::string> readProcFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

}  // namespace

OllamaListenerTrustResult OllamaListenerTrust::evaluate(std::string_view procNetTcp,
                                                        std::string_view procNetTcp6,
                                                        std::uint16_t port,
                                                        const std::vector<uid_t>& trustedOwners) {
    bool sawListener = false;
    bool sawStranger = false;
    scan(procNetTcp, false, port, trustedOwners, sawListener, sawStranger);
    scan(procNetTcp6, true, port, trustedOwners, sawListener, sawStranger);
    if (sawStranger) return OllamaListenerTrustResult::untrusted;
    return sawListener ? OllamaListenerTrustResult::trusted : OllamaListenerTrustResult::noListener;
}

std::vector<uid_t> OllamaListenerTrust::defaultTrustedOwners() {
    std::vector<uid_t> owners{getuid()};
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r("ollama", &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        owners.push_back(found->pw_uid);
    }
    return owners;
}

OllamaListenerTrust::Check OllamaListenerTrust::system() {
    return [](std::uint16_t port) {
        auto tcp = readProcFile("/proc/net/tcp");
        // Without the IPv4 table nobody's ownership can be shown.
        if (!tcp) return OllamaListenerTrustResult::untrusted;
        auto tcp6 = readProcFile("/proc/net/tcp6");
        return evaluate(*tcp, tcp6.value_or(std::string()), port, defaultTrustedOwners());
    };
}

}  // namespace tessal

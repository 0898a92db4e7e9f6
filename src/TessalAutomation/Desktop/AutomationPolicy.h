#pragma once

// Classifies every step proposed against a desktop application or a browser as
// automatic, needing review, or refused. Pure: constant tables, no state, any thread.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TessalAutomation/Desktop/AutomationDecision.h"
#include "TessalAutomation/Desktop/NativeElementInfo.h"

namespace tessal::AutomationPolicy {

AutomationDecision evaluate(std::string_view kind, std::string_view applicationID,
                            const std::optional<NativeElementInfo>& element, const std::optional<std::string>& text,
                            const std::optional<std::string>& key, const std::optional<std::string>& url,
                            std::string_view goal, const std::set<std::string>& approvedOrigins);

// "scheme://host[:port]" of an ordinary credential-free web address, lower-cased,
// the port only when it is not the scheme's default.
std::optional<std::string> origin(std::string_view url);

// The origins of every web address found in free text (with or without a scheme).
std::set<std::string> explicitOrigins(std::string_view text);

const std::set<std::string>& knownApplicationIDs();
const std::set<std::string>& browserIDs();
const std::set<std::string>& terminalIDs();
// Whether the application is a terminal: an ID of `terminalIDs()` in any letter case, or
// the same program under the other form of its desktop-entry ID, reverse-DNS or plain
// ("org.kde.yakuake" and "yakuake", "org.codeberg.dnkl.foot" and "foot"). Two
// reverse-DNS IDs match only when equal.
bool isTerminal(std::string_view applicationID);
// Password managers, keyrings and system settings: no typing, no keys.
const std::set<std::string>& protectedApplicationIDs();

// The element's value (when asked), title and description, trimmed, lower-cased,
// inner white space collapsed; empty ones dropped, duplicates removed.
std::vector<std::string> nativeLabels(const NativeElementInfo& element, bool includeValue);

}  // namespace tessal::AutomationPolicy

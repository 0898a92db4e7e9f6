#include "TessalAutomation/Desktop/TessalDevelopmentMenuPolicy.h"

#include <array>
#include <cctype>
#include <set>

#include "Platform/Immortal.h"
#include "Platform/Regex.h"
#include "Platform/Text.h"
#include "TessalAutomation/Desktop/TessalDevelopmentApplicationCatalog.h"

namespace tessal::TessalDevelopmentMenuPolicy {

namespace {

const auto& menuRoles = immortal<std::set<std::string>>({"AXMenuBarItem", "AXMenuItem"});
const auto& navigationMenus = immortal<std::set<std::string>>({"product", "window"});
const auto& operations = immortal<std::set<std::string>>({"run", "build", "test", "stop"});
const std::array<std::string_view, 6> questionOpenings{"how ",     "show me how ", "tell me how ",
                                                       "explain ", "can i ",       "could i "};
constexpr std::string_view requestPrefix =
    "(?:\\A|[.!?\\n]\\s*|\\b(?:and|then)\\s+)(?:(?:please|can you|could you|would you|can u)\\s+)*";

std::string escapedForPattern(std::string_view literal) {
    std::string escaped;
    for (char c : literal) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !std::isalnum(byte)) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

bool explicitlyRequests(std::string_view label, std::string_view goal) {
    std::string g = text::lowercased(text::trimmed(goal));
    if (g.find("```") != std::string::npos || text::startsWith(g, "\"") || text::startsWith(g, ">")) {
        return false;
    }
    for (auto opening : questionOpenings) {
        if (text::startsWith(g, opening)) {
            return false;
        }
    }
    try {
        Regex pattern(std::string(requestPrefix) + escapedForPattern(label) + "\\b");
        return pattern.search(g);
    } catch (const RegexError&) {
        return false;
    }
}

}  // namespace

std::optional<AutomationDecision> evaluate(const NativeElementInfo& element, const std::vector<std::string>& labels,
                                           std::string_view goal) {
    if (!TessalDevelopmentApplicationCatalog::applicationIDs().contains(element.applicationID)) {
        return std::nullopt;
    }
    if (!menuRoles.contains(element.role)) {
        return std::nullopt;
    }
    std::set<std::string> distinct(labels.begin(), labels.end());
    if (distinct.size() != 1) {
        return std::nullopt;
    }
    const std::string& label = *distinct.begin();
    if (navigationMenus.contains(label)) {
        return AutomationDecision::automatic("Open an exactly recognized native navigation menu of your editor.");
    }
    if (element.role == "AXMenuItem" && operations.contains(label) && explicitlyRequests(label, goal)) {
        return AutomationDecision::automatic(
            "Use the exactly requested operation in your editor's verified native menu.");
    }
    return std::nullopt;
}

}  // namespace tessal::TessalDevelopmentMenuPolicy

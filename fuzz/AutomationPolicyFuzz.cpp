// Runs the action policy over arbitrary element texts, keys and addresses. It never
// crashes, never lets a secure element through automatically, and never types or
// presses keys automatically in a terminal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TessalAutomation/Desktop/AutomationPolicy.h"

namespace {

// Splits the input at zero bytes into exactly eight strings, which the entry point below picks by
// fixed index. The bytes "a", 0, "b" give "a", "b" and six empty strings.
std::vector<std::string> fields(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t index = 0; index < size; ++index) {
        // Once eight parts exist, a further zero byte falls through to the else branch and is kept
        // as text, so the last part can contain embedded zeros and no input byte after that point
        // is dropped.
        if (data[index] == 0 && parts.size() < 8) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[index]);
        }
    }
    // Pads short input, so that indexing up to part[7] is valid even when size is 0.
    parts.resize(8);
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tessal::AutomationDecision;
    namespace policy = tessal::AutomationPolicy;
    auto part = fields(data, size);
    // The fixed names reach the known branches on every run, and part[0] adds one arbitrary kind.
    const std::vector<std::string> kinds{"click", "typeText", "pressKey", "openURL", "launch", "activate", part[0]};
    const std::vector<std::string> applications{"firefox-esr",          "org.gnome.Terminal",      "org.gnome.Builder",
                                                "org.gnome.Calculator", "org.keepassxc.KeePassXC", part[1]};
    (void)policy::origin(part[7]);
    (void)policy::explicitOrigins(part[6]);
    for (const auto& application : applications) {
        tessal::NativeElementInfo element;
        element.applicationID = application;
        element.role = part[2];
        // The input length picks the two secure markers independently: size 6 sets both, 3 only
        // the subrole, 2 only isSecure, and 1 neither.
        element.subrole = size % 3 == 0 ? "AXSecureTextField" : "";
        element.title = part[3];
        element.value = part[4];
        element.actions = {"click", "typeText"};
        element.isSecure = size % 2 == 0;
        element.url = part[7];
        bool secure = element.isSecure || !element.subrole.empty();
        for (const auto& kind : kinds) {
            // part[7] is the element's url, a separate argument and the sole entry of the last
            // list, so these three agree on every call here.
            auto decision = policy::evaluate(kind, application, element, part[5], part[5], part[7], part[6], {part[7]});
            if (decision.kind == AutomationDecision::Kind::automatic) {
                if (secure) std::abort();
                if (policy::terminalIDs().contains(application) && (kind == "typeText" || kind == "pressKey")) {
                    std::abort();
                }
            }
            // The same request without an element and with an empty last list. There is no secure
            // marker to test here, so only the terminal rule is checked.
            auto bare = policy::evaluate(kind, application, std::nullopt, part[5], part[5], part[7], part[6], {});
            if (bare.kind == AutomationDecision::Kind::automatic && policy::terminalIDs().contains(application) &&
                (kind == "typeText" || kind == "pressKey")) {
                std::abort();
            }
        }
    }
    return 0;
}

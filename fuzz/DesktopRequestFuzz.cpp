// Classifies arbitrary bytes as a request against a desktop whose application names and
// window titles are arbitrary too: it never crashes, reads nothing past its text, and
// gives the same verdict, kind and rule, for the same request and desktop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TessalCore/Web/TessalAssistantRequestPolicy.h"
#include "TessalCore/Web/TessalDesktopApplicationNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line is the request; each later line a name, a keyword or a title in turn.
    const auto end = input.find('\n');
    const std::string_view request = input.substr(0, end);
    tessal::TessalDesktopApplicationNames desktop;
    std::size_t index = 0;
    for (std::size_t start = end == std::string_view::npos ? input.size() : end + 1; start < input.size(); ++index) {
        const auto next = input.find('\n', start);
        std::string line(input.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
        (index % 3 == 0   ? desktop.names
         : index % 3 == 1 ? desktop.keywords
                          : desktop.windowTitles)
            .push_back(std::move(line));
        if (next == std::string_view::npos) break;
        start = next + 1;
    }
    const bool projectIsOpen = size % 2 == 0;
    const auto verdict = tessal::TessalAssistantRequestPolicy::judge(request, projectIsOpen, desktop);
    const auto again = tessal::TessalAssistantRequestPolicy::judge(request, projectIsOpen, desktop);
    if (again.kind != verdict.kind || again.rule != verdict.rule) std::abort();
    return 0;
}

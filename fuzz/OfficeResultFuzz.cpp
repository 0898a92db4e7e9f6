// Searches arbitrary helper output for the Office result line and decodes it, and decodes
// arbitrary JSON as an Office tool call; neither may crash, and a decoded tool call must
// keep its pages within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "Platform/JsonCoding.h"
#include "TessalCore/Office/TessalOfficeError.h"
#include "TessalCore/Office/TessalOfficeRuntimeResponse.h"
#include "TessalCore/Office/TessalOfficeToolRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto response = tessal::TessalOfficeRuntimeResponse::fromOutput(text, "invalid");
        (void)response;
    } catch (const tessal::Error&) {
    }

    tessal::Json value;
    try {
        value = tessal::json::parse(text);
    } catch (const tessal::DecodingError&) {
        return 0;
    }
    try {
        auto call = tessal::json::decode<tessal::DevelopmentToolCall>(value);
        tessal::TessalOfficeToolRequest request(call);
        std::set<int> seen;
        if (request.pages.size() > 20) std::abort();
        for (int page : request.pages) {
            if (page < 1 || page > 10000 || !seen.insert(page).second) std::abort();
        }
        if (request.inputPath.empty() || request.outputPath.empty()) std::abort();
    } catch (const tessal::Error&) {
    }
    return 0;
}

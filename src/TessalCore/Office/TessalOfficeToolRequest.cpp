/*
 * Turns a raw tool call into a checked request, or throws the one fixed refusal whatever was
 * wrong. The constructor settles the operation from the tool's name first, because the accepted
 * keys and the extension rules both depend on it, then takes the paths and last the pages. The
 * checks read only the text of the arguments; no file is touched.
 */
#include "TessalCore/Office/TessalOfficeToolRequest.h"

#include <array>
#include <cmath>
#include <set>

#include "Development/Office/TessalOfficeLimits.h"
#include "Platform/Text.h"
#include "TessalCore/Office/TessalOfficeError.h"

namespace tessal {
namespace {

constexpr int kHighestPage = 10'000;
constexpr std::array<std::string_view, 10> kOfficeExtensions = {"docx", "doc", "pptx", "ppt", "xlsx",
                                                                "xls",  "odt", "ods",  "odp", "rtf"};

bool isOfficeExtension(const std::string& extension) {
    for (auto known : kOfficeExtensions) {
        if (extension == known) return true;
    }
    return false;
}

[[noreturn]] void refuse() { throw TessalOfficeError(TessalOfficeToolRequest::refusal); }

std::string requiredPath(const DevelopmentJSONObject& arguments, const std::string& key) {
    auto found = arguments.find(key);
    // An absent key, a value that is not a string and an empty string all end in the same refusal.
    if (found == arguments.end() || !found->second.stringValue() || found->second.stringValue()->empty()) refuse();
    return *found->second.stringValue();
}

}  // namespace

std::string TessalOfficeToolRequest::extensionOf(const std::string& path) {
    auto slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = last.rfind('.');
    // A name that merely starts with its dot has no extension: ".docx" gives an empty string,
    // while "a/Report.PDF" gives "pdf".
    if (dot == std::string::npos || dot == 0) return {};
    return text::lowercased(last.substr(dot + 1));
}

TessalOfficeToolRequest::TessalOfficeToolRequest(const DevelopmentToolCall& call) {
    const auto& name = call.name();
    if (name == "office_convert") {
        operation = TessalOfficeOperation::convert;
    } else if (name == "office_render") {
        operation = TessalOfficeOperation::render;
    } else if (name == "office_recalculate") {
        operation = TessalOfficeOperation::recalculate;
    } else {
        refuse();
    }
    const auto& arguments = call.arguments();
    for (const auto& [key, value] : arguments) {
        bool allowed = key == "input_path" || key == "output_path" ||
                       (key == "pages" && operation == TessalOfficeOperation::render);
        // One unknown key refuses the whole call, and "pages" counts as unknown for convert and
        // recalculate.
        if (!allowed) refuse();
    }
    inputPath = requiredPath(arguments, "input_path");
    outputPath = requiredPath(arguments, "output_path");

    std::string extension = extensionOf(inputPath);
    std::string output = text::lowercased(outputPath);
    switch (operation) {
        case TessalOfficeOperation::convert:
            if (!isOfficeExtension(extension) || !text::endsWith(output, ".pdf")) refuse();
            break;
        case TessalOfficeOperation::render:
            // Only the input is tested here, because a render's output path names a folder and
            // needs no extension.
            if (!isOfficeExtension(extension) && extension != "pdf") refuse();
            break;
        case TessalOfficeOperation::recalculate:
            if (extension != "xlsx" || !text::endsWith(output, ".xlsx")) refuse();
            break;
        case TessalOfficeOperation::status:
            // None of the names accepted above yields status, so this is reached only if that
            // mapping changes.
            refuse();
    }

    auto found = arguments.find("pages");
    if (found == arguments.end()) return;
    const auto* list = found->second.arrayValue();
    if (!list || list->empty() || list->size() > static_cast<std::size_t>(TessalOfficeLimits::maximumPages)) refuse();
    std::set<int> seen;
    for (const auto& element : *list) {
        auto number = element.numberValue();
        // These tests must precede the cast, since converting a NaN or an out-of-range double to
        // int is undefined. 3.0 passes as page 3, 2.5 fails the floor comparison, and 10001
        // exceeds the highest page.
        if (!number || !std::isfinite(*number) || std::floor(*number) != *number || *number < 1 ||
            *number > kHighestPage) {
            refuse();
        }
        int page = static_cast<int>(*number);
        // A repeat refuses the list instead of being dropped: [3, 1, 3] fails at its third
        // element, while [3, 1] is kept in that order.
        if (!seen.insert(page).second) refuse();
        pages.push_back(page);
    }
}

}  // namespace tessal

#pragma once

#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Immortal.h"
#include "TessalCore/Office/TessalOfficeOperation.h"

namespace tessal {

// One decoded call of office_convert, office_render or office_recalculate.
struct TessalOfficeToolRequest {
    inline static const std::string& refusal = immortal<std::string>(
        "Use supported Office input and new output paths. Conversion outputs PDF; recalculation reads and writes "
        "XLSX; rendering creates a new PNG folder. Pages must be distinct positive integers, at most 20.");

    TessalOfficeOperation operation = TessalOfficeOperation::convert;
    std::string inputPath;
    std::string outputPath;
    std::vector<int> pages;

    // Throws TessalOfficeError(refusal) for another tool, unknown keys, missing or empty
    // paths, unsupported extensions and bad page lists.
    explicit TessalOfficeToolRequest(const DevelopmentToolCall& call);

    // The lowercased text after the last full stop of the path's last component.
    static std::string extensionOf(const std::string& path);

    bool operator==(const TessalOfficeToolRequest&) const = default;
};

}  // namespace tessal

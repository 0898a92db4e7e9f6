#pragma once

// The agent's two read-only web tools, web_search and read_web_page: search results and
// page text as plain text for the model, every failure but cancellation as an
// unsuccessful result carrying its sentence.

#include <memory>
#include <vector>

#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"
#include "TessalCore/Web/TessalWebAccessing.h"

namespace tessal {

class TessalWebTools {
public:
    static constexpr std::size_t maximumQueryBytes = 500;
    static constexpr std::size_t maximumURLBytes = 2048;
    static constexpr std::size_t maximumPageCharacters = 12000;

    explicit TessalWebTools(std::shared_ptr<const TessalWebAccessing> access) : access_(std::move(access)) {}

    static const std::vector<DevelopmentExternalTool>& definitions();
    static bool handles(const DevelopmentToolCall& call);

    // Throws only CancellationError.
    DevelopmentExternalResult execute(const DevelopmentToolCall& call) const;

private:
    std::shared_ptr<const TessalWebAccessing> access_;
};

}  // namespace tessal

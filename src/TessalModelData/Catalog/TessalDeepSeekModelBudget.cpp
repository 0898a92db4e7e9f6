/*
 * Supplies fixed token limits for the listed models when the connection matches the DeepSeek
 * route, along with a shared transcript budget.
 */
#include "TessalModelData/Catalog/TessalDeepSeekModelBudget.h"

#include <algorithm>
#include <array>

#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"
#include "Platform/Text.h"
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"

namespace tessal {
namespace {

constexpr std::array<std::string_view, 4> publishedModels{"deepseek-flash", "deepseek-v4-pro", "deepseek-v4-flash",
                                                          "deepseek-v4-flash-vision-exp"};

}  // namespace

std::optional<TessalDeepSeekModelBudget> TessalDeepSeekModelBudget::published(const ModelConnectionProfile& connection,
                                                                              const std::optional<std::string>& model) {
    if (!TessalDeepSeekRoute::matches(connection)) return std::nullopt;
    // A model passed in wins over the profile's selection, even when it is empty. Case and
    // surrounding space are ignored, so " DeepSeek-V4-Pro " matches, but the rest must be equal: a
    // name with an added suffix yields nullopt.
    std::string name = text::lowercased(text::trimmed(model ? *model : connection.selectedModel));
    if (std::find(publishedModels.begin(), publishedModels.end(), name) == publishedModels.end()) return std::nullopt;
    return TessalDeepSeekModelBudget{1048576, 393216};
}

const TessalDevelopmentMessageBudget& TessalDeepSeekModelBudget::developmentMessages() {
    // Built once on first use; the returned reference stays valid between calls.
    static const TessalDevelopmentMessageBudget budget{98304, 131072};
    return budget;
}

}  // namespace tessal

#pragma once

// What the model screens and the composer's model menu say about installed models:
// the grouping around the Auto ranking, the score texts, the precision label of a
// quantisation and the catalogue models' own texts. Plain values and functions with
// no state; the feature texts are TessalModelFeaturePresentation's.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/ModelDescriptor.h"
#include "ModelDomain/Providers/TessalScoredModel.h"

namespace tessal {

struct TessalModelRankingPresentation {
    std::vector<TessalScoredModel> rankedModels;  // built-in engine only
    std::vector<LocalModel> helperModels;         // built-in engine only
    std::vector<LocalModel> otherModels;

    TessalModelRankingPresentation() = default;
    TessalModelRankingPresentation(const std::vector<LocalModel>& models, std::vector<TessalScoredModel> rankings,
                                   bool isBuiltinConnection);

    std::vector<LocalModel> allModels() const;
    // The score of the ranked model with exactly this name.
    std::optional<double> score(std::string_view name) const;
};

namespace TessalModelScorePresentation {
// One decimal, grouped, in `language` ("1,234.5", Turkish "1.234,5").
std::string points(double score, std::string_view language);
// "name · 82.0 pts".
std::string choice(const TessalScoredModel& model, std::string_view language);
// The score label's line: "Auto score: 82.0" or "Unrated".
std::string label(std::optional<double> score, std::string_view language);
}  // namespace TessalModelScorePresentation

namespace TessalModelPrecisionLabel {
// "4-bit · Q4_K_M" when the name tells its bit count, else the name unchanged.
std::string text(std::string_view quantization);
}  // namespace TessalModelPrecisionLabel

// The precision picker over a discovered list (models or a source's variants, anything
// with an optional `quantization`): its row 0 is "All available", then each precision.
namespace TessalModelPrecisionChoice {
// The distinct precisions of `items` in order; an item without one adds none.
template <class Item>
std::vector<std::string> available(const std::vector<Item>& items) {
    std::set<std::string> distinct;
    for (const auto& item : items)
        if (item.quantization) distinct.insert(*item.quantization);
    return {distinct.begin(), distinct.end()};
}
// The items of `precision`, or all of them when it is empty.
template <class Item>
std::vector<Item> narrowed(const std::vector<Item>& items, const std::string& precision) {
    if (precision.empty()) return items;
    std::vector<Item> kept;
    for (const auto& item : items)
        if (item.quantization == precision) kept.push_back(item);
    return kept;
}
// The picker's row of `precision`: 0 when it is empty or not among `available`.
int row(const std::vector<std::string>& available, const std::string& precision);
}  // namespace TessalModelPrecisionChoice

namespace TessalModelDescription {
std::string summary(const ModelDescriptor& descriptor);
std::string memoryNote(const ModelDescriptor& descriptor);
}  // namespace TessalModelDescription

}  // namespace tessal

#pragma once

// Which local models the model manager shows outside the catalogue cards: a tag is
// custom unless a catalogue card owns it character for character, so every active or
// paused transfer shows in exactly one place (its card or the custom model block); and
// the installed models without a catalogue entry, in the ranking's order. Plain
// functions with no state; the catalogue cards are TessalModelManagerModel::catalogueCards.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Providers/LocalModel.h"

namespace tessal {

struct TessalModelRankingPresentation;

struct TessalCustomModelPresentation {
    // No catalogue entry, or one whose tag differs from `tag` in any character
    // ("library/" prefixes and other letter cases are custom).
    static bool isCustomTag(std::string_view tag);
    // The custom tags among `pausedTags`, in ascending order of their code points after
    // canonical composition (upper-case letters before lower-case ones).
    static std::vector<std::string> pausedCustomTags(const std::set<std::string>& pausedTags);
    // The installed models without a catalogue entry: ranked ones best first, then the
    // others in installed order.
    static std::vector<LocalModel> uncataloguedModels(const TessalModelRankingPresentation& ranking);
};

}  // namespace tessal

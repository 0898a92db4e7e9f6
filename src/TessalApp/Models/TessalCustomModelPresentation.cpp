/*
 * Separates what the catalogue covers from what it does not. The tag test also compares the
 * entry's own tag, while the installed-model filter is satisfied by whatever entry the lookup
 * finds.
 */
#include "TessalApp/Models/TessalCustomModelPresentation.h"

#include <algorithm>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/Text.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"

namespace tessal {

bool TessalCustomModelPresentation::isCustomTag(std::string_view tag) {
    const auto entry = ModelCatalog::descriptor(tag);
    // Finding an entry is not enough: the lookup may answer for another spelling, and then the
    // entry's tag differs from `tag`.
    return !entry || entry->tag() != tag;
}

std::vector<std::string> TessalCustomModelPresentation::pausedCustomTags(const std::set<std::string>& pausedTags) {
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const auto& tag : pausedTags)
        if (isCustomTag(tag)) keyed.emplace_back(text::nfc(tag), tag);
    // UTF-8 bytes sort in code point order; the original text breaks a tie of two
    // spellings that compose alike.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> tags;
    tags.reserve(keyed.size());
    // The composed key served the sort only; callers get the tag as it was spelled.
    for (auto& [key, tag] : keyed) tags.push_back(std::move(tag));
    return tags;
}

std::vector<LocalModel> TessalCustomModelPresentation::uncataloguedModels(
    const TessalModelRankingPresentation& ranking) {
    std::vector<LocalModel> models;
    for (auto& model : ranking.allModels())
        if (!ModelCatalog::descriptor(model.name)) models.push_back(std::move(model));
    return models;
}

}  // namespace tessal

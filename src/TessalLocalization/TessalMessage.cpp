/*
 * Finds which message an earlier text came from by comparing it with that message's wording in the
 * concrete languages, then looks the message up again in the saved language.
 */
#include "TessalLocalization/TessalMessage.h"

#include "TessalLocalization/TessalResourceLanguage.h"
#include "TessalLocalization/TessalSharedResources.h"

namespace tessal {

std::optional<std::string> remadeInSavedLanguage(std::span<const TessalMessage> table, std::string_view made) {
    const auto& resources = TessalSharedResources::current();
    for (const TessalMessage& message : table) {
        bool matches = made == message.fallback;
        // `system` is skipped because it stands for one of the concrete languages.
        for (const auto language : allTessalResourceLanguages)
            matches = matches || (language != TessalResourceLanguage::system &&
                                  made == resources.string(message.key, message.fallback, language));
        if (matches) return resources.string(message.key, message.fallback);
    }
    return std::nullopt;
}

}  // namespace tessal

#include "TessalLocalization/TessalLocalizedBundle.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "Platform/Locale.h"
#include "Platform/ResourceBundle.h"

namespace tessal {

namespace {

// Every lookup opens its language folder again; the parsed table is reused while the
// table file is unchanged, so an edited table still shows at the next lookup.
struct CachedFolder {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::shared_ptr<const ResourceBundle> bundle;
};

std::shared_ptr<const ResourceBundle> openFolder(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, CachedFolder> cache;
    constexpr std::size_t maximumEntries = 64;

    std::error_code error;
    const auto table = folder / "Localizable.json";
    const auto modified = std::filesystem::last_write_time(table, error);
    const auto size = error ? 0 : std::filesystem::file_size(table, error);
    const bool stamped = !error;
    if (stamped) {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(folder);
            it != cache.end() && it->second.modified == modified && it->second.size == size) {
            return it->second.bundle;
        }
    }
    auto bundle = ResourceBundle::open(folder);
    if (stamped && bundle) {
        std::lock_guard lock(mutex);
        if (cache.size() >= maximumEntries) {
            cache.clear();
        }
        cache[folder] = CachedFolder{modified, size, bundle};
    }
    return bundle;
}

}  // namespace

TessalLocalizedBundle::TessalLocalizedBundle(std::shared_ptr<const ResourceBundle> bundle)
    : bundle_(std::move(bundle)) {}

std::shared_ptr<const ResourceBundle> TessalLocalizedBundle::bundleFor(TessalResourceLanguage language) const {
    if (!bundle_) {
        return nullptr;
    }
    const auto path = bundle_->pathForResource(toRaw(language), "lproj");
    if (!path) {
        return nullptr;
    }
    return openFolder(*path);
}

std::shared_ptr<const ResourceBundle> TessalLocalizedBundle::localized(
    TessalResourceLanguage language, const std::vector<std::string>& preferredLanguages) const {
    if (auto folder = bundleFor(resolved(language, preferredLanguages))) {
        return folder;
    }
    if (auto english = bundleFor(TessalResourceLanguage::english)) {
        return english;
    }
    return bundle_;
}

std::shared_ptr<const ResourceBundle> TessalLocalizedBundle::localized(TessalResourceLanguage language) const {
    if (language != TessalResourceLanguage::system) {
        return localized(language, {});
    }
    return localized(language, locale::preferredLanguages());
}

std::string TessalLocalizedBundle::string(std::string_view key, std::string_view fallback,
                                          std::optional<TessalResourceLanguage> language) const {
    const TessalResourceLanguage chosen = language.value_or(tessalResourceLanguageSelection());
    for (TessalResourceLanguage attempt : {chosen, TessalResourceLanguage::english}) {
        if (const auto table = localized(attempt)) {
            std::string text = table->localizedString(key);
            if (text != key) {
                return text;
            }
        }
        if (chosen == TessalResourceLanguage::english) {
            break;  // the English table was just consulted
        }
    }
    return std::string(fallback);
}

std::string TessalLocalizedBundle::format(std::string_view key, std::string_view fallback,
                                          const std::vector<TessalFormatArgument>& arguments,
                                          std::optional<TessalResourceLanguage> language) const {
    const TessalResourceLanguage chosen = language.value_or(tessalResourceLanguageSelection());
    const std::string templateText = string(key, fallback, chosen);
    return fillTextTemplate(templateText, arguments, toRaw(resolved(chosen)));
}

}  // namespace tessal

#include "TessalLocalization/TessalLocalizedBundle.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "Platform/BidiIsolation.h"
#include "Platform/Immortal.h"
#include "Platform/Locale.h"
#include "Platform/ResourceBundle.h"

namespace tessal {

namespace {

// The parsed table of each language folder. Lookups are frequent (every text a view
// shows), so the folder and its table file are looked at again at most once a second: an
// edited or added table still shows within a second, while the lookups in between make no
// file-system call. The language choice is not cached; it is read at every lookup.
struct CachedFolder {
    std::chrono::steady_clock::time_point checked;
    std::optional<std::filesystem::file_time_type> modified;
    std::uintmax_t size = 0;
    std::shared_ptr<const ResourceBundle> bundle;  // null: no such folder
};

constexpr auto recheckInterval = std::chrono::seconds(1);

std::shared_ptr<const ResourceBundle> openFolder(const std::filesystem::path& folder) {
    // Never destroyed: workers that outlive the exit handlers (a start's detached
    // preparations) may still look a text up while the process ends.
    static auto& mutex = immortal<std::mutex>();
    static auto& cache = immortal<std::map<std::filesystem::path, CachedFolder>>();
    constexpr std::size_t maximumEntries = 64;

    const auto now = std::chrono::steady_clock::now();
    std::optional<CachedFolder> known;
    {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(folder); it != cache.end()) {
            if (now - it->second.checked < recheckInterval) return it->second.bundle;
            known = it->second;
        }
    }
    CachedFolder entry;
    entry.checked = now;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
        const auto table = folder / "Localizable.json";
        const auto modified = std::filesystem::last_write_time(table, error);
        const auto size = error ? 0 : std::filesystem::file_size(table, error);
        if (!error) {
            entry.modified = modified;
            entry.size = size;
        }
        if (known && known->bundle && entry.modified && known->modified == entry.modified && known->size == size)
            entry.bundle = known->bundle;
        else
            entry.bundle = ResourceBundle::open(folder);
    }
    std::lock_guard lock(mutex);
    if (cache.size() >= maximumEntries) cache.clear();
    cache[folder] = entry;
    return entry.bundle;
}

}  // namespace

TessalLocalizedBundle::TessalLocalizedBundle(std::shared_ptr<const ResourceBundle> bundle)
    : bundle_(std::move(bundle)) {}

std::shared_ptr<const ResourceBundle> TessalLocalizedBundle::bundleFor(TessalResourceLanguage language) const {
    if (!bundle_) {
        return nullptr;
    }
    return openFolder(bundle_->path() / (std::string(toRaw(language)) + ".lproj"));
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
    // A name from outside stays inside its own isolate, so its direction controls and
    // right-to-left letters never reorder the sentence around it.
    std::vector<TessalFormatArgument> shown;
    shown.reserve(arguments.size());
    for (const auto& argument : arguments) {
        if (const auto* text = std::get_if<std::string>(&argument.value()))
            shown.emplace_back(text::isolated(*text));
        else
            shown.push_back(argument);
    }
    return fillTextTemplate(templateText, shown, toRaw(resolved(chosen)));
}

}  // namespace tessal

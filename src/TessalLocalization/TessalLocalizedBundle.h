#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalLocalization/TessalFormatArgument.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

class ResourceBundle;

// A resource bundle whose language folders (en.lproj, tr.lproj, uk.lproj) hold the
// string tables. Lookups read the saved choice and the system's languages anew every
// time, so a change of language reaches the very next lookup. Freely copied.
class TessalLocalizedBundle {
public:
    explicit TessalLocalizedBundle(std::shared_ptr<const ResourceBundle> bundle);

    const std::shared_ptr<const ResourceBundle>& bundle() const { return bundle_; }

    // The text of `key` in the language (absent: the saved choice), else in English,
    // else `fallback`. A table text equal to its key counts as missing.
    std::string string(std::string_view key, std::string_view fallback,
                       std::optional<TessalResourceLanguage> language = std::nullopt) const;

    // The template looked up as `string` does, filled with `arguments` in the locale of
    // the resolved language ("en", "tr" or "uk") even when the template fell back. A
    // text argument is shown isolated (text::isolated), so it never reorders the sentence.
    std::string format(std::string_view key, std::string_view fallback,
                       const std::vector<TessalFormatArgument>& arguments,
                       std::optional<TessalResourceLanguage> language = std::nullopt) const;

    // The bundle whose default table holds the texts of `language`: its language folder,
    // else the English folder, else the wrapped bundle itself.
    std::shared_ptr<const ResourceBundle> localized(TessalResourceLanguage language,
                                                    const std::vector<std::string>& preferredLanguages) const;
    std::shared_ptr<const ResourceBundle> localized(TessalResourceLanguage language) const;

private:
    std::shared_ptr<const ResourceBundle> bundleFor(TessalResourceLanguage language) const;

    std::shared_ptr<const ResourceBundle> bundle_;
};

}  // namespace tessal

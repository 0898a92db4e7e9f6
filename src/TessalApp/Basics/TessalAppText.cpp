/*
 * Looks up texts in one shared bundle, and wraps them as closures that repeat the lookup whenever
 * they are read. Plural forms are chosen here by trying several keys in turn, since the form
 * depends on the count and the language. The factories of TessalShownText capture their inputs by
 * value and all end in made(), so text() only has to call the stored closure.
 */
#include "TessalApp/Basics/TessalAppText.h"

#include "Platform/Error.h"
#include "Platform/Immortal.h"
#include "Platform/Locale.h"
#include "Platform/PluralRules.h"
#include "Platform/ResourceBundle.h"
#include "TessalLocalization/TessalSharedResources.h"

namespace tessal::TessalAppText {

const TessalLocalizedBundle& bundle() {
    static const auto& application = immortal<TessalLocalizedBundle>(loadTessalResourceBundle("Tessal_Tessal.bundle"));
    return application;
}

std::string string(std::string_view key, std::string_view fallback) { return bundle().string(key, fallback); }

std::string plural(std::string_view key, long long count, std::string_view one, std::string_view other,
                   std::string_view language) {
    // An unrecognised language counts as English. The system choice takes the English code for the
    // plural category and the number format.
    const auto resolvedLanguage = tessalResourceLanguageFromRaw(language).value_or(TessalResourceLanguage::english);
    const std::string_view code =
        toRaw(resolvedLanguage == TessalResourceLanguage::system ? TessalResourceLanguage::english : resolvedLanguage);
    const auto category = locale::pluralCategory(count, code);
    std::string form;
    // Only the language's own table counts: the English forms would pick the wrong
    // category of another language.
    const auto table = bundle().localized(resolvedLanguage, {});
    const auto lookUp = [&](std::string_view name) {
        std::string fullKey = std::string(key) + "#" + std::string(name);
        // A lookup that returns the key itself counts as missing, and so does having no table;
        // both become an empty string, which moves the search on to the next form.
        std::string text = table ? table->localizedString(fullKey) : fullKey;
        return text == fullKey ? std::string() : text;
    };
    form = lookUp(locale::toRaw(category));
    if (form.empty()) form = lookUp("other");
    // A table that writes the key as one plain text means it for every count.
    if (form.empty() && table) {
        std::string text = table->localizedString(key);
        if (text != key) form = std::move(text);
    }
    // The category is worked out again in English because these two fallbacks are English texts.
    // 21 is "one" in Ukrainian, but here it must pick `other`, as in "21 files".
    if (form.empty())
        form = std::string(locale::pluralCategory(count, "en") == locale::PluralCategory::one ? one : other);
    const std::string number = locale::formatInteger(count, locale::interfaceLocaleId(code), true);
    // The search resumes behind the inserted number, so replaced text is not scanned again. With
    // 1234 in English, "%d files" becomes "1,234 files".
    for (std::size_t at = form.find("%d"); at != std::string::npos; at = form.find("%d", at + number.size()))
        form.replace(at, 2, number);
    return form;
}

std::string automationDecisionCounts(int decisions, int total, int actions) {
    return bundle().format(
        "appAutomationDecisionCounts", "%d/%d decisions · %d actions performed",
        {TessalFormatArgument(decisions), TessalFormatArgument(total), TessalFormatArgument(actions)});
}

}  // namespace tessal::TessalAppText

namespace tessal {

// The closure owns the text and returns it unchanged in every language. Copies of a shown text
// share one immutable closure.
TessalShownText::TessalShownText(std::string verbatim)
    : make_(std::make_shared<const std::function<std::string()>>([text = std::move(verbatim)] { return text; })) {}

TessalShownText TessalShownText::key(std::string key, std::string fallback) {
    return made(
        [key = std::move(key), fallback = std::move(fallback)] { return TessalAppText::string(key, fallback); });
}

TessalShownText TessalShownText::format(std::string key, std::string fallback,
                                        std::vector<TessalFormatArgument> arguments) {
    return made([key = std::move(key), fallback = std::move(fallback), arguments = std::move(arguments)] {
        return TessalAppText::bundle().format(key, fallback, arguments);
    });
}

TessalShownText TessalShownText::formatShown(std::string key, std::string fallback,
                                             std::vector<TessalShownText> arguments) {
    return made([key = std::move(key), fallback = std::move(fallback), arguments = std::move(arguments)] {
        std::vector<TessalFormatArgument> texts;
        texts.reserve(arguments.size());
        // Nested texts are made inside the closure, so at each reading they follow the language
        // together with the sentence around them.
        for (const auto& argument : arguments) texts.emplace_back(argument.text());
        return TessalAppText::bundle().format(key, fallback, texts);
    });
}

TessalShownText TessalShownText::made(std::function<std::string()> make) {
    return TessalShownText(std::make_shared<const std::function<std::string()>>(std::move(make)));
}

// Holding the exception_ptr keeps the exception alive after its catch block ends, so its sentence
// can still be made later.
TessalShownText TessalShownText::sentenceOf(std::exception_ptr error) {
    return made([error = std::move(error)] { return errorSentence(error); });
}

std::string TessalShownText::text() const { return (*make_)(); }

}  // namespace tessal

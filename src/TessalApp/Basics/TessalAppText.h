#pragma once

// The application's own texts: the string tables of the application bundle, looked up
// in the saved language with the English text as fallback. Views go through
// TessalAppLocalization, which also tells them when the language changes.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TessalLocalization/TessalLocalizedBundle.h"

namespace tessal::TessalAppText {

// The bundle "Tessal_Tessal.bundle", located once per process.
const TessalLocalizedBundle& bundle();

std::string string(std::string_view key, std::string_view fallback);

// The text of `key` that follows `count` in `language` ("en", "tr" or "uk"): the form of
// the count's plural category ("key#one", "key#few"...), else the language's "other"
// form, else the language's plain text of `key`, else `one` or `other` (English), with
// "%d" replaced by the count as the language writes it, grouped ("1,234", "1.234").
std::string plural(std::string_view key, long long count, std::string_view one, std::string_view other,
                   std::string_view language);

// "%d/%d decisions · %d actions performed", filled in order.
std::string automationDecisionCounts(int decisions, int total, int actions);

}  // namespace tessal::TessalAppText

namespace tessal {

// A text kept to be shown later (a status line, a tab's title, a failure sentence): it is
// made each time it is read, in the interface language of that moment, so that a change of
// language reaches a text already on screen. Keep one of these, never the made text, where a
// shown text outlives the moment it was made. Outside text (a server's or the engine's own
// sentence, a name) converts implicitly and is shown as it is.
class TessalShownText {
public:
    TessalShownText(std::string verbatim);
    TessalShownText(const char* verbatim) : TessalShownText(std::string(verbatim)) {}
    // The table's text of `key`, else `fallback`.
    static TessalShownText key(std::string key, std::string fallback);
    // The table's text of `key`, else `fallback`, its "%@" filled with `arguments` in order.
    static TessalShownText format(std::string key, std::string fallback, std::vector<TessalFormatArgument> arguments);
    // As `format`, with arguments that are shown texts themselves (a place's name from the
    // tables), each read again with the sentence.
    static TessalShownText formatShown(std::string key, std::string fallback, std::vector<TessalShownText> arguments);
    // What `make` returns when read; `make` looks up its parts itself.
    static TessalShownText made(std::function<std::string()> make);
    // The sentence of a caught error (errorSentence), made when read, so that an error that
    // makes its sentence from the tables follows the language too.
    static TessalShownText sentenceOf(std::exception_ptr error);

    std::string text() const;
    // Compares the text as it reads now, as callers compare a sentence they were given.
    bool operator==(std::string_view other) const { return text() == other; }

private:
    explicit TessalShownText(std::shared_ptr<const std::function<std::string()>> make) : make_(std::move(make)) {}
    std::shared_ptr<const std::function<std::string()>> make_;
};

}  // namespace tessal

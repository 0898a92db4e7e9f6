/*
 * Words a date by its day relative to the reference: today and yesterday fill a localized pattern
 * with the short time, and other days fall through to the formatter's medium date.
 */
#include "TessalApp/Transcript/TessalTaskDatePresentation.h"

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal::TessalTaskDatePresentation {

std::string label(Date date, Date reference, const locale::DateLabels& labels) {
    // The pattern's language is taken from the labels so that words and time agree; a language
    // without resources falls back to English.
    const auto language = tessalResourceLanguageFromRaw(labels.language()).value_or(TessalResourceLanguage::english);
    switch (labels.relativeDay(date, reference)) {
        case locale::RelativeDay::today:
            return TessalAppText::bundle().format("trackingTodayAt", "Today %@", {labels.shortTime(date)}, language);
        case locale::RelativeDay::yesterday:
            return TessalAppText::bundle().format("trackingYesterdayAt", "Yesterday %@", {labels.shortTime(date)},
                                                  language);
        case locale::RelativeDay::other:
            break;
    }
    return labels.mediumDateShortTime(date);
}

std::string eventTime(Date date, const locale::DateLabels& labels) { return labels.mediumTime(date); }

}  // namespace tessal::TessalTaskDatePresentation

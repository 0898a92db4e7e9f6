/*
 * Tests how a language is read from a raw value, from the saved entry and from a list of preferred
 * languages. The two inputs follow different rules: raw values must match exactly, while preferred
 * entries are split at separators and compared without regard to case. A choice of "system" is
 * settled by the list, or by the environment when no list is passed, and ends in English if
 * nothing fits.
 */
#include <gtest/gtest.h>

#include "TessalLocalization/LocalizationTestSupport.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {
namespace {

using Language = TessalResourceLanguage;

TEST(TessalResourceLanguage, RawValuesRoundTripAndAreCaseSensitive) {
    for (Language language : allTessalResourceLanguages) {
        EXPECT_EQ(tessalResourceLanguageFromRaw(toRaw(language)), language);
    }
    EXPECT_EQ(toRaw(Language::turkish), "tr");
    // Nothing is trimmed, lowercased or cut at the region, so " uk", "EN" and "en-US" are all
    // refused.
    for (const char* unknown : {"", "EN", "Tr", "fr", "en-US", "System", " uk"}) {
        EXPECT_EQ(tessalResourceLanguageFromRaw(unknown), std::nullopt) << unknown;
    }
    // Spelled out because the choice is stored under this name: a changed key would no longer find
    // entries saved earlier.
    EXPECT_EQ(toRaw(TessalLocalizationDefaultsKey::language), "TessalLanguage");
}

struct ResolutionCase {
    std::vector<std::string> preferred;
    Language expected;
};

TEST(TessalResourceLanguage, SystemResolvesFromTheFirstOfferedLanguage) {
    // Entries are tried in order by their language part. In {"pt_BR", "UK_ua"} the first is not
    // offered and the second gives uk; "_tr_" still gives tr despite its separators. The whole
    // part must match, so "eng" and "trk" are skipped.
    const std::vector<ResolutionCase> cases{
        {{"de-DE", "tr-TR", "en-US"}, Language::turkish},
        {{"pt_BR", "UK_ua"}, Language::ukrainian},
        {{"zh-Hant-TW"}, Language::english},
        {{}, Language::english},
        {{"system"}, Language::english},
        {{"system", "uk"}, Language::ukrainian},
        {{"--", "_tr_"}, Language::turkish},
        {{"eng", "trk", "en"}, Language::english},
        {{"EN"}, Language::english},
        {{"fr-FR", "de"}, Language::english},
    };
    for (const ResolutionCase& c : cases) {
        EXPECT_EQ(resolved(Language::system, c.preferred), c.expected)
            << (c.preferred.empty() ? std::string("(empty)") : c.preferred.front());
    }
}

TEST(TessalResourceLanguage, FixedLanguageIgnoresTheList) {
    for (Language language : {Language::english, Language::turkish, Language::ukrainian}) {
        // The list names Ukrainian so that English and Turkish would come out wrong if it were
        // consulted.
        EXPECT_EQ(resolved(language, {"uk-UA"}), language);
        EXPECT_EQ(resolved(language, {}), language);
    }
}

TEST(TessalResourceLanguage, SystemResolvesAgainstTheEnvironment) {
    // German comes first but is not offered, so the second entry wins over the English one after
    // it.
    test::ScopedPreferredLanguages preferred("de_DE:uk_UA:en_US");
    EXPECT_EQ(resolved(Language::system), Language::ukrainian);
}

TEST(TessalResourceLanguage, SelectionReadsTheSavedChoice) {
    test::ScopedStandardDefaults standard;
    EXPECT_EQ(tessalResourceLanguageSelection(), Language::system);
    const std::vector<std::pair<std::string, Language>> cases{{"tr", Language::turkish}, {"uk", Language::ukrainian},
                                                              {"en", Language::english}, {"system", Language::system},
                                                              {"fr", Language::system},  {"TR", Language::system}};
    for (const auto& [stored, expected] : cases) {
        standard.defaults()->setString("TessalLanguage", stored);
        EXPECT_EQ(tessalResourceLanguageSelection(), expected) << stored;
    }
    // An entry of the wrong type is treated like an unknown language instead of causing a failure.
    standard.defaults()->setBool("TessalLanguage", true);
    EXPECT_EQ(tessalResourceLanguageSelection(), Language::system);
}

}  // namespace
}  // namespace tessal

/*
 * Tests the object that holds the language choice and keeps it in user defaults under
 * "TessalLanguage". The first tests give it private in-memory defaults and follow one assignment
 * through the stored entry and the observers. The last one places it on the standard defaults,
 * which text lookup also reads, to show that the two are connected only through that store.
 */
#include <gtest/gtest.h>

#include "TessalLocalization/LocalizationTestSupport.h"
#include "TessalLocalization/TessalLocalization.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

using Language = TessalResourceLanguage;

TEST(TessalLocalization, StartsFromTheSavedChoiceWithoutWriting) {
    // Only an exact raw value selects a language: "UK" and "fr" both count as the system choice.
    const std::vector<std::pair<std::optional<std::string>, Language>> cases{{std::nullopt, Language::system},
                                                                             {"uk", Language::ukrainian},
                                                                             {"UK", Language::system},
                                                                             {"fr", Language::system},
                                                                             {"system", Language::system}};
    for (const auto& [stored, expected] : cases) {
        auto defaults = UserDefaults::inMemory();
        if (stored) {
            defaults->setString("TessalLanguage", *stored);
        }
        TessalLocalization localization(defaults);
        EXPECT_EQ(localization.language(), expected);
        // Comparing with the original optional covers both sides: construction neither adds an
        // entry when there was none nor replaces one it doesn't recognise.
        EXPECT_EQ(defaults->stringForKey("TessalLanguage"), stored);  // unrecognised entries stay
    }
}

TEST(TessalLocalization, AssignmentSavesTheRawValueOrRemovesTheEntry) {
    auto defaults = UserDefaults::inMemory();
    TessalLocalization localization(defaults);
    localization.setLanguage(Language::english);
    EXPECT_EQ(defaults->stringForKey("TessalLanguage"), "en");
    localization.setLanguage(Language::turkish);
    EXPECT_EQ(defaults->stringForKey("TessalLanguage"), "tr");
    localization.setLanguage(Language::system);
    // Choosing the system language leaves no entry at all, rather than one holding "system".
    EXPECT_EQ(defaults->jsonForKey("TessalLanguage"), std::nullopt);
    EXPECT_EQ(localization.language(), Language::system);
}

TEST(TessalLocalization, ObserversHearEveryAssignmentBeforeItIsStored) {
    auto defaults = UserDefaults::inMemory();
    TessalLocalization localization(defaults);
    std::vector<std::pair<Language, Language>> heard;  // (announced, held at announcement)
    // The callback records language() next to its argument. The first pair is (ukrainian, system),
    // so an observer must use the value it is given, as the object still returns the old one.
    const auto id =
        localization.subscribe([&](Language announced) { heard.emplace_back(announced, localization.language()); });
    localization.setLanguage(Language::ukrainian);
    localization.setLanguage(Language::ukrainian);  // the same value is announced too
    localization.unsubscribe(id);
    localization.setLanguage(Language::english);
    const std::vector<std::pair<Language, Language>> expected{{Language::ukrainian, Language::system},
                                                              {Language::ukrainian, Language::ukrainian}};
    EXPECT_EQ(heard, expected);
}

TEST(TessalLocalization, AChangeReachesTheNextLookupInAnyLayer) {
    // The scoped defaults must come before the localization object, because
    // UserDefaults::standard() has to return the in-memory replacement when that object is built.
    test::ScopedStandardDefaults standard;
    test::ScopedPreferredLanguages preferred("en_US");
    TessalLocalization localization(UserDefaults::standard());
    const std::string english = TessalModelDomainText::balanceRateLimited();
    localization.setLanguage(Language::turkish);
    // The text function is never handed the localization object; it finds the new language through
    // the standard defaults.
    EXPECT_EQ(TessalModelDomainText::balanceRateLimited(),
              TessalModelDomainText::balanceRateLimited(Language::turkish));
    // Without this, the comparison above would also pass if both calls fell back to English.
    EXPECT_NE(TessalModelDomainText::balanceRateLimited(), english);
    localization.setLanguage(Language::system);
    EXPECT_EQ(TessalModelDomainText::balanceRateLimited(), english);
}

}  // namespace
}  // namespace tessal

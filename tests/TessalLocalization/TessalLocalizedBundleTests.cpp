/*
 * Tests text lookup and formatting on small bundles written to a temporary folder, one
 * Localizable.json per language folder. A lookup settles on a language from its argument, the
 * saved choice or the environment, then tries that language's table, the English one and finally
 * the caller's fallback. Further tests cover what is remembered between lookups: how soon edited
 * files show, and whether worker threads can go on reading while the process exits. Two cases lie
 * outside this path: the process stops when a bundle can't be found, and number formats follow the
 * language rather than the template.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "Platform/Json.h"
#include "Platform/ResourceBundle.h"
#include "TessalLocalization/LocalizationTestSupport.h"
#include "TessalLocalization/TessalLocalizedBundle.h"
#include "TessalLocalization/TessalSharedResources.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using Language = TessalResourceLanguage;
using Table = std::map<std::string, std::string>;

class TessalLocalizedBundleTest : public ::testing::Test {
protected:
    // A bundle folder with a table per language folder ("" = the bundle's own table).
    TessalLocalizedBundle makeBundle(const std::map<std::string, Table>& tables) {
        // The folder name is fixed, so a test can make one bundle this way; a second call would
        // write into the same folder.
        const auto folder = directory_ / "Strings.bundle";
        std::filesystem::create_directories(folder);
        for (const auto& [language, table] : tables) {
            const auto tableFolder = language.empty() ? folder : folder / (language + ".lproj");
            std::filesystem::create_directories(tableFolder);
            // An empty Table is written as an empty JSON object. The language folder then exists
            // without holding any text, which several tests rely on.
            test::writeFile(tableFolder / "Localizable.json", json::writeCompact(Json(table)));
        }
        auto bundle = ResourceBundle::open(folder);
        // ASSERT_NE can't be used in a function that returns a value, so a failure here is
        // recorded and the function carries on.
        EXPECT_NE(bundle, nullptr);
        return TessalLocalizedBundle(bundle);
    }

    test::TemporaryDirectory directory_;
    test::ScopedStandardDefaults standard_;
    test::ScopedPreferredLanguages preferred_{"de_DE"};
};

TEST_F(TessalLocalizedBundleTest, LooksUpTheChosenThenEnglishThenTheFallback) {
    const auto bundle = makeBundle({
        {"en", {{"greeting", "Hello"}, {"farewell", "Goodbye"}, {"same", "same"}, {"onlyEnglish", "English only"}}},
        {"tr", {{"greeting", "Merhaba"}, {"same", "same"}, {"echo", "echo"}}},
    });
    struct Case {
        std::string key;
        Language language;
        std::string expected;
    };
    // For "same" the Turkish and the English text both equal the key, so both are passed over and
    // the fallback is reached. "echo" is passed over in Turkish and absent from English, with the
    // same result.
    const std::vector<Case> cases{
        {"greeting", Language::turkish, "Merhaba"},
        {"greeting", Language::english, "Hello"},
        {"farewell", Language::turkish, "Goodbye"},       // missing in Turkish
        {"missing", Language::turkish, "fallback text"},  // in no table
        {"missing", Language::english, "fallback text"},
        {"same", Language::turkish, "fallback text"},  // text equal to its key counts as missing
        {"echo", Language::turkish, "fallback text"},
        {"greeting", Language::ukrainian, "Hello"},  // no Ukrainian folder: English folder
        {"greeting", Language::system, "Hello"},     // German system resolves to English
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bundle.string(c.key, "fallback text", c.language), c.expected) << c.key << " " << toRaw(c.language);
    }
}

TEST_F(TessalLocalizedBundleTest, WithoutLanguageFoldersUsesTheBundlesOwnTable) {
    const auto bundle = makeBundle({{"", {{"greeting", "Root hello"}}}});
    EXPECT_EQ(bundle.string("greeting", "Hi", Language::turkish), "Root hello");
    EXPECT_EQ(bundle.string("other", "Hi", Language::turkish), "Hi");
    // With no language folder to choose, localized() returns the bundle object itself and not
    // another one opened on the same path.
    EXPECT_EQ(bundle.localized(Language::turkish, {}), bundle.bundle());
}

TEST_F(TessalLocalizedBundleTest, LocalizedPicksTheLanguageFolderThenEnglish) {
    // Empty tables are enough, since localized() chooses by folder and not by the keys inside.
    const auto bundle = makeBundle({{"en", {}}, {"uk", {}}});
    EXPECT_EQ(bundle.localized(Language::system, {"uk-UA"})->path().filename(), "uk.lproj");
    // A fixed language doesn't consult the preferred list: with no Turkish folder the result is
    // English, although the list names Ukrainian and its folder exists.
    EXPECT_EQ(bundle.localized(Language::turkish, {"uk-UA"})->path().filename(), "en.lproj");
}

TEST_F(TessalLocalizedBundleTest, NoLanguageMeansTheSavedChoiceOfThatMoment) {
    const auto bundle = makeBundle({{"en", {{"k", "English"}}}, {"uk", {{"k", "Українська"}}}});
    EXPECT_EQ(bundle.string("k", "F"), "English");
    standard_.saveChoice(Language::ukrainian);
    EXPECT_EQ(bundle.string("k", "F"), "Українська");
    // An unrecognised entry counts as the system choice, which German resolves to English; the
    // Ukrainian choice saved before it has no lasting effect.
    standard_.defaults()->setString("TessalLanguage", "fr");
    EXPECT_EQ(bundle.string("k", "F"), "English");
}

TEST_F(TessalLocalizedBundleTest, SystemChoiceFollowsTheEnvironmentAtEachLookup) {
    const auto bundle = makeBundle({{"en", {{"k", "English"}}}, {"tr", {{"k", "Türkçe"}}}});
    EXPECT_EQ(bundle.string("k", "F"), "English");
    // Nested inside the fixture's German setting, which comes back when this object is destroyed.
    // The bundle object stays the same, so the language can't have been fixed when it was made.
    test::ScopedPreferredLanguages turkish("tr_TR");
    EXPECT_EQ(bundle.string("k", "F"), "Türkçe");
}

// The table file is looked at again at most once a second.
TEST_F(TessalLocalizedBundleTest, AnEditedOrAddedTableShowsWithinASecond) {
    const auto bundle = makeBundle({{"en", {{"k", "Before"}}}});
    EXPECT_EQ(bundle.string("k", "F", Language::english), "Before");
    // The missing folder is looked up before it is created on purpose: an absence that was
    // remembered must expire just as an old table does.
    EXPECT_EQ(bundle.string("k", "F", Language::turkish), "Before") << "no Turkish folder yet";
    test::writeFile(directory_ / "Strings.bundle" / "en.lproj" / "Localizable.json", R"({"k": "After the edit"})");
    std::filesystem::create_directories(directory_ / "Strings.bundle" / "tr.lproj");
    test::writeFile(directory_ / "Strings.bundle" / "tr.lproj" / "Localizable.json", R"({"k": "Türkçe"})");
    // Must stay above the one-second interval between looks at the file. A shorter wait could
    // still be answered from the remembered table.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(bundle.string("k", "F", Language::english), "After the edit");
    EXPECT_EQ(bundle.string("k", "F", Language::turkish), "Türkçe");
}

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps the child
// process from being started after other tests have left threads behind.
TEST(TessalSharedResourcesDeathTest, AMissingBundleStopsTheProcessNamingWhereItLooked) {
    test::ScopedEnvironment resources("TESSAL_RESOURCE_DIR", "/nonexistent-tessal-resources");
    // The expected message names two places in order, the default one and then the directory from
    // the environment. The start of the first path depends on the machine, so ".*" stands for it.
    EXPECT_DEATH(
        loadTessalResourceBundle("Missing.bundle"),
        "could not load resource bundle: from .*Missing\\.bundle or /nonexistent-tessal-resources/Missing\\.bundle");
}

// Workers still looking texts up while the process runs its exit handlers (a start's
// detached preparations at a quick quit) read the folder cache whole: under the sanitizers
// a cache destroyed by the exit handlers is a use after free, and the child dies of it.
TEST_F(TessalLocalizedBundleTest, WorkersLookingUpWhileTheProcessExitsReadNoFreedCache) {
    std::vector<TessalLocalizedBundle> bundles;
    // Forty bundles with three language folders each give 120 folders, so the workers keep many
    // cache entries in use while the process exits.
    for (int index = 0; index < 40; ++index) {
        const auto folder = directory_ / ("Strings" + std::to_string(index) + ".bundle");
        for (const char* language : {"en", "tr", "uk"}) {
            std::filesystem::create_directories(folder / (std::string(language) + ".lproj"));
            test::writeFile(folder / (std::string(language) + ".lproj") / "Localizable.json", "{\"k\": \"v\"}");
        }
        bundles.emplace_back(ResourceBundle::open(folder));
    }
    // The block runs in a child process. std::exit runs the exit handlers and destroys static
    // objects but doesn't unwind the stack, so the bundles and the counter that the detached
    // threads hold by reference stay alive until the process ends.
    EXPECT_EXIT(
        {
            std::atomic<int> looking{0};
            for (int worker = 0; worker < 8; ++worker)
                std::thread([&bundles, &looking, worker] {
                    for (std::size_t round = 0;; ++round) {
                        // The factor spreads the starting points: worker 0 begins at bundle 0,
                        // worker 1 at 5 and worker 7 at 35, and each then walks through all forty.
                        const auto& bundle = bundles[(round + worker * 5) % bundles.size()];
                        for (const Language language : {Language::english, Language::turkish, Language::ukrainian})
                            (void)bundle.string("k", "F", language);
                        // Counted once per worker, after its first bundle was read in three
                        // languages. The child exits only when all eight are counted, so lookups
                        // are under way by then.
                        if (round == 0) ++looking;
                    }
                }).detach();
            while (looking < 8) std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TessalLocalizedBundleTest, FormatFillsTheFallbackWhenNoTableHoldsTheKey) {
    const auto bundle = makeBundle({{"en", {}}});
    EXPECT_EQ(bundle.format("ollama", "Local Ollama: %@", {"model not found"}, Language::english),
              "Local Ollama: model not found");
}

TEST_F(TessalLocalizedBundleTest, FormatUsesTheResolvedLocaleEvenForAnEnglishTemplate) {
    // The Turkish table is empty, so both languages use this English template and can differ only
    // in how numbers are written. Only the placeholder with the ' flag groups digits, which is why
    // 12000 stays plain in both.
    const auto bundle = makeBundle({{"en", {{"size", "Up to %.1f MB, %d files, %'ld bytes"}}}, {"tr", {}}});
    EXPECT_EQ(bundle.format("size", "F", {2.5, 12000, 1234567}, Language::english),
              "Up to 2.5 MB, 12000 files, 1,234,567 bytes");
    // Turkish turns 2.5 into "2,5" and groups with dots, even though the words come from the
    // English table.
    EXPECT_EQ(bundle.format("size", "F", {2.5, 12000, 1234567}, Language::turkish),
              "Up to 2,5 MB, 12000 files, 1.234.567 bytes");
    standard_.saveChoice(Language::turkish);
    EXPECT_EQ(bundle.format("size", "F", {2.5, 12000, 1234567}), "Up to 2,5 MB, 12000 files, 1.234.567 bytes");
}

TEST_F(TessalLocalizedBundleTest, FormatUsesTheTranslatedTemplateAndItsPositions) {
    const auto bundle =
        makeBundle({{"en", {{"range", "Between %@ and %@."}}}, {"uk", {{"range", "Від %2$@ до %1$@."}}}});
    // The arguments are the same for both languages. "%2$@" takes the second one, so Ukrainian
    // prints 9 before 1 without any change by the caller.
    EXPECT_EQ(bundle.format("range", "F", {"1", "9"}, Language::english), "Between 1 and 9.");
    EXPECT_EQ(bundle.format("range", "F", {"1", "9"}, Language::ukrainian), "Від 9 до 1.");
}

}  // namespace
}  // namespace tessal

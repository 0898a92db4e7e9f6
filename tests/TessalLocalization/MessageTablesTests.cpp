/*
 * Checks the messages held in code against the Localizable.json files of the shared resource
 * bundle. One group of tests compares the two sides as data: everyMessage() gathers the code's
 * messages, realTable() parses one language's file, and placeholders() reduces a text to the
 * arguments it takes. The fixture tests then call the text functions themselves, with the saved
 * choice and the preferred languages replaced for the length of each test. Expected translations
 * are read from the files, so a reworded translation needs no change here, while expected English
 * sentences are spelled out.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "Platform/Json.h"
#include "Platform/Regex.h"
#include "Platform/ResourceBundle.h"
#include "TessalLocalization/LocalizationTestSupport.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalLocalization/TessalModelDomainText.h"
#include "TessalLocalization/TessalProjectApprovalText.h"
#include "TessalLocalization/TessalSharedResources.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using Language = TessalResourceLanguage;

std::vector<TessalMessage> everyMessage() {
    std::vector<TessalMessage> messages;
    // A braced list deduces a single element type, so the four allMessages() functions must return
    // the same type. A new table has to be added here to be covered by the checks over
    // everyMessage().
    for (auto table : {TessalModelDataText::allMessages(), TessalModelDomainText::allMessages(),
                       TessalProjectApprovalText::allMessages(), TessalDevelopmentRunText::allMessages()}) {
        messages.insert(messages.end(), table.begin(), table.end());
    }
    return messages;
}

// Parses the file straight from its .lproj folder instead of going through a lookup, so the
// expected texts don't depend on the language resolution and fallbacks being tested.
Json realTable(std::string_view language) {
    const auto folder = TessalSharedResources::current().bundle()->path() / (std::string(language) + ".lproj");
    return json::parse(test::readFile(folder / "Localizable.json"));
}

// A multiset ignores the order of placeholders but keeps their number: "%@ and %@" and "%2$@,
// %1$@" both give two "%@", while a text that drops one of them compares unequal.
std::multiset<std::string> placeholders(const std::string& text) {
    static const Regex placeholder(
        "%(?:[0-9]+\\$)?[-+ 0'#]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|q|z|t|j)?[@sdiuxXofFeEgGc]");
    std::multiset<std::string> found;
    for (const Regex::Match& match : placeholder.allMatches(text)) {
        std::string form = text.substr(match.groups[0]->begin, match.groups[0]->end - match.groups[0]->begin);
        // The index of '$' equals the number of characters from index 1 up to and including it.
        // For "%2$@" it is 2, so "2$" is erased and "%@" remains; without a '$' nothing is erased.
        form.erase(1, form.find('$') == std::string::npos ? 0 : form.find('$'));  // positions may be reordered
        found.insert(form);
    }
    return found;
}

TEST(MessageTables, KeysAreUniqueAndNamedAfterTheirTable) {
    std::set<std::string_view> keys;
    for (const TessalMessage& message : everyMessage()) {
        EXPECT_TRUE(keys.insert(message.key).second) << message.key;
        // Bundle lookup treats a text equal to its key as missing, so a fallback that equals its
        // key could not be told from an absent entry.
        EXPECT_NE(message.key, message.fallback);
    }
    for (const auto& message : TessalModelDataText::allMessages()) EXPECT_TRUE(message.key.starts_with("modelData"));
    for (const auto& message : TessalModelDomainText::allMessages())
        EXPECT_TRUE(message.key.starts_with("modelDomain"));
    for (const auto& message : TessalProjectApprovalText::allMessages())
        EXPECT_TRUE(message.key.starts_with("projectApproval"));
    for (const auto& message : TessalDevelopmentRunText::allMessages())
        EXPECT_TRUE(message.key.starts_with("developmentRun"));
}

TEST(MessageTables, EveryKeyHasARealTextInEveryLanguage) {
    const auto messages = everyMessage();
    // Kept for the reverse check below. Together the two directions require each file to hold
    // exactly the keys used in code.
    std::set<std::string> codeKeys;
    for (const TessalMessage& message : messages) codeKeys.emplace(message.key);
    for (const char* language : {"en", "tr", "uk"}) {
        const Json table = realTable(language);
        for (const TessalMessage& message : messages) {
            const std::string key(message.key);
            // This has to be an ASSERT, with contains() tested first: reading an absent key
            // through a const Json is undefined, and the lines below read the same key.
            ASSERT_TRUE(table.contains(key) && table[key].is_string()) << language << ": " << key;
            const std::string text = table[key];
            EXPECT_FALSE(text.empty()) << language << ": " << key;
            EXPECT_NE(text, key) << language << ": " << key;
            EXPECT_EQ(placeholders(text), placeholders(std::string(message.fallback))) << language << ": " << key;
            // English must repeat the fallback word for word, so editing one means editing the
            // other. Other languages must differ from it, which catches entries copied over
            // without being translated.
            if (std::string_view(language) == "en") {
                EXPECT_EQ(text, message.fallback) << key;
            } else {
                EXPECT_NE(text, message.fallback) << language << ": " << key;
            }
        }
        for (const auto& [key, value] : table.items()) {
            EXPECT_TRUE(codeKeys.contains(key)) << language << " holds a key no message uses: " << key;
        }
    }
}

TEST(MessageTables, TextsNameLinuxRatherThanApplesPlatform) {
    // Matching is case-sensitive, hence both spellings of keychain. The word boundaries around Mac
    // let a word such as "Machine" through. Only fallbacks are searched; the English file is
    // covered because it must equal them.
    const Regex appleWords("\\bMac\\b|macOS|Keychain|keychain|Finder|Xcode|System Settings");
    for (const TessalMessage& message : everyMessage()) {
        EXPECT_FALSE(appleWords.search(message.fallback)) << message.key;
    }
}

// With empty defaults the choice is "system", and German is not an offered language, so each test
// starts out in English whatever the locale of the machine.
class MessageFormsTest : public ::testing::Test {
protected:
    test::ScopedStandardDefaults standard_;
    test::ScopedPreferredLanguages preferred_{"de_DE"};
};

TEST_F(MessageFormsTest, TextFormFollowsTheSavedChoiceAndFunctionFormItsLanguage) {
    const std::string english = "The model declined this request.";
    EXPECT_EQ(TessalModelDataText::modelDeclinedRequest(), english);
    standard_.saveChoice(Language::ukrainian);
    EXPECT_EQ(TessalModelDataText::modelDeclinedRequest(), realTable("uk")["modelDataModelDeclinedRequest"]);
    // Ukrainian is still the saved choice here, so this shows that a language passed as an
    // argument overrides it.
    EXPECT_EQ(TessalModelDataText::modelDeclinedRequest(Language::english), english);
    EXPECT_EQ(TessalProjectApprovalText::commandNeedsReview(Language::turkish),
              realTable("tr")["projectApprovalCommandNeedsReview"]);
}

// A text a table made before a change of language is made again in the new one; the
// policy's or a model's own words stay as they are.
TEST_F(MessageFormsTest, AMadeTextIsMadeAgainInTheLanguageSavedNow) {
    const std::string english = "Review this project command before it runs.";
    const std::string turkish = realTable("tr")["projectApprovalDefaultReviewReason"];
    const std::string ukrainian = realTable("uk")["projectApprovalDefaultReviewReason"];
    // Each starting language is remade into two targets, including the cases where the text is
    // already in the language wanted and must come back the same.
    for (const std::string& made : {english, turkish, ukrainian}) {
        standard_.saveChoice(Language::ukrainian);
        EXPECT_EQ(TessalProjectApprovalText::inSavedLanguage(made), ukrainian);
        standard_.saveChoice(Language::english);
        EXPECT_EQ(TessalProjectApprovalText::inSavedLanguage(made), english);
    }
    standard_.saveChoice(Language::turkish);
    EXPECT_EQ(TessalProjectApprovalText::inSavedLanguage("Runs a script from the network."),
              "Runs a script from the network.");
    EXPECT_EQ(remadeInSavedLanguage(TessalDevelopmentRunText::allMessages(), "Considering the next planning step"),
              std::optional<std::string>(realTable("tr")["developmentRunConsideringNextPlanningStep"]));
    // A text that no message produced gives nullopt here, whereas inSavedLanguage() above hands
    // such a text back unchanged.
    EXPECT_EQ(remadeInSavedLanguage(TessalDevelopmentRunText::allMessages(), "Reading src/main.cpp"), std::nullopt);
}

TEST_F(MessageFormsTest, PlaceholdersFillInArgumentOrder) {
    EXPECT_EQ(TessalModelDomainText::settingsContextRange("2,048", "131,072", Language::english),
              "Context must be between 2,048 and 131,072 tokens.");
    EXPECT_EQ(TessalModelDomainText::controlRejectInvalidWait("1", "30"),
              "Wait requires 1 to 30 seconds and no other action payload.");
    EXPECT_EQ(TessalModelDataText::connectionNameLimit(80, Language::english),
              "Give this connection a name of at most 80 characters.");
    EXPECT_EQ(TessalModelDataText::sourceImportFailed("Disk full.", Language::english),
              "Ollama could not import the model. Disk full.");
    // The Turkish sentence is not spelled out. The test looks at where the lower bound stands
    // relative to the upper one, and at whether a '%' is left over from an unfilled placeholder.
    const std::string turkish = TessalModelDomainText::settingsTopPRange("0", "1", Language::turkish);
    EXPECT_NE(turkish.find('0'), std::string::npos);
    EXPECT_LT(turkish.find('0'), turkish.find('1'));
    EXPECT_EQ(turkish.find('%'), std::string::npos);
}

}  // namespace
}  // namespace tessal

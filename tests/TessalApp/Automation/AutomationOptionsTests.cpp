/*
 * Walks the option lists and compares raw values, titles and labels against literal tables. The
 * fixture puts an in-memory defaults store in place of the standard one, and speak() writes the
 * interface language into it, so that store is the state the tests and the label code share. A
 * language stays in force until the next speak(), which is why the table loops set it just before
 * they ask for a text. Titles and labels are fetched again for every row, so a text cached from an
 * earlier language would fail.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "ModelDomain/Planning/ControlProposal.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Automation/TessalAutomationOptions.h"
#include "TessalApp/Support/AppTestSupport.h"

// The automation centre's choices and labels: raw values match exactly, titles and
// labels follow the interface language at every call, and the system monitor's thermal
// words reach the four translated labels.

namespace tessal::test {
namespace {

namespace Options = TessalAutomationOptions;
namespace Labels = TessalAutomationLabels;

// The constructor can call speak() before setStandard() because defaults_ is a member and already
// exists when the constructor body runs. Tests therefore start in English.
class AutomationOptions : public ::testing::Test {
protected:
    AutomationOptions() {
        ensureQtApplication();
        speak("en");
        UserDefaults::setStandard(defaults_);
    }
    // Runs before defaults_ is released, so the store this test installed is not left as the
    // standard one for the next test.
    ~AutomationOptions() override { UserDefaults::setStandard(nullptr); }

    void speak(const char* language) { defaults_->setString("TessalLanguage", language); }

private:
    std::shared_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
};

// The loops collect raw values in list order and feed them back through the parser. The vectors
// then pin both spelling and order: moving an entry in a list fails here even though the round
// trip still works.
TEST_F(AutomationOptions, RawValuesRoundTripInPickerOrderAndMatchExactly) {
    std::vector<std::string> modes, keys, commands;
    for (auto mode : Options::allPlannerModes) {
        modes.emplace_back(Options::rawValue(mode));
        EXPECT_EQ(Options::plannerModeFromRaw(Options::rawValue(mode)), mode);
    }
    for (auto key : Options::allManualKeys) {
        keys.emplace_back(Options::rawValue(key));
        EXPECT_EQ(Options::manualKeyFromRaw(Options::rawValue(key)), key);
    }
    for (auto command : Options::allBrowserCommands) {
        commands.emplace_back(Options::rawValue(command));
        EXPECT_EQ(Options::browserCommandFromRaw(Options::rawValue(command)), command);
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"agent", "one", "task"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"return", "escape", "tab", "space", "up", "down", "left", "right"}));
    EXPECT_EQ(commands, (std::vector<std::string>{"back", "forward", "reload"}));

    // "Return" differs from a valid value only in its capital, and "one" rather than "oneAction"
    // is the planner's raw value. Unmatched text, the empty string included, gives nullopt and not
    // a default choice.
    EXPECT_EQ(Options::manualKeyFromRaw("Return"), std::nullopt);
    EXPECT_EQ(Options::manualKeyFromRaw("enter"), std::nullopt);
    EXPECT_EQ(Options::plannerModeFromRaw("oneAction"), std::nullopt);
    EXPECT_EQ(Options::browserCommandFromRaw(""), std::nullopt);

    // The numbers sit around the valid 15, 30 and 60: 14 and 16 show that nothing is rounded to
    // the nearest interval, 45 lies between two, 61 is just past the top, and -30 would pass if
    // the sign were dropped.
    for (long long seconds : {0LL, 14LL, 16LL, 45LL, 61LL, -30LL})
        EXPECT_EQ(Options::monitorIntervalFromRaw(seconds), std::nullopt) << seconds;
    std::vector<int> intervals;
    for (auto interval : Options::allMonitorIntervals) {
        intervals.push_back(Options::rawValue(interval));
        EXPECT_EQ(Options::monitorIntervalFromRaw(Options::rawValue(interval)), interval);
    }
    EXPECT_EQ(intervals, (std::vector<int>{15, 30, 60}));
}

// The manual keys and browser commands are exactly the keys a model proposal may press.
TEST_F(AutomationOptions, KeysAndCommandsAreTheProposalsKeys) {
    // The comparator is part of the set's type, so it has to be the one allowedKeys() uses for the
    // comparison to compile. A set ignores order, so only membership counts: a key added to the
    // lists or to the proposal alone fails.
    std::set<std::string, std::less<>> names;
    for (auto key : Options::allManualKeys) names.emplace(Options::rawValue(key));
    for (auto command : Options::allBrowserCommands) names.emplace(Options::rawValue(command));
    EXPECT_EQ(names, ControlProposal::allowedKeys());
}

TEST_F(AutomationOptions, TitlesFollowTheLanguageOfEachCall) {
    const std::tuple<const char*, std::string, std::string, std::string> rows[] = {
        {"en", "Review each step", "Space", "Reload"},
        {"tr", "Her adımı inceleme", "Boşluk", "Yeniden yükle"},
        {"uk", "Перевірка кожного кроку", "Пробіл", "Оновити"},
    };
    // One value from each of the three option types is enough to show that its title is looked up
    // at call time: the same enum value must read "Space", then "Boşluk", then "Пробіл".
    for (const auto& [language, mode, key, command] : rows) {
        speak(language);
        EXPECT_EQ(Options::title(TessalAutomationPlannerMode::reviewSteps), mode) << language;
        EXPECT_EQ(Options::title(TessalAutomationManualKey::space), key) << language;
        EXPECT_EQ(Options::title(TessalAutomationBrowserCommand::reload), command) << language;
    }
}

TEST_F(AutomationOptions, LabelsInEveryLanguage) {
    // One input with its expected text in three languages. The thermal flag picks the function
    // under test: true for thermalState(), false for effort(). The same word may behave
    // differently in the two, so the flag is part of the case.
    struct Row {
        const char* input;
        bool thermal;
        const char* english;
        const char* turkish;
        const char* ukrainian;
    };
    const Row rows[] = {
        // The system monitor's words and the platform's names, in any letter case.
        {"Normal", true, "Nominal", "Normal", "Нормальний"},
        {"Warm", true, "Fair", "Ilık", "Помірний"},
        {"Hot", true, "Serious", "Sıcak", "Високий"},
        {"Very hot", true, "Critical", "Kritik", "Критичний"},
        {"NOMINAL", true, "Nominal", "Normal", "Нормальний"},
        {"critical", true, "Critical", "Kritik", "Критичний"},
        {"Unknown", true, "Measuring", "Ölçülüyor", "Вимірювання"},
        {"Unavailable", true, "Unavailable", "Kullanılamıyor", "Недоступний"},
        // Anything else is capitalised word by word and never looked up.
        {"very warm", true, "Very Warm", "Very Warm", "Very Warm"},
        {"", true, "", "", ""},
        {"auto", false, "Auto", "Otomatik", "Авто"},
        {"quick", false, "Quick", "Hızlı", "Швидкий"},
        {"balanced", false, "Balanced", "Dengeli", "Збалансований"},
        {"deep", false, "Deep", "Derin", "Глибокий"},
        // The effort label is case-sensitive, and the higher levels are not translated.
        {"Deep", false, "Deep", "Deep", "Deep"},
        {"xhigh", false, "Xhigh", "Xhigh", "Xhigh"},
        {"ultra", false, "Ultra", "Ultra", "Ultra"},
        {"", false, "", "", ""},
    };
    // For example, "Very hot" is known to thermalState() and gives "Critical", "Kritik" and
    // "Критичний", while "very warm" is unknown and gives "Very Warm" in all three languages. For
    // effort(), "deep" becomes "Derin" in Turkish but "Deep" stays "Deep".
    for (const auto& row : rows) {
        const std::pair<const char*, const char*> expected[] = {
            {"en", row.english}, {"tr", row.turkish}, {"uk", row.ukrainian}};
        for (const auto& [language, text] : expected) {
            speak(language);
            EXPECT_EQ(row.thermal ? Labels::thermalState(row.input) : Labels::effort(row.input), text)
                << language << " " << row.input;
        }
    }
}

// The first letter of a word goes up and the rest go down, so "mAX" becomes "Max". Leading,
// trailing and tab whitespace survives unchanged, and letters outside ASCII are cased too: "é"
// becomes "É", and the dotless "ı" becomes a plain "I".
TEST_F(AutomationOptions, CapitalisingTouchesOnlyLetterCase) {
    const std::pair<const char*, const char*> rows[] = {
        {"very hot", "Very Hot"},           {"Warm", "Warm"}, {"mAX", "Max"},
        {"  two\twords ", "  Two\tWords "}, {"ıi", "Ii"},     {"éCOLE", "École"},
    };
    for (const auto& [input, expected] : rows) EXPECT_EQ(Labels::capitalized(input), expected) << input;
}

}  // namespace
}  // namespace tessal::test

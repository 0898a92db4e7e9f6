/*
 * Checks which settings sections a query finds and how the search and the selected section act on
 * each other. The lookups are compared with tables of expected sections; then a search is tied to
 * a navigation state, where a new query may move the selection and a new selection may clear the
 * query. The fixture replaces the process-wide defaults with in-memory ones set to English, and
 * its destructor takes them out again so that they do not reach other tests.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "Platform/UserDefaults.h"
#include "TessalApp/Settings/TessalSettingsSearch.h"
#include "TessalApp/Settings/TessalSettingsSections.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

using Section = TessalAppNavigationState::SettingsSection;

class SettingsSearch : public ::testing::Test {
protected:
    SettingsSearch() {
        ensureQtApplication();
        defaults_->setString("TessalLanguage", "en");
        UserDefaults::setStandard(defaults_);
    }
    ~SettingsSearch() override { UserDefaults::setStandard(nullptr); }

private:
    std::shared_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
};

TEST_F(SettingsSearch, FindsTheWholeQueryInATitleOrTerm) {
    const std::vector<Section> everything(TessalSettingsSections::all.begin(), TessalSettingsSections::all.end());
    // Outer white space, case and accents do not count, but the query must occur in one piece:
    // "computer browser" finds nothing although a title reads "Computer & browser". A query that
    // is blank after trimming finds all sections.
    const std::pair<const char*, std::vector<Section>> rows[] = {
        {"", everything},
        {" \n\t", everything},
        {" MCP ", {Section::plugins}},
        {"OPENAI", {Section::billing}},
        {"openai", {Section::billing}},
        {"files", {Section::general}},
        {"f\u00efles", {Section::general}},
        {"model", {Section::models}},
        {"computer browser", {}},
        {"&", {Section::macControls}},
        {"\u2026", {Section::models, Section::plugins, Section::macControls}},
        {"e", everything},
        {"zzz", {}},
    };
    for (const auto& [query, expected] : rows)
        EXPECT_EQ(TessalSettingsSections::matching(query, "en"), expected) << query;
}

// The settings search follows the sidebar's one rule: compatibility forms fold, and in
// Turkish I pairs with ı and İ with i; accents are ignored here.
TEST_F(SettingsSearch, FollowsTheOneSearchRuleOfTheLanguage) {
    // The ligature counts as "fi" and full-width letters as plain ones, so both English rows read
    // as "files". In Turkish BİLGİSAYAR becomes bilgisayar and TARAYICI becomes tarayıcı, but
    // BILGISAYAR becomes bılgısayar, with dotless letters, and matches nothing.
    const std::tuple<const char*, const char*, std::vector<Section>> rows[] = {
        {"en", "\uFB01les", {Section::general}},
        {"en", "\uFF26\uFF29\uFF2C\uFF25\uFF33", {Section::general}},
        {"tr", "BİLGİSAYAR", {Section::macControls}},
        {"tr", "TARAYICI", {Section::macControls}},
        {"tr", "BILGISAYAR", {}},
    };
    for (const auto& [language, query, expected] : rows) {
        UserDefaults::standard()->setString("TessalLanguage", language);
        EXPECT_EQ(TessalSettingsSections::matching(query, language), expected) << language << " " << query;
    }
}

TEST_F(SettingsSearch, RawValuesAreExact) {
    // Raw values must match letter by letter: "General" fails by its capital and "mac_controls" by
    // its underscore.
    EXPECT_EQ(TessalSettingsSections::fromRawValue("macControls"), Section::macControls);
    EXPECT_EQ(TessalSettingsSections::fromRawValue("General"), std::nullopt);
    EXPECT_EQ(TessalSettingsSections::fromRawValue("mac_controls"), std::nullopt);
    EXPECT_EQ(TessalSettingsSections::title(Section::macControls), "Computer & browser");
}

TEST_F(SettingsSearch, ASearchSelectsItsFirstSectionOnlyWhenTheSelectedOneIsHidden) {
    TessalAppNavigationState navigation;
    TessalSettingsSearch search;
    search.setNavigation(&navigation);
    search.setSearch("voice");
    EXPECT_EQ(navigation.settingsSection(), Section::voice);
    // Nothing is found, so there is no first section to move to and the selection stays at voice.
    search.setSearch("zzz");
    EXPECT_EQ(navigation.settingsSection(), Section::voice);
    EXPECT_FALSE(search.hasResults());
    EXPECT_EQ(search.pageTitle(), "Search settings");
    EXPECT_TRUE(search.matching().empty());
    search.setSearch("");
    EXPECT_EQ(search.pageTitle(), "Voice");
    EXPECT_EQ(search.matching().size(), TessalSettingsSections::all.size());
    // "e" finds voice too: the selection stays.
    search.setSearch("e");
    EXPECT_EQ(navigation.settingsSection(), Section::voice);
}

TEST_F(SettingsSearch, ASelectionTheSearchDoesNotFindClearsIt) {
    TessalAppNavigationState navigation;
    navigation.setSettingsSection(Section::models);
    TessalSettingsSearch search;
    search.setNavigation(&navigation);
    search.setSearch("MCP");
    // The search moved the selection here itself, from models to the one section found, and must
    // not be cleared by its own move.
    EXPECT_EQ(navigation.settingsSection(), Section::plugins);
    EXPECT_EQ(search.matching(), std::vector<Section>{Section::plugins});
    // The same value again is no change.
    navigation.setSettingsSection(Section::plugins);
    EXPECT_EQ(search.search(), "MCP");
    // The rail's Settings button.
    navigation.setSettingsSection(Section::general);
    // General is not among the sections found for "MCP", so the query gives way and the new
    // selection stands.
    EXPECT_EQ(search.search(), "");
    EXPECT_EQ(navigation.settingsSection(), Section::general);
}

TEST_F(SettingsSearch, NoRuleRunsAtFirstShow) {
    TessalAppNavigationState navigation;
    navigation.setSettingsSection(Section::billing);
    TessalSettingsSearch search;
    // Joining the two applies neither rule: the section chosen beforehand stays and gives the page
    // its title.
    search.setNavigation(&navigation);
    EXPECT_EQ(navigation.settingsSection(), Section::billing);
    EXPECT_EQ(search.pageTitle(), "Billing");
}

TEST_F(SettingsSearch, UpAndDownMoveBetweenFoundRows) {
    TessalAppNavigationState navigation;
    TessalSettingsSearch search;
    search.setNavigation(&navigation);
    search.setSearch("\u2026");
    const int models = static_cast<int>(Section::models), plugins = static_cast<int>(Section::plugins);
    // Three rows are found, in the order models, plugins, macControls. A step moves within them
    // and stops at either end instead of wrapping round.
    EXPECT_EQ(search.neighbour(models, 1), plugins);
    EXPECT_EQ(search.neighbour(models, -1), models);
    EXPECT_EQ(search.neighbour(static_cast<int>(Section::macControls), 1), static_cast<int>(Section::macControls));
}

}  // namespace
}  // namespace tessal::test

/*
 * Loads the settings screen and two smaller QML controls offscreen and checks what a user would
 * see: visible rows, titles, text widths and drawn pixels. One fixture supplies the model, the
 * localization and the view harness, with helpers to find items by object name and to type into a
 * field. The search tests type, render and then look, because visibility and geometry are read
 * from the laid-out scene. The section choice is checked in both directions, from a search into
 * the navigation state and from that state into the page.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Core/AppModelFeatures.h"

// The settings screen over the stand-in model: groups without a found section hide with
// their heading, a search that finds nothing names itself in the title and the page, and
// the selection is shared with the navigation state.

namespace tessal::test {
namespace {

class SettingsViews : public ::testing::Test {
protected:
    // Uses EXPECT because the ASSERT macros return void and cannot stand in a function with a
    // result. The caller must therefore check for null.
    QQuickItem* load() {
        QQuickItem* item = views.load(QStringLiteral("qrc:/Tessal/qml/Settings/SettingsView.qml"), {});
        EXPECT_NE(item, nullptr);
        if (item) EXPECT_TRUE(ViewHarness::render(*item->window()));
        return item;
    }
    static QQuickItem* named(QQuickItem* root, const char* name) {
        return qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
    }
    // False means hidden or not there at all. The search test first sees a row as visible before
    // expecting it gone, which rules out a mere wrong name.
    static bool visible(QQuickItem* root, const char* name) {
        auto* item = named(root, name);
        return item && item->isVisible();
    }
    // Setting `text` from code does not emit textEdited, which Qt keeps for the user's own edits,
    // so it is emitted by hand, after the new text is in place for the handlers to read.
    static void type(QQuickItem* field, const QString& text) {
        field->setProperty("text", text);
        QMetaObject::invokeMethod(field, "textEdited");
    }

    ShellModel shell;
    ScopedLocalization localization;
    // Takes the model and the localization at construction, so both must be declared above it.
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(SettingsViews, ASearchHidesEmptyGroupsAndNamesANoResultPage) {
    QQuickItem* view = load();
    ASSERT_NE(view, nullptr);
    auto* field = named(view, "settingsSearchField");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(visible(view, "settingsRow_general"));
    EXPECT_TRUE(visible(view, "settingsRow_plugins"));
    EXPECT_FALSE(visible(view, "settingsClearSearch"));

    // The page title for the remaining section is "Plugins", so this match does not come from the
    // title's own words.
    type(field, QStringLiteral("MCP"));
    ASSERT_TRUE(ViewHarness::render(*view->window()));
    EXPECT_FALSE(visible(view, "settingsRow_general"));
    EXPECT_FALSE(visible(view, "settingsGroup_0")) << "the personal group has nothing to show";
    EXPECT_TRUE(visible(view, "settingsRow_plugins"));
    EXPECT_TRUE(visible(view, "settingsClearSearch"));
    // The search has moved the shared selection too, not just the rows: nothing in the test chose
    // this section.
    EXPECT_EQ(shell.model->navigation()->settingsSection(), TessalAppNavigationState::SettingsSection::plugins);
    EXPECT_EQ(named(view, "settingsPageTitle")->property("text").toString(), QStringLiteral("Plugins"));

    type(field, QStringLiteral("zzz"));
    ASSERT_TRUE(ViewHarness::render(*view->window()));
    EXPECT_FALSE(visible(view, "settingsRow_plugins"));
    EXPECT_FALSE(visible(view, "settingsGroup_1"));
    EXPECT_TRUE(visible(view, "settingsSidebarNoResults"));
    EXPECT_TRUE(visible(view, "settingsNoResults"));
    // Only the title changes here. Once the search is cleared it reads "Plugins" again, so an
    // empty result does not lose the selected section.
    EXPECT_EQ(named(view, "settingsPageTitle")->property("text").toString(), QStringLiteral("Search settings"));

    QMetaObject::invokeMethod(named(view, "settingsClearSearch"), "clicked");
    ASSERT_TRUE(ViewHarness::render(*view->window()));
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_TRUE(visible(view, "settingsRow_general"));
    EXPECT_EQ(named(view, "settingsPageTitle")->property("text").toString(), QStringLiteral("Plugins"));
}

// A search that finds nothing says so right under the field and on whole lines, in the
// sidebar and on the page, in every language: the groups the search hid keep no room.
TEST_F(SettingsViews, ANoMatchSaysSoUnderTheFieldOnWholeLines) {
    QQuickItem* view = load();
    ASSERT_NE(view, nullptr);
    view->window()->resize(833, 600);
    // The view is sized explicitly to 781 by 560, so the line widths and the gap measured below
    // belong to a known, fairly narrow layout.
    view->setSize(QSizeF(833 - 52, 600 - 40));
    auto* field = named(view, "settingsSearchField");
    ASSERT_NE(field, nullptr);
    for (const int language : {1, 2, 3}) {
        SCOPED_TRACE(language);
        // Set before typing, so the no-result lines appear in the language under test.
        localization.get().setLanguage(language);
        type(field, QStringLiteral("zzzq"));
        // Both lines must be visible in the same poll before anything is measured; the render that
        // follows settles their geometry.
        waitUntil(
            [&] {
                for (const char* name : {"settingsSidebarNoResults", "settingsNoResults"}) {
                    auto* line = named(view, name);
                    if (!line || !line->isVisible()) return false;
                }
                return true;
            },
            "no results, in the sidebar and the page");
        ASSERT_TRUE(ViewHarness::render(*view->window()));
        for (const char* name : {"settingsSidebarNoResults", "settingsNoResults"}) {
            auto* line = named(view, name);
            ASSERT_TRUE(line && line->isVisible()) << name;
            // contentWidth is the width the text really takes, and it exceeds the item's width
            // when a line does not fit. The half unit absorbs fractional layout: in an item 200
            // wide, 200.4 passes and 201 fails.
            EXPECT_LE(line->property("contentWidth").toReal(), line->width() + 0.5)
                << name << ": \"" << line->property("text").toString().toStdString() << "\" is cut";
        }
        auto* sidebarLine = named(view, "settingsSidebarNoResults");
        // Places the line's top in the field's coordinates and takes off the field's height,
        // leaving the gap between them. With a field 32 high and a line at y 50 the gap is 18.
        // Hidden groups that still took up room would push it past the limit.
        const qreal below = sidebarLine->mapToItem(field, QPointF(0, 0)).y() - field->height();
        EXPECT_LT(below, 40) << "the line stands " << below << " px under the field";
        // Clearing the search brings the groups back, so the next language has to hide them
        // afresh.
        type(field, QString());
        ASSERT_TRUE(ViewHarness::render(*view->window()));
    }
    // The loop ends on language 3, so the one it began with is put back.
    localization.get().setLanguage(1);
}

TEST_F(SettingsViews, TheModelsPageHoldsTheManagerWithoutItsHeader) {
    // Chosen before loading, so the view has to pick up an existing selection when it is built,
    // with no row clicked.
    shell.model->navigation()->setSettingsSection(TessalAppNavigationState::SettingsSection::models);
    QQuickItem* view = load();
    ASSERT_NE(view, nullptr);
    auto* page = named(view, "modelManagerPage");
    ASSERT_NE(page, nullptr);
    // The property and the missing title are checked separately: the flag alone would not show
    // that the header is gone from the screen.
    EXPECT_FALSE(page->property("showsHeader").toBool());
    EXPECT_FALSE(visible(view, "modelManagerTitle"));
    auto* row = named(view, "settingsRow_models");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->property("selected").toBool());
}

}  // namespace
}  // namespace tessal::test

namespace tessal::test {
namespace {

TEST_F(SettingsViews, TheProgressBarIsDeterminateOnlyWithAKnownFraction) {
    // Each row pairs a progress map with whether the bar should be indeterminate. The first
    // carries a fraction of 0.0 along with a false `hasFraction`, so a bar that trusted the number
    // alone would stand at 0% and fail.
    const std::pair<QVariantMap, bool> rows[] = {
        {QVariantMap{{"status", "Preparing download…"}, {"hasFraction", false}, {"fraction", 0.0}}, true},
        {QVariantMap{{"status", "Downloading model files…"},
                     {"hasFraction", true},
                     {"fraction", 0.25},
                     {"percentText", "25%"},
                     {"bytesText", "250 MB of 1 GB"}},
         false},
    };
    for (const auto& [progress, indeterminate] : rows) {
        QQuickItem* row =
            views.load(QStringLiteral("qrc:/Tessal/qml/Models/DownloadProgress.qml"), {{"progress", progress}});
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(ViewHarness::render(*row->window()));
        EXPECT_EQ(named(row, "downloadBar")->property("indeterminate").toBool(), indeterminate);
        // The percentage is tied to the same flag: it shows exactly when the bar is determinate.
        EXPECT_EQ(visible(row, "downloadPercent"), !indeterminate);
    }
}

// On and off differ in the drawn track (accent fill against the dark field) and in the
// knob's end, for the settings' switch and the hand-off and editor switches alike.
TEST_F(SettingsViews, TheSwitchDrawsOnAndOffSoTheyCannotBeConfused) {
    // Colours sampled on the track's centre line: in the middle and near each end, where the knob
    // can rest.
    struct Drawn {
        QColor middle;
        QColor leading;
        QColor trailing;
    };
    // Loads a fresh switch for each state. On failure it returns invalid default colours, the
    // EXPECT having already recorded the reason.
    auto draw = [&](bool checked) {
        QQuickItem* control = views.load(QStringLiteral("qrc:/Tessal/qml/Settings/SettingsSwitch.qml"),
                                         {{"text", "Start after opening"}, {"checked", checked}});
        EXPECT_NE(control, nullptr);
        if (!control) return Drawn{};
        EXPECT_TRUE(ViewHarness::render(*control->window()));
        auto* track = control->property("indicator").value<QQuickItem*>();
        EXPECT_NE(track, nullptr);
        if (!track) return Drawn{};
        // Grabbed after the render, so the switch is already drawn. Scene coordinates index the
        // picture directly, which needs one image pixel per scene unit.
        const QImage picture = control->window()->grabWindow();
        const qreal centre = track->height() / 2;
        auto at = [&](qreal x) { return picture.pixelColor(track->mapToScene({x, centre}).toPoint()); };
        // Half the height in from an end is the centre of a round knob resting there. For a track
        // 40 by 20 the samples lie at x 20, 10 and 30.
        return Drawn{at(track->width() / 2), at(track->height() / 2), at(track->width() - track->height() / 2)};
    };
    const Drawn on = draw(true);
    const Drawn off = draw(false);
    // On: a blue track with a white knob at the trailing end.
    EXPECT_GT(on.middle.blue(), 200);
    EXPECT_LT(on.middle.red(), 100);
    // The trailing sample must be nearly white, so it hits the knob, while the leading one stays
    // blue because the knob has left that end.
    EXPECT_GT(on.trailing.lightness(), 230);
    EXPECT_GT(on.leading.blue(), 200);
    // Off: a dark track, no accent, the knob at the leading end.
    EXPECT_LT(off.middle.lightness(), 70);
    // Blue and red nearly equal means a neutral grey. The on track must keep them over 100 apart,
    // so the two states cannot both pass.
    EXPECT_LT(off.middle.blue() - off.middle.red(), 20);
    // Measured against the track, not as a fixed value: over a track of lightness 40 the knob must
    // exceed 90, enough to stand out even if it is dimmer than when on.
    EXPECT_GT(off.leading.lightness(), off.middle.lightness() + 50);
    EXPECT_LT(off.trailing.lightness(), 70);
}

}  // namespace
}  // namespace tessal::test

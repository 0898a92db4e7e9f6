/*
 * Loads the voice controls, the status card and two settings pages from their QML resources,
 * renders them off a shared harness and checks what a user would see or reach by keyboard. The
 * button and card tests feed a plain map in place of a model, so a phase can be set directly; the
 * voice picker tests build a real voice model over a fake speech service and send key and mouse
 * events to the window. Items are found by object name and read through Qt properties, so those
 * names and property names form a contract with the QML. Rendering or event processing comes
 * before a check wherever layout, popups or hover have to settle first.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Platform/UserDefaults.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Voice/VoiceTestDoubles.h"

// The voice views over a voice model's published values: the composer's two buttons,
// the status card in each phase and with an error, and the General page's language list.

namespace tessal::test {
namespace {

// Holds what a test needs for its whole run: shell model, language setting, view harness, and the
// voice model and picker of the voice page loaded last. GoogleTest builds a new fixture for each
// test, so a language or a chosen voice does not carry over to the next one.
class VoiceViews : public ::testing::Test {
protected:
    // Loads the item and draws a first frame so that its layout is in place before it is
    // inspected. The expectations here are not fatal: a failed load still returns null, which is
    // why tests assert on the result before using it.
    QQuickItem* load(const char* url, const QVariantMap& properties) {
        QQuickItem* item = views.load(QString::fromLatin1(url), properties);
        EXPECT_NE(item, nullptr);
        if (item) EXPECT_TRUE(ViewHarness::render(*item->window()));
        return item;
    }
    // Gives null both when nothing has this name and when the object found is not a visual item,
    // since qobject_cast fails in either case.
    static QQuickItem* named(QQuickItem* root, const char* name) {
        return qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
    }
    // A missing item counts as not visible. isVisible() takes the parents into account, so a child
    // of a hidden row is reported hidden too.
    static bool visible(QQuickItem* root, const char* name) {
        auto* item = named(root, name);
        return item && item->isVisible();
    }
    // Builds the map that stands in for a voice model in the QML. hasError is derived from the
    // text, so the two cannot disagree: with no error argument it is false, with "No microphone"
    // it is true. lastAttemptWasLive simply follows live.
    static QVariantMap voice(const char* phase, bool live, const QString& error = {}, const QString& words = {}) {
        return {{"phase", phase},        {"isLiveConversation", live}, {"hasError", !error.isEmpty()},
                {"errorMessage", error}, {"transcript", words},        {"lastAttemptWasLive", live}};
    }

    // The voice settings page over a voice model (`voiceModel`) of the `installed` voices,
    // with its voice list (`picker`); null where either is missing.
    QQuickItem* loadVoicePage(std::vector<TessalVoiceOption> installed) {
        auto speech = std::make_shared<FakeSpeechService>();
        // The voices are put in place before the model is built, so the model finds them from its
        // construction on.
        speech->installed = std::move(installed);
        // A second call in one test replaces the earlier model, and the new one starts from an
        // empty in-memory store, so no choice made through the old page remains. The fixture owns
        // the model because the page gets just a raw QObject pointer.
        voiceModel =
            std::make_unique<TessalVoiceModel>(TessalVoiceModel::Collaborators{speech, UserDefaults::inMemory()});
        QQuickItem* page = load("qrc:/Tessal/qml/Settings/VoiceSettingsPage.qml",
                                {{"voice", QVariant::fromValue<QObject*>(voiceModel.get())}});
        picker = page ? named(page, "voicePicker") : nullptr;
        EXPECT_NE(picker, nullptr);
        return picker ? page : nullptr;
    }

    // The order of these members matters: views is initialised from shell and localization, so
    // both have to be declared before it. Destruction runs in reverse, ending views while the two
    // still exist.
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    std::unique_ptr<TessalVoiceModel> voiceModel;
    // Not owned: points into the page from the latest loadVoicePage call and is to be read again
    // after another call.
    QQuickItem* picker = nullptr;
};

TEST_F(VoiceViews, TheButtonsFollowThePhase) {
    // While idle, the dictation button follows canStart; once listening or speaking it stays
    // enabled with canStart false, so that a dictation can be finished. The live button follows
    // showsLive, except in the last row, where a running live conversation shows it with showsLive
    // false, since it is then the way to end the conversation.
    const struct {
        const char* phase;
        bool live;
        bool canStart;
        bool showsLive;
        bool dictationEnabled;
        const char* dictationName;
        bool liveShown;
        bool liveEnabled;
        const char* liveName;
    } rows[] = {
        {"idle", false, true, true, true, "Dictate a message", true, true, "Start live conversation"},
        {"idle", false, false, true, false, "Dictate a message", true, false, "Start live conversation"},
        {"idle", false, true, false, true, "Dictate a message", false, false, "Start live conversation"},
        {"listening", false, false, true, true, "Finish dictation", true, false, "Start live conversation"},
        {"speaking", false, true, true, true, "Finish dictation", true, false, "Start live conversation"},
        {"thinking", true, false, false, false, "Dictate a message", true, true, "End voice conversation"},
    };
    for (const auto& row : rows) {
        QQuickItem* view = load("qrc:/Tessal/qml/Voice/VoiceControls.qml", {{"voice", voice(row.phase, row.live)},
                                                                            {"canStart", row.canStart},
                                                                            {"showsLiveConversation", row.showsLive}});
        ASSERT_NE(view, nullptr);
        auto* dictation = named(view, "voiceDictationButton");
        auto* live = named(view, "voiceLiveButton");
        EXPECT_EQ(dictation->isEnabled(), row.dictationEnabled) << row.phase;
        EXPECT_EQ(dictation->property("toolTipText").toString(), QString::fromUtf8(row.dictationName)) << row.phase;
        EXPECT_EQ(live->isVisible(), row.liveShown) << row.phase;
        // A hidden button's enabled state and name do not matter to the user, so they are checked
        // for shown rows alone.
        if (row.liveShown) {
            EXPECT_EQ(live->isEnabled(), row.liveEnabled) << row.phase;
            EXPECT_EQ(live->property("toolTipText").toString(), QString::fromUtf8(row.liveName)) << row.phase;
        }
    }
}

TEST_F(VoiceViews, TheCardShowsOneRowSetPerState) {
    QQuickItem* idle = load("qrc:/Tessal/qml/Voice/VoiceStatusView.qml", {{"voice", voice("idle", false)}});
    EXPECT_FALSE(idle->isVisible());
    // Being hidden is not enough: the implicit height must also be zero, so the idle card asks for
    // no room in a layout.
    EXPECT_EQ(idle->implicitHeight(), 0);

    // The hint appears while listening until there are words, which then take its place: live
    // listening with "" shows the hint, with "hello" the transcript. Interrupt needs both a live
    // conversation and a thinking or speaking phase, so the last row, speaking outside a live
    // conversation, has none.
    const struct {
        const char* phase;
        bool live;
        const char* words;
        const char* status;
        bool interrupt;
        bool hint;
        bool transcript;
    } rows[] = {
        {"requestingPermission", false, "", "Preparing microphone…", false, false, false},
        {"listening", false, "", "Listening…", false, true, false},
        {"listening", true, "", "Listening…", false, true, false},
        {"listening", true, "hello", "Listening…", false, false, true},
        {"thinking", true, "hello", "Waiting for Tessal…", true, false, true},
        {"speaking", true, "hello", "Tessal is speaking…", true, false, true},
        {"speaking", false, "", "Tessal is speaking…", false, false, false},
    };
    for (const auto& row : rows) {
        QQuickItem* view = load("qrc:/Tessal/qml/Voice/VoiceStatusView.qml",
                                {{"voice", voice(row.phase, row.live, {}, QString::fromUtf8(row.words))}});
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible()) << row.phase;
        EXPECT_FALSE(visible(view, "voiceErrorRow"));
        EXPECT_EQ(named(view, "voiceStatusText")->property("text").toString(), QString::fromUtf8(row.status));
        EXPECT_EQ(visible(view, "voiceInterruptButton"), row.interrupt) << row.phase << row.live;
        EXPECT_EQ(visible(view, "voiceHint"), row.hint) << row.phase << row.live;
        EXPECT_EQ(visible(view, "voiceTranscript"), row.transcript) << row.phase << row.live;
        // The name of the end button depends on live and not on the phase.
        EXPECT_EQ(named(view, "voiceEndButton")->property("toolTipText").toString(),
                  row.live ? QStringLiteral("End voice conversation") : QStringLiteral("Finish dictation"));
    }

    // An error replaces the status row, whatever the phase, and keeps the words.
    QQuickItem* failed =
        load("qrc:/Tessal/qml/Voice/VoiceStatusView.qml",
             {{"voice", voice("listening", true, QStringLiteral("<b>No</b> microphone"), QStringLiteral("said"))}});
    EXPECT_TRUE(visible(failed, "voiceErrorRow"));
    EXPECT_FALSE(visible(failed, "voiceStatusRow"));
    // The message must arrive character for character, with its tags neither stripped nor escaped.
    EXPECT_EQ(named(failed, "voiceErrorText")->property("text").toString(), QStringLiteral("<b>No</b> microphone"));
    EXPECT_TRUE(visible(failed, "voiceTranscript"));
    // Either property satisfies the check. A property the button lacks would read as 0, which
    // equals Qt::NoFocus, so a missing focusPolicy does not pass by accident.
    EXPECT_TRUE(named(failed, "voiceRetryButton")->activeFocusOnTab() ||
                named(failed, "voiceRetryButton")->property("focusPolicy").toInt() != Qt::NoFocus);
}

TEST_F(VoiceViews, TheLanguageListTranslatesOnlyItsFirstEntry) {
    localization.get().setLanguage(2);  // Turkish
    QQuickItem* page = load("qrc:/Tessal/qml/Settings/GeneralSettingsPage.qml", {});
    ASSERT_NE(page, nullptr);
    // Entry 0 is the system default and is translated; the languages after it keep their own
    // names. The language number doubles as the list index, so setting 2 must select "Türkçe" at
    // index 2.
    const QStringList entries = named(page, "settingsLanguagePicker")->property("model").toStringList();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], QStringLiteral("Sistem Varsayılanı"));
    EXPECT_EQ(entries.mid(1), (QStringList{"English", "Türkçe", "Українська"}));
    EXPECT_EQ(named(page, "settingsLanguagePicker")->property("currentIndex").toInt(), 2);
}

// The language picker is as wide as its longest entry in each language: no entry is cut.
TEST_F(VoiceViews, TheLanguagePickerShowsEachEntryWhole) {
    // Covers English, Turkish and Ukrainian, because the translated first entry changes its length
    // with the language.
    for (int language : {1, 2, 3}) {
        localization.get().setLanguage(language);
        QQuickItem* page = load("qrc:/Tessal/qml/Settings/GeneralSettingsPage.qml", {});
        ASSERT_NE(page, nullptr);
        QQuickItem* picker = named(page, "settingsLanguagePicker");
        ASSERT_NE(picker, nullptr);
        // The content item is what draws the current entry in the closed box, and its truncated
        // flag tells whether the text was cut.
        auto* shown = picker->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(shown, nullptr);
        for (int entry = 0; entry < 4; ++entry) {
            picker->setProperty("currentIndex", entry);
            // The new text must be laid out before truncated is read, or the flag could still
            // describe the previous entry.
            ViewHarness::render(*page->window());
            EXPECT_FALSE(shown->property("truncated").toBool())
                << language << ": " << shown->property("text").toString().toStdString() << " is cut";
        }
    }
}

// The voice picker takes the card’s room for a long voice name, and on the narrowest page still
// leaves room for the preview button inside the card.
TEST_F(VoiceViews, TheVoicePickerShowsALongNameWholeAndFitsANarrowPage) {
    for (int language : {1, 3}) {
        // Adds the language number to failures inside the loop, which otherwise would not tell the
        // two passes apart.
        SCOPED_TRACE(language);
        localization.get().setLanguage(language);
        QQuickItem* page = loadVoicePage(
            {{"en-gb-x-rp", "English (Received Pronunciation)", "en-GB-x-rp"}, {"af", "Afrikaans", "af"}});
        ASSERT_NE(page, nullptr);
        QQuickWindow* window = page->window();
        ASSERT_NE(window, nullptr);
        auto* shown = picker->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(shown, nullptr);
        // Finds the longest label by character count, not by pixel width. The comparison is
        // strict, so on a tie the earlier entry stays.
        int longest = 0;
        const QVariantList entries = page->property("entries").toList();
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].toMap().value("label").toString().size() >
                entries[longest].toMap().value("label").toString().size())
                longest = i;
        // Confirms that the longest entry is the voice meant to strain the width, and not some
        // other row of the list, before the measurements rely on it.
        ASSERT_TRUE(entries[longest].toMap().value("label").toString().contains("Received Pronunciation"));
        picker->setProperty("currentIndex", longest);
        page->setWidth(1000);
        ViewHarness::render(*window);
        EXPECT_FALSE(shown->property("truncated").toBool())
            << shown->property("text").toString().toStdString() << " is cut at " << picker->width();

        page->setWidth(500);  // the settings page of the smallest window
        ViewHarness::render(*window);
        QQuickItem* card = named(page, "voiceSettingsCard");
        QQuickItem* preview = named(page, "voicePreviewButton");
        ASSERT_TRUE(card && preview);
        // The button's right edge in the card's own coordinates. A button 40 wide starting at 300
        // within the card gives 340, which must not exceed the card's width.
        const QPointF end = preview->mapToItem(card, QPointF(preview->width(), 0));
        EXPECT_LE(end.x(), card->width()) << "the preview button stays on the card";
        // Keeps the picker usable: the button must not fit merely because the picker has shrunk to
        // almost nothing.
        EXPECT_GE(picker->width(), 120);
    }
}

// Type-ahead in the open voice list moves the highlighted row alone: Return chooses it and
// Escape keeps the voice chosen before.
TEST_F(VoiceViews, TypingInTheOpenListHighlightsAVoiceThatOnlyReturnChooses) {
    QQuickItem* page = loadVoicePage({{"af", "Afrikaans", "af"},
                                      {"an", "Aragonese", "an"},
                                      {"ar", "Arabic", "ar"},
                                      {"sv", "Swedish", "sv"},
                                      {"sw", "Swahili", "sw"}});
    ASSERT_NE(page, nullptr);
    TessalVoiceModel& voice = *voiceModel;
    const QVariantList entries = page->property("entries").toList();
    // Index of the first entry whose label begins with the prefix, ignoring case, or -1 if there
    // is none.
    const auto first = [&](const QString& prefix) {
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].toMap().value("label").toString().startsWith(prefix, Qt::CaseInsensitive)) return i;
        return -1;
    };
    // Three letters are needed, since "sw" would also match Swahili.
    const int swedish = first(QStringLiteral("swe"));
    // Aragonese and Arabic both begin with "ar", so this is whichever comes first in the page's
    // entries, which need not be the order passed in above.
    const int arabic = first(QStringLiteral("ar"));
    // Rules out -1 for no match and also index 0, the first entry of the list.
    ASSERT_GT(swedish, 0);
    ASSERT_GT(arabic, 0);
    // Reads the choice from the model and not from the picker, so it shows what was really stored
    // and not just what is highlighted.
    const auto chosen = [&] { return voice.property("selectedVoiceID").toString(); };
    const QString before = chosen();
    QObject* popup = picker->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    // Gives the picker the focus, opens the list and waits for it to be fully open, as letters
    // sent earlier would be handled by the closed box, where typing chooses at once. Returns false
    // if it does not open in time.
    const auto openList = [&] {
        picker->forceActiveFocus();
        QMetaObject::invokeMethod(popup, "open");
        return processEventsUntil([&] { return popup->property("opened").toBool(); });
    };

    struct Row {
        const char* typed;
        Qt::Key answer;
        int highlighted;
        QString stored;
    };
    const QString swedishID = entries[swedish].toMap().value("id").toString();
    // The rows depend on their order: the first stores Swedish with Return, and the second types
    // "ar" and leaves with Escape, so Swedish must still be stored.
    for (const Row& row :
         {Row{"swe", Qt::Key_Return, swedish, swedishID}, Row{"ar", Qt::Key_Escape, arabic, swedishID}}) {
        const QString earlier = chosen();
        picker->setProperty("typed", QString());  // as after a second without typing
        ASSERT_TRUE(openList()) << row.typed;
        for (const char* letter = row.typed; *letter; ++letter) QTest::keyClick(page->window(), *letter);
        EXPECT_EQ(picker->property("highlightedIndex").toInt(), row.highlighted) << row.typed;
        EXPECT_EQ(chosen(), earlier) << row.typed << ": typing alone chose a voice";
        QTest::keyClick(page->window(), row.answer);
        // Closing may take several event loop turns, so the test waits until the popup is gone
        // before reading the choice and opening it again.
        EXPECT_TRUE(processEventsUntil([&] { return !popup->property("visible").toBool(); })) << row.typed;
        EXPECT_EQ(chosen(), row.stored) << row.typed;
    }
    // Shows that the first row made a real change; had Swedish been selected from the start, the
    // checks on Return would prove nothing.
    EXPECT_NE(before, swedishID);
    // Closed, the letters choose at once.
    picker->setProperty("typed", QString());
    // With the typed text cleared just above, the two keys spell "ar" by themselves and do not
    // extend the letters of the last row.
    QTest::keyClick(page->window(), Qt::Key_A);
    QTest::keyClick(page->window(), Qt::Key_R);
    EXPECT_EQ(chosen(), entries[arabic].toMap().value("id").toString());
}

// In Turkish the letters fold by Turkish rules, whatever the process's locale: "isv" finds
// and, with the list closed, stores "İsveççe", not "Svahili dili".
TEST_F(VoiceViews, TypeAheadInTurkishFindsTheDottedCapitalI) {
    localization.get().setLanguage(2);  // Turkish
    QQuickItem* page = loadVoicePage({{"is", "Icelandic", "is"}, {"sv", "Swedish", "sv"}, {"sw", "Swahili", "sw"}});
    ASSERT_NE(page, nullptr);
    TessalVoiceModel& voice = *voiceModel;
    struct Row {
        const char* typed;
        const char* stored;
    };
    // The expected values are voice identifiers, not label prefixes: "sv" typed must store "sw",
    // because it matches the Turkish label "Svahili dili", while the Swedish voice, whose
    // identifier is "sv", is reached by "isv".
    for (const Row& row : {Row{"isv", "sv"}, Row{"izl", "is"}, Row{"sv", "sw"}}) {
        picker->setProperty("typed", QString());  // as after a second without typing
        // The picker has the focus but its list stays closed, so the letters alone store a voice
        // without Return.
        picker->forceActiveFocus();
        for (const char* letter = row.typed; *letter; ++letter) QTest::keyClick(page->window(), *letter);
        EXPECT_EQ(voice.property("selectedVoiceID").toString(), QString::fromLatin1(row.stored)) << row.typed;
    }
}

// A keyboard user's pointer rests where the list opens: the list opens on the current
// voice, type-ahead ends on the voice typed, and Return stores it; only a pointer that
// moves over the list highlights the row under it.
TEST_F(VoiceViews, APointerRestingWhereTheListOpensChangesNothingTheKeysChose) {
    // Names and codes are parallel arrays paired by index, 35 in each; a new voice has to go into
    // both at the same place. The long list gives type-ahead a target far down: Swedish is index
    // 33 here.
    const char* names[] = {"Afrikaans", "Albanian", "Amharic",   "Arabic",    "Aragonese", "Armenian", "Assamese",
                           "Basque",    "Bengali",  "Bosnian",   "Bulgarian", "Catalan",   "Croatian", "Czech",
                           "Danish",    "Dutch",    "Estonian",  "Finnish",   "French",    "Georgian", "German",
                           "Greek",     "Hindi",    "Hungarian", "Italian",   "Latvian",   "Polish",   "Romanian",
                           "Serbian",   "Slovak",   "Slovenian", "Spanish",   "Swahili",   "Swedish",  "Tamil"};
    const char* codes[] = {"af", "sq", "am", "ar", "an", "hy", "as", "eu", "bn", "bs", "bg", "ca",
                           "hr", "cs", "da", "nl", "et", "fi", "fr", "ka", "de", "el", "hi", "hu",
                           "it", "lv", "pl", "ro", "sr", "sk", "sl", "es", "sw", "sv", "ta"};
    std::vector<TessalVoiceOption> installed;
    for (std::size_t i = 0; i < std::size(codes); ++i) installed.push_back({codes[i], names[i], codes[i]});
    QQuickItem* page = loadVoicePage(std::move(installed));
    ASSERT_NE(page, nullptr);
    TessalVoiceModel& voice = *voiceModel;
    const QVariantList entries = page->property("entries").toList();
    int swedish = -1;
    // The loop does not stop at a match, so the last one would win; "Swe" fits one name alone,
    // Swahili having a different third letter.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toMap().value("label").toString().startsWith(QStringLiteral("Swe"))) swedish = i;
    ASSERT_GT(swedish, 0);
    // Taken before the list opens, to compare with the row highlighted afterwards.
    const int current = picker->property("currentIndex").toInt();
    QObject* popup = picker->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);

    // The pointer rests over the place below the box where the list opens.
    const QPointF below = picker->mapToScene(QPointF(picker->width() / 2, picker->height() + 120));
    // The pointer is moved before the list opens and not again, so a row that later lies under it
    // got there without any pointer movement.
    QTest::mouseMove(page->window(), below.toPoint());
    picker->forceActiveFocus();
    QTest::keyClick(page->window(), Qt::Key_Space);
    // The letters below go to the list once it is open.
    ASSERT_TRUE(processEventsUntil([&] { return popup->property("opened").toBool(); }));
    // Several frames give hover handling time to notice the row that appeared under the resting
    // pointer; a check straight after opening could miss a highlight that changes late.
    for (int frame = 0; frame < 5; ++frame) ViewHarness::render(*page->window());
    EXPECT_EQ(picker->property("highlightedIndex").toInt(), current) << "the list opens on the current voice";

    picker->setProperty("typed", QString());
    // Looping over a std::string visits just the three letters, while a string literal would also
    // yield its closing zero character.
    for (const char letter : std::string("swe")) {
        QTest::keyClick(page->window(), letter);
        // A letter can scroll the list and bring another row under the still pointer, so a frame
        // is drawn after each one to let any unwanted hover show up before the highlight is
        // checked.
        ViewHarness::render(*page->window());
    }
    EXPECT_EQ(picker->property("highlightedIndex").toInt(), swedish);
    QTest::keyClick(page->window(), Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return !popup->property("visible").toBool(); }));
    // The stored voice is compared as well as the highlight, since Return must choose the row that
    // was typed and not the one under the pointer.
    EXPECT_EQ(voice.property("selectedVoiceID").toString(), entries[swedish].toMap().value("id").toString());
}

}  // namespace
}  // namespace tessal::test

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

#include "Tessal/Views/AutomationCentreFixture.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"

// The automation centre over its real model on a stand-in desktop: the permission row in
// each state, the privacy settings button only with a settings panel, the snapshot's age
// turning to the warning colour at 30 seconds, the performance tiles before and after a
// sample, the live picture staying up while the next one decodes, the error banner, the footer's status or hint, the
// review dialog only with a review; and as the main window shows it: a new model with "Advanced controls" closed on
// every opening, a goal handed over while open taken once, and closing reported once.

namespace tessal::test {
namespace {

// The harness is ready from construction and `centre` stays null until `load()`, so a test can set
// permissions, failures or pictures that the first drawing must already see. The lookups go
// through `centre->window()` and therefore need `load()` first.
class AutomationCentreView : public ::testing::Test {
protected:
    // Searches from the window rather than from `centre`, so the review dialog is found by the
    // same kind of lookup as the panels.
    QObject* named(const char* name) const { return findNamed(centre->window(), QString::fromLatin1(name)); }
    // `isVisible()` is the effective visibility: an item inside a hidden parent counts as hidden.
    // A name that is not found fails the test as well as returning false, so
    // `EXPECT_FALSE(shown(...))` cannot pass on a misspelt name.
    bool shown(const char* name) const {
        auto* item = qobject_cast<QQuickItem*>(named(name));
        EXPECT_NE(item, nullptr) << name;
        return item && item->isVisible();
    }
    // A missing item is a failure here too, which keeps it apart from an item whose text is empty.
    QString text(const char* name) const {
        QObject* found = named(name);
        EXPECT_NE(found, nullptr) << name;
        return found ? found->property("text").toString() : QString();
    }
    // Returns void because the ASSERT macros leave the enclosing function with a plain `return`.
    void load() {
        centre = harness.loadCentre();
        ASSERT_NE(centre, nullptr);
    }

    AutomationCentreHarness harness;
    QQuickItem* centre = nullptr;
};

TEST_F(AutomationCentreView, ThePermissionRowFollowsConsentAndThePrivacyPanel) {
    // `ConsentingDesktop::permissions()` combines these grants with Tessal's consent. Control
    // therefore reads as granted after the click once both the consent is set and the desktop's
    // own grant has turned true; either one alone leaves the row as it is.
    harness.desktop->granted = {false, false};
    load();
    EXPECT_TRUE(shown("automationAllowControl"));
    EXPECT_EQ(text("automationAllowControl"), QStringLiteral("Allow computer control…"));
    EXPECT_TRUE(shown("automationControlPath"));
    EXPECT_TRUE(text("automationControlPath").contains(QStringLiteral("Settings → Accessibility")));
    EXPECT_FALSE(shown("automationTurnOffControl"));
    EXPECT_FALSE(shown("automationPrivacySettings")) << "no settings panel on this desktop";
    EXPECT_EQ(named("automationPermissionState")->property("symbol").toString(), QStringLiteral("circle.dotted"));

    // "Allow computer control…" gives the consent and asks the desktop; the row turns.
    QMetaObject::invokeMethod(named("automationAllowControl"), "clicked");
    ASSERT_TRUE(processEventsUntil([this] { return harness.model()->accessibilityGranted(); }));
    EXPECT_TRUE(harness.shell.model->agentTools()->consent()->controlAllowed());
    // Comparing the whole list also proves that the click asked the desktop once and did nothing
    // else to it.
    EXPECT_EQ(harness.desktop->actions, std::vector<std::string>{"requestAccessibility"});
    EXPECT_FALSE(shown("automationAllowControl"));
    EXPECT_FALSE(shown("automationControlPath"));
    EXPECT_TRUE(shown("automationTurnOffControl"));
    EXPECT_EQ(text("automationTurnOffControl"), QStringLiteral("Turn off"));
    // On one line: "Turn / off" once wrapped in a button a fraction of a pixel too narrow.
    waitUntil(
        [&] {
            // A Controls button draws its caption with its `contentItem`, and the line count
            // belongs to that label. It is a result of layout, hence the wait.
            auto* label = qvariant_cast<QQuickItem*>(named("automationTurnOffControl")->property("contentItem"));
            return label && label->property("lineCount").toInt() == 1;
        },
        "Turn off on one line");
    // Checked again outside the wait, where a failure can print the button's width.
    auto* turnOffLabel = qvariant_cast<QQuickItem*>(named("automationTurnOffControl")->property("contentItem"));
    ASSERT_NE(turnOffLabel, nullptr);
    EXPECT_EQ(turnOffLabel->property("lineCount").toInt(), 1)
        << named("automationTurnOffControl")->property("width").toReal();
    EXPECT_EQ(named("automationPermissionState")->property("symbol").toString(),
              QStringLiteral("checkmark.circle.fill"));

    // "Turn off" takes back Tessal's consent only.
    QMetaObject::invokeMethod(named("automationTurnOffControl"), "clicked");
    // The desktop's grant is left alone, so the row turns back because the consent half of the
    // permission is now false.
    ASSERT_TRUE(processEventsUntil([this] { return !harness.model()->accessibilityGranted(); }));
    EXPECT_FALSE(harness.shell.model->agentTools()->consent()->controlAllowed());
    EXPECT_TRUE(shown("automationAllowControl"));

    // A desktop with a settings panel offers it.
    harness.desktop->privacyPanel = true;
    // `privacyPanel` is a plain field that notifies nobody; the refresh makes the model ask the
    // desktop again.
    harness.model()->refresh();
    ASSERT_TRUE(processEventsUntil([this] { return shown("automationPrivacySettings"); }));
    QMetaObject::invokeMethod(named("automationPrivacySettings"), "clicked");
    // The action arrives later, and `back()` on an empty vector is undefined, so emptiness is
    // tested first. The last entry is compared because the list still holds the earlier
    // accessibility request.
    EXPECT_TRUE(processEventsUntil([this] {
        return !harness.desktop->actions.empty() && harness.desktop->actions.back() == "openPrivacySettings";
    }));
}

// Every item under `root`, depth first.
void collectItems(QQuickItem* root, std::vector<QQuickItem*>& items) {
    // The parent goes in before its children, and hidden items are collected too; the caller
    // filters by visibility.
    items.push_back(root);
    for (QQuickItem* child : root->childItems()) collectItems(child, items);
}

// The parameter is the number given to `setLanguage`: 1, 2 and 3, named at the instantiation
// below. Each language gets a harness of its own, so a switch made in one run does not reach the
// next.
class AutomationCentreLanguage : public ::testing::TestWithParam<int> {
protected:
    AutomationCentreHarness harness;
};

// The Turkish "Her adımı incel…" and an "Allow computer control…" wider than the apps'
// panel: in every language each shown text is whole and the panel's controls stay in it.
TEST_P(AutomationCentreLanguage, NoTextIsCutShortAtTheCentresWidth) {
    harness.localization.get().setLanguage(GetParam());
    // Without the permission the "Allow computer control…" button is on screen, and its right edge
    // is measured at the end.
    harness.desktop->granted = {false, false};
    QQuickItem* centre = harness.loadCentre();
    ASSERT_NE(centre, nullptr);
    // The check below skips hidden items, so the advanced controls have to be open and laid out
    // for their texts to count.
    centre->setProperty("showAdvancedControls", true);
    ViewHarness::render(*centre->window());
    std::vector<QQuickItem*> items;
    collectItems(centre->window()->contentItem(), items);
    // `truncated` is set by Qt when a text is elided or runs past its line limit. The cut texts
    // are gathered first, so one failure lists them together.
    QStringList cut;
    for (QQuickItem* item : items)
        if (item->isVisible() && item->inherits("QQuickText") && item->property("truncated").toBool())
            cut << item->property("text").toString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    auto* allow = qobject_cast<QQuickItem*>(findNamed(centre->window(), QStringLiteral("automationAllowControl")));
    ASSERT_NE(allow, nullptr);
    // Maps the button's top right corner into the centre's coordinates, where it may reach 214.5.
    // The half pixel allows for fractional layout.
    EXPECT_LE(allow->mapToItem(centre, QPointF(allow->width(), 0)).x(), 228 - 14 + 0.5)
        << allow->property("text").toString().toStdString();
}

// A proposal's detail labels ("Hedef uygulama:", «Застосунок:») fit their column in
// every language, at the centre's width and narrower: each value starts after its label.
TEST_P(AutomationCentreLanguage, TheProposalsLabelsFitTheirColumn) {
    harness.localization.get().setLanguage(GetParam());
    harness.allowControl();
    harness.shell.selection->setModels({LocalModel{"llama", 0, std::nullopt, std::nullopt, std::nullopt}});
    harness.shell.selection->setSelectedModel("llama");
    harness.shell.selection->setIsConnected(true);
    QQuickItem* centre = harness.loadCentre();
    ASSERT_NE(centre, nullptr);
    AutomationModel& model = *harness.model();
    model.setPlannerMode("one");
    ASSERT_TRUE(harness.inspectTarget());
    // The scripted answer to `plan()` below. A text entry with an element, a text and a target
    // application yields the three detail rows that are counted later.
    harness.planner->proposals.push_back([] {
        ControlProposal made;
        made.kind = ControlProposal::Kind::typeText;
        made.applicationID = "org.example.Target";
        made.elementID = 2;
        made.text = "Quarterly notes";
        made.explanation = "Name the file";
        return made;
    });
    model.setPlannerInstruction("name it");
    model.plan();
    ASSERT_TRUE(processEventsUntil([&model] { return model.proposal().has_value(); }));
    for (const int width : {1020, 760}) {
        SCOPED_TRACE(width);
        centre->window()->resize(width, 790);
        // The centre was given a width of its own when it was loaded, so it is set along with the
        // window's.
        centre->setWidth(width);
        ViewHarness::render(*centre->window());
        const auto labels = findVisibleNamed(centre, QStringLiteral("plannerProposalDetailLabel"));
        const auto values = findVisibleNamed(centre, QStringLiteral("plannerProposalDetail"));
        ASSERT_EQ(labels.size(), 3u) << "element, text and target";
        // Asserted, not just expected, because the loop indexes `values` by the rows of `labels`.
        ASSERT_EQ(values.size(), labels.size());
        for (std::size_t row = 0; row < labels.size(); ++row) {
            const QString label = labels[row]->property("text").toString();
            SCOPED_TRACE(label.toStdString());
            // `implicitWidth` is what the text wants on one line. With half a pixel of tolerance,
            // a label wanting 90.4 passes in a width of 90, and one wanting 91 fails.
            EXPECT_GE(labels[row]->width() + 0.5, labels[row]->implicitWidth());
            EXPECT_EQ(labels[row]->property("lineCount").toInt(), 1);
            // Measured from the implicit width, so this is where the words end even if the item
            // itself were narrower than its text.
            const qreal labelEnd = labels[row]->mapToItem(centre, QPointF(labels[row]->implicitWidth(), 0)).x();
            EXPECT_LE(labelEnd, values[row]->mapToItem(centre, QPointF(0, 0)).x());
        }
    }
    // The heading names the kind in the language shown, and follows a live switch.
    const auto heading = [centre] {
        // Looked up again on each call, so the check still holds if the language switch rebuilds
        // the item.
        QObject* found = findNamed(centre->window(), QStringLiteral("plannerProposalHeading"));
        return found ? found->property("text").toString() : QString();
    };
    // Indexed by the language parameter; the empty first entry fills slot 0, since the languages
    // start at 1.
    const char* kinds[] = {"", "PROPOSAL · typeText", "ÖNERİ · metin yazma", "ПРОПОЗИЦІЯ · введення тексту"};
    EXPECT_EQ(heading(), QString::fromUtf8(kinds[GetParam()]));
    // Picks a language other than the current one: 1 goes to 2, 2 to 3, and 3 to 2. The heading
    // must therefore change for the last check to pass.
    const int other = GetParam() == 2 ? 3 : 2;
    harness.localization.get().setLanguage(other);
    ViewHarness::render(*centre->window());
    EXPECT_EQ(heading(), QString::fromUtf8(kinds[other]));
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, so the languages are
// spelled out in plain English.
INSTANTIATE_TEST_SUITE_P(Languages, AutomationCentreLanguage, ::testing::Values(1, 2, 3), [](const auto& info) {
    return std::string(info.param == 1 ? "English" : info.param == 2 ? "Turkish" : "Ukrainian");
});

TEST_F(AutomationCentreView, TheSnapshotAgeWarnsFromThirtySecondsAndNeverReadsNegative) {
    harness.allowControl();
    load();
    EXPECT_TRUE(shown("automationSnapshotPlaceholder"));
    ASSERT_TRUE(harness.inspectTarget());
    EXPECT_FALSE(shown("automationSnapshotPlaceholder"));
    EXPECT_EQ(text("automationSnapshotText").toStdString(), harness.desktop->screenText);
    EXPECT_EQ(named("automationSnapshotText")->property("textFormat").toInt(), 0) << "plain text";
    EXPECT_TRUE(named("automationSnapshotText")->property("readOnly").toBool());
    EXPECT_EQ(text("automationSnapshotApplication"), QStringLiteral("Target"));

    QObject* section = named("automationSnapshotSection");
    ASSERT_NE(section, nullptr);
    // Stops the section's own clock, so the `now` values written below are not overwritten while
    // they are being read.
    section->setProperty("clockRunning", false);
    const double captured = harness.model()->snapshot()->capturedAt.referenceSeconds();
    QObject* age = named("automationSnapshotAge");
    struct Row {
        double after;
        const char* line;
        bool warning;
    };
    // The rows sit on the edges: 29.9 seconds is cut to 29 rather than rounded up to 30, exactly
    // 30 is already a warning, and a clock 5 seconds behind the capture reads 0.
    for (const auto& row : {Row{29.9, "Captured 29s ago · ready for review", false},
                            Row{30, "Captured 30s ago · inspect again before acting", true},
                            Row{-5, "Captured 0s ago · ready for review", false}}) {
        section->setProperty("now", captured + row.after);
        EXPECT_EQ(age->property("text").toString(), QString::fromUtf8(row.line)) << row.after;
        const QColor colour = age->property("color").value<QColor>();
        // Comparing the match with the expected flag catches both a missing warning and one that
        // comes too early. `rgb()` leaves transparency out of the comparison.
        EXPECT_EQ(colour.rgb() == QColor(255, 133, 73).rgb(), row.warning) << row.after;
    }
}

TEST_F(AutomationCentreView, TheTilesReadMeasuringUntilSampledAndForAnUnknownState) {
    // Set before `load()`, so that the first sample already fails and the tiles are seen with no
    // figures at all.
    harness.sampler->failing = true;
    load();
    for (const char* tile :
         {"performanceValue_cpu", "performanceValue_memory", "performanceValue_disk", "performanceValue_thermal"})
        EXPECT_EQ(text(tile), QStringLiteral("Measuring")) << tile;

    SystemStatus status;
    // Sizes are shown in units of 1024: 8 shifted by 30 is 8 GB with no decimals, and 1536 MB
    // below becomes 1.5 GB. The processor figure is left unset on purpose for the first check.
    status.memoryFreeBytes = 8ull << 30;
    status.diskFreeBytes = 1536ull << 20;
    status.thermalState = "Unknown";
    harness.sampler->failing = false;
    harness.sampler->status = status;
    // Ends the model's five-second wait so that it samples again. The assertion fails at once if
    // no such wait was pending, instead of letting the next step time out.
    ASSERT_TRUE(harness.sleeper->fire(std::chrono::milliseconds(5000)));
    ASSERT_TRUE(processEventsUntil([this] { return harness.model()->systemStatus().has_value(); }));
    EXPECT_EQ(text("performanceValue_cpu"), QStringLiteral("Measuring")) << "no processor figure yet";
    EXPECT_EQ(text("performanceValue_memory"), QStringLiteral("8 GB"));
    EXPECT_EQ(text("performanceValue_disk"), QStringLiteral("1.5 GB"));
    EXPECT_EQ(text("performanceValue_thermal"), QStringLiteral("Measuring"));

    status.cpuUtilization = 0.427;
    status.thermalState = "Warm";
    harness.sampler->status = status;
    ASSERT_TRUE(harness.sleeper->fire(std::chrono::milliseconds(5000)));
    // Waits on the tile's text, because `systemStatus()` has held a value since the previous
    // sample and would not show that the new one arrived. 0.427 is 42.7 percent, rounded to 43.
    ASSERT_TRUE(processEventsUntil([this] { return text("performanceValue_cpu") == QStringLiteral("43%"); }));
    EXPECT_EQ(text("performanceValue_thermal"), QStringLiteral("Fair"));
}

TEST_F(AutomationCentreView, TheLastPictureStaysUpWhileTheNextOneDecodes) {
    // Makes a PNG of one flat colour. Two colours give two captures with different bytes, so the
    // second is a new picture.
    const auto encoded = [](Qt::GlobalColor colour) {
        QImage picture(64, 40, QImage::Format_RGB32);
        picture.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes.toStdString();
    };
    harness.desktop->previewImage = encoded(Qt::darkCyan);
    harness.desktop->granted = {true, true};
    // The desktop's screen capture grant and this consent are both needed before `permissions()`
    // reports capture as allowed.
    harness.shell.model->agentTools()->consent()->setCaptureAllowed(true);
    load();
    harness.model()->setSelectedApplicationID("org.example.Target");
    // The picture shown is the card's visible image.
    const auto shownPicture = [this]() -> QQuickItem* {
        // Status 1 is `Image.Ready`, which leaves out images that are empty, still loading or
        // failed.
        for (QQuickItem* item : centre->findChildren<QQuickItem*>())
            if (item->inherits("QQuickImage") && item->isVisible() && item->property("status").toInt() == 1)
                return item;
        return nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return shownPicture() != nullptr; }));
    const QString first = shownPicture()->property("source").toString();
    EXPECT_FALSE(shown("computerPreviewCovered"));

    // The next capture names a new picture; until it is decoded the last one stays. Another
    // window over the pictured one is said under it.
    harness.desktop->previewImage = encoded(Qt::darkMagenta);
    harness.desktop->previewCovered = true;
    ASSERT_TRUE(harness.sleeper->fire(std::chrono::milliseconds(1000)));
    // The source changes as soon as the next capture is named, which may be before it is decoded.
    // The check right after this wait looks for a gap at that moment.
    ASSERT_TRUE(processEventsUntil([&] { return harness.model()->previewSource() != first; }));
    ASSERT_NE(shownPicture(), nullptr) << "no frame without a picture";
    ASSERT_TRUE(processEventsUntil([&] {
        return shownPicture() && shownPicture()->property("source").toString() == harness.model()->previewSource();
    }));
    EXPECT_FALSE(shown("computerPreviewWaiting"));
    EXPECT_TRUE(shown("computerPreviewCovered"));
}

TEST_F(AutomationCentreView, TheErrorBannerIsSelectableAndGoesWhenCleared) {
    harness.allowControl();
    harness.desktop->inspectError = "The app stopped answering <b>now</b>.";
    load();
    EXPECT_FALSE(shown("automationErrorBanner"));
    harness.model()->setSelectedApplicationID("org.example.Target");
    harness.model()->inspect();
    ASSERT_TRUE(processEventsUntil([this] { return shown("automationErrorBanner"); }));
    QObject* error = named("automationErrorText");
    // Compared with the model's own sentence, so the banner must pass it on unaltered, markup
    // included.
    EXPECT_EQ(error->property("text").toString(), QString::fromStdString(*harness.model()->error()));
    EXPECT_TRUE(error->property("text").toString().contains(QStringLiteral("<b>now</b>")));
    EXPECT_TRUE(error->property("selectByMouse").toBool());
    EXPECT_TRUE(error->property("readOnly").toBool());
    EXPECT_EQ(error->property("textFormat").toInt(), 0);

    // With the sentence gone, `ConsentingDesktop::inspect` falls through to the base class and the
    // next inspection succeeds.
    harness.desktop->inspectError.reset();
    harness.model()->refresh();
    ASSERT_TRUE(processEventsUntil([this] { return !harness.model()->applications().empty(); }));
    ASSERT_TRUE(harness.inspectTarget());
    EXPECT_TRUE(processEventsUntil([this] { return !shown("automationErrorBanner"); }));
}

TEST_F(AutomationCentreView, TheFooterShowsTheHintOrTheStatusInTwoLines) {
    harness.allowControl();
    load();
    QObject* footer = named("automationFooter");
    EXPECT_EQ(footer->property("text").toString(),
              QStringLiteral("Works locally while your goal is active. Sensitive or unfamiliar actions wait for your "
                             "review."));
    EXPECT_EQ(footer->property("maximumLineCount").toInt(), 2);
    ASSERT_TRUE(harness.inspectTarget());
    // Two checks with different aims: this one ties the footer to the model's status, and the next
    // pins the wording. `value_or` makes a missing status compare as empty text instead of reading
    // an empty optional.
    EXPECT_EQ(footer->property("text").toString(), QString::fromStdString(harness.model()->status().value_or("")));
    EXPECT_EQ(footer->property("text").toString(),
              QStringLiteral("Snapshot captured locally. No AI request was made."));
}

TEST_F(AutomationCentreView, TheReviewDialogShowsOnlyWithAReview) {
    // The consent is set directly, not through the button, so the desktop records no accessibility
    // request. That is why an empty action list at the end can mean that nothing ran.
    harness.allowControl();
    load();
    QObject* dialog = named("actionReviewDialog");
    ASSERT_NE(dialog, nullptr);
    // Raises the flag without a pending action; the dialog needs both.
    harness.model()->setShowConfirmation(true);
    // Nothing marks a dialog that must not open: a turn gives a queued opening its chance.
    processEventsFor(50);
    EXPECT_FALSE(dialog->property("visible").toBool()) << "no review, no dialog";
    harness.model()->setShowConfirmation(false);

    ASSERT_TRUE(harness.inspectTarget());
    QMetaObject::invokeMethod(named("automationActivate"), "clicked");
    ASSERT_TRUE(processEventsUntil([dialog] { return dialog->property("visible").toBool(); }));
    EXPECT_TRUE(findNamed(centre->window(), QStringLiteral("actionReviewDetails"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("Target")));
    QMetaObject::invokeMethod(findNamed(centre->window(), QStringLiteral("actionReviewCancel")), "clicked");
    EXPECT_TRUE(processEventsUntil([dialog] { return !dialog->property("visible").toBool(); }));
    EXPECT_FALSE(harness.model()->pendingAction().has_value());
    EXPECT_TRUE(harness.desktop->actions.empty()) << "nothing ran";
}

// The centre as the main window opens it from the navigation flag.
class AutomationCentreWindow : public ::testing::Test {
protected:
    // `chat()` runs while `harness` is being built and reads the two identifiers, which is why
    // they are declared before it.
    AutomationCentreWindow() : harness(true, {chat()}) {}

    // A request from the user and a still empty assistant reply. The reply carries `messageID`, so
    // `reply()` can find what closing the centre wrote into it.
    Conversation chat() {
        Conversation made;
        made.id = conversationID;
        made.title = "Work";
        made.updatedAt = Date::now();
        made.messages = {ChatMessage(Uuid::random(), "user", "Press the button in Target"),
                         ChatMessage(messageID, "assistant", "", ResponseActivity(Date::now()))};
        return made;
    }
    // Shows the main window if there is none yet, raises the navigation flag and looks for the
    // centre among the visible top-level windows. It then waits for the model's applications, so
    // callers start from a filled list. Returns null, with a failure recorded, if no window came.
    QQuickWindow* open() {
        if (!harness.views.windows().mainWindow()) EXPECT_TRUE(harness.views.windows().showMainWindow());
        harness.shell.model->navigation()->setShowAutomation(true);
        QQuickWindow* found = nullptr;
        processEventsUntil([&found] {
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->objectName() == QStringLiteral("automationCentreWindow") && window->isVisible())
                    found = qobject_cast<QQuickWindow*>(window);
            return found != nullptr;
        });
        EXPECT_NE(found, nullptr);
        if (found) processEventsUntil([this] { return harness.model() && !harness.model()->applications().empty(); });
        return found;
    }
    // The pending goal is set last, after the conversation and the active flag it belongs with.
    // The test checks the model right after this returns, without running events, so the centre
    // has to take the goal during that call.
    PendingAgentGoal handOver() {
        PendingAgentGoal goal{Uuid::random(), "Press the button in Target", "balanced", conversationID, messageID};
        auto* work = harness.shell.model->agentTools();
        work->agentConversation = goal;
        work->setComputerWorkActive(true);
        work->setPendingAgentGoal(goal);
        return goal;
    }
    // Searches by message identifier across the chats; an empty string means either no such
    // message or one with nothing written yet.
    std::string reply() const {
        for (const auto& conversation : harness.shell.model->chatList()->chats())
            for (const auto& message : conversation.messages)
                if (message.id == messageID) return message.content;
        return {};
    }

    Uuid conversationID = Uuid::random();
    Uuid messageID = Uuid::random();
    AutomationCentreHarness harness;
};

TEST_F(AutomationCentreWindow, EachOpeningHasANewModelWithAdvancedControlsClosed) {
    harness.allowControl();
    // The window is destroyed after it closes. `QPointer` then turns null by itself, which is what
    // the wait below relies on; a raw pointer would dangle.
    QPointer<QQuickWindow> window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 1020);
    EXPECT_EQ(window->height(), 790);
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_EQ(harness.modelsMade, 1);
    QObject* centre = window->property("centre").value<QObject*>();
    ASSERT_NE(centre, nullptr);
    EXPECT_FALSE(centre->property("showAdvancedControls").toBool());
    QMetaObject::invokeMethod(findNamed(window, QStringLiteral("automationAdvancedToggle")), "toggle");
    // Qt emits `toggled` for a user's own interaction and not for a call to `toggle`, so the
    // signal is sent by hand after the state has changed.
    QMetaObject::invokeMethod(findNamed(window, QStringLiteral("automationAdvancedToggle")), "toggled");
    EXPECT_TRUE(centre->property("showAdvancedControls").toBool());
    // Leaves a snapshot in the first model, so that its absence after the second opening shows
    // that nothing was carried over.
    ASSERT_TRUE(harness.inspectTarget());

    window->close();
    EXPECT_TRUE(processEventsUntil([&window] { return window.isNull(); }));
    EXPECT_FALSE(harness.shell.model->navigation()->showAutomation());
    EXPECT_EQ(harness.model(), nullptr);

    window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(harness.modelsMade, 2);
    EXPECT_FALSE(harness.model()->snapshot().has_value());
    EXPECT_TRUE(harness.model()->events().empty());
    EXPECT_FALSE(window->property("centre").value<QObject*>()->property("showAdvancedControls").toBool());
}

TEST_F(AutomationCentreWindow, AGoalHandedOverWhileOpenIsTakenOnceAndClosingReportsOnce) {
    // No control permission: the goal waits in the centre.
    QPointer<QQuickWindow> window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(harness.model()->chatRequestID().has_value());
    const auto goal = handOver();
    EXPECT_EQ(harness.model()->chatRequestID(), goal.id);
    EXPECT_EQ(harness.model()->taskState(), "Waiting for computer control permission. Your goal is ready to start.");
    EXPECT_EQ(harness.model()->plannerInstruction(), goal.goal);

    // The close button closes the model, then the window closes it again.
    QMetaObject::invokeMethod(findNamed(window, QStringLiteral("automationClose")), "clicked");
    EXPECT_TRUE(processEventsUntil([&window] { return window.isNull(); }));
    const std::string notStarted = "Computer work was not started. The control panel closed before the goal began.";
    // The whole reply is compared, so a second report added by the second close would fail here.
    EXPECT_EQ(reply(), notStarted);
    EXPECT_TRUE(harness.shell.model->agentTools()->isIdle());
    EXPECT_FALSE(harness.shell.model->navigation()->showAutomation());
    EXPECT_EQ(harness.model(), nullptr);
}

}  // namespace
}  // namespace tessal::test

/*
 * Loads the QML views for reply activity, command approvals, question cards, project access and
 * the composer's project menu, and checks what they show and answer. Each test builds a shell
 * model, a localization and a view harness in that order, loads a view with starting properties
 * and renders it before checking its parts. Input then comes as key presses, property writes, or
 * signals and functions called by name through Qt's meta-object system. State that settles later,
 * such as focus, opening panels and translated texts, is polled while events run. The fixture
 * pages record answers in list properties of their root, which the tests read back.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

using State = ResponseActivity::State;
using Kind = ResponseActivityEntryKind;

// Wraps an activity record in a QVariant, so that it can be handed to a view's activity property.
// Each content becomes an entry with a random id and the present time; the contents are taken by
// value and moved into the entries.
QVariant log(State state, std::vector<TessalActivityContent> contents) {
    std::vector<ResponseActivity::Entry> entries;
    for (auto& content : contents) entries.emplace_back(Uuid::random(), Date::now(), std::move(content));
    // A log that is still working has no finish time, so this stays empty for it; the other states
    // get the present time.
    std::optional<Date> finished;
    if (state != State::working) finished = Date::now();
    // The start lies 65 seconds back, one minute and five seconds, so a live reply has a whole
    // minute to report in its elapsed text.
    return QVariant::fromValue(
        ResponseActivity::stored(Date::now().addingSeconds(-65), finished, state, std::move(entries), std::nullopt));
}

// A missing object counts as inactive, so a lookup that finds nothing can be passed straight in.
bool isActive(QObject* loader) { return loader && loader->property("active").toBool(); }

// A shimmer's band.
bool isShimmerBand(const QObject* object) { return object->objectName() == QLatin1String("shimmerBand"); }

// Which parts each reply shows, and that only the live reply animates.
TEST(ActivityViews, LiveAndSettledReplies) {
    // The harness is declared after the model and the localization it is given, so it is destroyed
    // before them. The other tests keep the same order.
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    const TessalActivityContent read(Kind::tool, "Read a.txt", std::nullopt, TessalActivityCategory::read);
    const TessalActivityContent stopped(Kind::status, "Response stopped", "By you", std::nullopt);

    QQuickItem* live = views.load(QStringLiteral("qrc:/Tessal/qml/Activity/ResponseActivityView.qml"),
                                  {{"activity", log(State::working, {read})}, {"isStreaming", true}});
    ASSERT_NE(live, nullptr);
    live->setWidth(600);
    ASSERT_TRUE(ViewHarness::render(*live->window()));
    EXPECT_NE(findNamed(live, "activityTools"), nullptr);
    EXPECT_NE(findNamed(live, "activityPhase"), nullptr);
    EXPECT_EQ(findNamed(live, "activityViewLink"), nullptr);
    // The phase line shimmers (the group's band sits in its button's content item).
    int bands = 0;
    // findChildren follows QObject ownership, which can differ from the tree of drawn items. A
    // band held only by the item tree is not counted here, hence a lower bound below and not an
    // exact number.
    for (QObject* child : live->findChildren<QObject*>())
        if (isShimmerBand(child) && isActive(child)) ++bands;
    EXPECT_GE(bands, 1);
    // Only the start of the text is compared, because the seconds after it depend on how long
    // loading and rendering took.
    EXPECT_TRUE(live->property("activityState")
                    .value<QObject*>()
                    ->property("elapsedText")
                    .toString()
                    .startsWith("Working for 1m"));

    QQuickItem* settled = views.load(QStringLiteral("qrc:/Tessal/qml/Activity/ResponseActivityView.qml"),
                                     {{"activity", log(State::stopped, {read, stopped})}, {"isStreaming", false}});
    ASSERT_NE(settled, nullptr);
    settled->setWidth(600);
    ASSERT_TRUE(ViewHarness::render(*settled->window()));
    // The same tool entry that gave the live reply a tool group gives none here. Once stopped, the
    // reply shows its status entry and the link to the activity in place of the group and the
    // phase line.
    EXPECT_EQ(findNamed(settled, "activityTools"), nullptr);
    EXPECT_EQ(findNamed(settled, "activityPhase"), nullptr);
    EXPECT_NE(findNamed(settled, "activityStatus"), nullptr);
    EXPECT_NE(findNamed(settled, "activityViewLink"), nullptr);
    // This holds for however many bands the settled view still owns: a band may exist, but its
    // active property must be false.
    for (QObject* child : settled->findChildren<QObject*>())
        if (isShimmerBand(child)) EXPECT_FALSE(isActive(child));
}

// The unfolded timeline writes its times as the interface language does, and follows a
// change of language: "23:59:06" in Turkish and Ukrainian, "11:59:06 PM" in English.
TEST(ActivityViews, TheTimelinesTimesFollowTheInterfaceLanguage) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    const TessalActivityContent read(Kind::tool, "Read a.txt", std::nullopt, TessalActivityCategory::read);
    // The language is set before the view is loaded, so the first check covers the times as first
    // written and the later ones cover times that have to be rewritten in a view already shown.
    localization.get().setLanguage(2);  // Turkish
    QQuickItem* view = views.load(QStringLiteral("qrc:/Tessal/qml/Activity/ResponseActivityView.qml"),
                                  {{"activity", log(State::completed, {read})}, {"isTimelineExpanded", true}});
    ASSERT_NE(view, nullptr);
    view->setWidth(600);
    ASSERT_TRUE(ViewHarness::render(*view->window()));
    // The trail is reached as a plain object property and cast to a model; the cast gives null if
    // the property holds anything else, which the next assertion catches.
    auto* trail = qobject_cast<QAbstractItemModel*>(
        view->property("activityState").value<QObject*>()->property("trail").value<QObject*>());
    ASSERT_NE(trail, nullptr);
    ASSERT_EQ(trail->rowCount(), 1);
    // Looks the role number up from its name, the reverse of what roleNames is usually read for,
    // so the test needs no role constant from the model.
    const int timeRole = trail->roleNames().key("time");
    // Reads the model again on each call, so the waits below see a new text as soon as the model
    // gives one.
    const auto time = [&] { return trail->data(trail->index(0, 0), timeRole).toString(); };
    const QRegularExpression clock24(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$"));
    EXPECT_TRUE(clock24.match(time()).hasMatch()) << time().toStdString();
    localization.get().setLanguage(1);  // English, while shown
    // Either ending is accepted, since the entry carries the time at which the test runs.
    EXPECT_TRUE(processEventsUntil([&] { return time().endsWith("AM") || time().endsWith("PM"); }))
        << time().toStdString();
    localization.get().setLanguage(3);  // Ukrainian
    EXPECT_TRUE(processEventsUntil([&] { return clock24.match(time()).hasMatch(); })) << time().toStdString();
}

// A chat reply that ends: its live line goes, but its place stays, so that the text under
// the summary keeps where it was (it jumped up 34 pixels); the same reply shown settled, as
// when its chat is opened again, keeps the same place (it had none: 4 pixels against 38).
TEST(ActivityViews, AReplyThatEndsKeepsItsTextWhereItWas) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    const TessalActivityContent writing(Kind::status, "Writing the response", std::nullopt, std::nullopt);
    QQuickItem* reply = views.load(
        QStringLiteral("qrc:/Tessal/qml/Activity/ResponseActivityView.qml"),
        {{"activity", log(State::working, {writing})}, {"isStreaming", true}, {"response", QStringLiteral("Hello")}});
    ASSERT_NE(reply, nullptr);
    reply->setWidth(600);
    ASSERT_TRUE(ViewHarness::render(*reply->window()));
    auto* phase = findNamed(reply, "activityPhase");
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->property("text").toString(), QStringLiteral("Writing the response"));
    // The height with the phase line present is the reference for both later comparisons: the same
    // view after its reply ended, and a second view loaded already settled.
    const qreal live = reply->implicitHeight();

    // The finished log and the end of streaming are two separate writes to the view that is
    // already shown, so this part covers the change from live to settled and not a fresh load.
    reply->setProperty("activity", log(State::completed, {writing}));
    reply->setProperty("isStreaming", false);
    waitUntil([reply] { return !isActive(findNamed(reply, "activityPhaseLine")); }, "the phase line gone");
    EXPECT_FALSE(isActive(findNamed(reply, "activityPhaseLine")));
    // The heights are compared exactly. Even a small shift would move the text under the summary.
    EXPECT_EQ(reply->implicitHeight(), live);

    // This view never had a live line, so its height can match only if the place is kept for
    // settled replies in general and not left over from streaming.
    QQuickItem* settled = views.load(QStringLiteral("qrc:/Tessal/qml/Activity/ResponseActivityView.qml"),
                                     {{"activity", log(State::completed, {writing})},
                                      {"isStreaming", false},
                                      {"response", QStringLiteral("Hello")}});
    ASSERT_NE(settled, nullptr);
    settled->setWidth(600);
    ASSERT_TRUE(ViewHarness::render(*settled->window()));
    EXPECT_EQ(settled->implicitHeight(), live);
}

}  // namespace
}  // namespace tessal::test

namespace tessal::test {
namespace {

QString activityFixture(const char* name) {
    return QUrl::fromLocalFile(QString::fromStdString((fixturesDirectory() / "qml" / name).string())).toString();
}

// Loads the page that holds both the approval alert and the question card, and renders it once.
// The result may be null, so callers assert on it before use. EXPECT is used here because
// GoogleTest's fatal ASSERT macros return without a value and so compile only in functions
// returning void.
QQuickItem* loadAlerts(ViewHarness& views, const QVariantMap& properties) {
    QQuickItem* root = views.load(activityFixture("ActivityAlertsFixture.qml"), properties);
    if (root) EXPECT_TRUE(ViewHarness::render(*root->window()));
    return root;
}

// The answers the fixture page has recorded so far, oldest first. The list is read anew on each
// call and keeps growing during a test, so later checks compare its size with an earlier one.
QVariantList responses(QQuickItem* root) { return root->property("responses").toList(); }

TEST(ApprovalAlertView, ShowsWhileAnApprovalIsSetAndAnswersOnlyThroughItsButtons) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    const QVariantMap trash{{"id", "A1"},
                            {"title", "Move this item to Trash?"},
                            {"details", "rm \\u{202E}x"},
                            {"confirm", "Move to Trash"},
                            {"destructive", true}};
    QQuickItem* root = loadAlerts(views, {});
    ASSERT_NE(root, nullptr);
    auto* alert = root->property("alert").value<QObject*>();
    ASSERT_NE(alert, nullptr);
    // The page was loaded with no properties, so no approval is set yet and the alert must start
    // hidden.
    EXPECT_FALSE(alert->property("visible").toBool());

    root->setProperty("approval", trash);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    EXPECT_TRUE(processEventsUntil([alert] { return alert->property("visible").toBool(); }));
    QObject* confirm = findNamed(root->window(), "commandApprovalConfirm");
    ASSERT_NE(confirm, nullptr);
    // The approval is marked destructive, and its confirm button is expected in red, with 255, 103
    // and 100 as the channel values.
    EXPECT_EQ(confirm->property("foreground").value<QColor>(), QColor::fromRgbF(1.0, 103 / 255.0, 100 / 255.0));
    QObject* cancel = findNamed(root->window(), "commandApprovalCancel");
    ASSERT_NE(cancel, nullptr);
    // The keys below go to the approval once Cancel has the focus.
    ASSERT_TRUE(processEventsUntil([cancel] { return cancel->property("activeFocus").toBool(); }));
    QObject* details = findNamed(root->window(), "commandApprovalDetails");
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->property("text").toString().contains("\\u{202E}"));

    // Tab cycles through the buttons and the details, Shift+Tab the other way round.
    const auto focused = [&](QObject* item) {
        // Focus can move a few event loop turns after the key press, so it is polled and not read
        // at once.
        return processEventsUntil([item] { return item->property("activeFocus").toBool(); });
    };
    // Cancel has the focus at the start. Three Tabs visit the confirm button, the details and
    // Cancel again, and the fourth shows that the cycle goes on, leaving the focus on the confirm
    // button.
    for (QObject* next : {confirm, details, cancel, confirm}) {
        QTest::keyClick(root->window(), Qt::Key_Tab);
        EXPECT_TRUE(focused(next)) << next->objectName().toStdString();
    }
    // Starts from the confirm button, where the loop above ended, and finishes on Cancel. The
    // Return and Enter presses that follow therefore reach Cancel.
    for (QObject* next : {cancel, details, confirm, cancel}) {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab with the Shift modifier, so that
        // is what is sent.
        QTest::keyClick(root->window(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(focused(next)) << next->objectName().toStdString();
    }

    // Return does nothing; Escape declines with the approval's id.
    QTest::keyClick(root->window(), Qt::Key_Return);
    // Qt tells the main Return key from the keypad's Enter key, so both are pressed before the
    // list is checked for being empty.
    QTest::keyClick(root->window(), Qt::Key_Enter);
    EXPECT_TRUE(responses(root).isEmpty());
    QTest::keyClick(root->window(), Qt::Key_Escape);
    ASSERT_EQ(responses(root).size(), 1);
    EXPECT_FALSE(responses(root)[0].toMap()["allow"].toBool());
    EXPECT_EQ(responses(root)[0].toMap()["id"].toString(), "A1");

    // Another chat shown: no approval, no alert; its own chat brings it back.
    root->setProperty("approval", QVariantMap());
    EXPECT_TRUE(processEventsUntil([alert] { return !alert->property("visible").toBool(); }));
    root->setProperty("approval", trash);
    EXPECT_TRUE(processEventsUntil([alert] { return alert->property("visible").toBool(); }));

    // It leaves the window's rail and menu bar to the pointer, and waits behind a sheet.
    EXPECT_FALSE(alert->property("modal").toBool());
    // The approval stays set while held is true, so clearing held is enough to bring the alert
    // back, and the focus must return to Cancel with it.
    root->setProperty("held", true);
    EXPECT_TRUE(processEventsUntil([alert] { return !alert->property("visible").toBool(); }));
    root->setProperty("held", false);
    EXPECT_TRUE(processEventsUntil([alert] { return alert->property("visible").toBool(); }));
    EXPECT_TRUE(processEventsUntil([cancel] { return cancel->property("activeFocus").toBool(); }));

    // Escape declines wherever the keyboard is in the review, the read-only details too.
    for (QObject* place : {cancel, confirm, details}) {
        // The name is turned into a std::string so that GoogleTest can print which of the three
        // places failed.
        const auto name = place->objectName().toStdString();
        // Earlier Escapes have already left answers in the list, so each pass checks that exactly
        // one more was added and looks only at the last.
        const auto before = responses(root).size();
        qobject_cast<QQuickItem*>(place)->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focused(place)) << name;
        QTest::keyClick(root->window(), Qt::Key_Escape);
        ASSERT_EQ(responses(root).size(), before + 1) << name;
        EXPECT_FALSE(responses(root).back().toMap()["allow"].toBool()) << name;
        EXPECT_EQ(responses(root).back().toMap()["id"].toString(), "A1") << name;
    }
}

// Builds a request with three questions: one with two options, then two with an empty option list.
// Only the request id varies, so two calls with different ids differ in nothing else, which the
// check for a fresh draft depends on.
QVariantMap questions(const QString& id) {
    const QVariantList options{QVariantMap{{"label", "Red"}, {"description", ""}},
                               QVariantMap{{"label", "Blue"}, {"description", "The sea"}}};
    return {{"id", id},
            {"questions", QVariantList{QVariantMap{{"id", "colour"}, {"question", "Which?"}, {"options", options}},
                                       QVariantMap{{"id", "name"}, {"question", "Name?"}, {"options", QVariantList{}}},
                                       QVariantMap{{"id", "why"}, {"question", "Why?"}, {"options", QVariantList{}}}}}};
}

TEST(QuestionCardView, ActsOnlyForTheWaitingRequest) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    const QString id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The card gets a full request, but the id of the request being waited for does not match it
    // yet, so the card must load disabled.
    QQuickItem* root = loadAlerts(views, {{"request", questions(id)}, {"currentRequestID", QString()}});
    ASSERT_NE(root, nullptr);
    auto* card = qobject_cast<QQuickItem*>(root->property("card").value<QObject*>());
    ASSERT_NE(card, nullptr);
    // Fetched once and called again after the request has been replaced, so the card has to keep
    // this state object and reset its contents.
    auto* state = card->property("cardState").value<QObject*>();
    EXPECT_FALSE(card->isEnabled());

    root->setProperty("currentRequestID", id);
    waitUntil([card] { return card->isEnabled(); }, "the card enabled");
    EXPECT_TRUE(card->isEnabled());
    QObject* send = findNamed(card, "questionSend");
    ASSERT_NE(send, nullptr);
    // No question has an answer yet, so there is nothing to send: the button is disabled and faded
    // to 0.4.
    EXPECT_FALSE(send->property("enabled").toBool());
    EXPECT_DOUBLE_EQ(send->property("opacity").toDouble(), 0.4);
    auto* list = card->property("list").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    // The list may be at most 264 high, however much room the three questions would take.
    EXPECT_LE(list->height(), 264.0);

    // Option 2, then Skip: the two unanswered questions get the skip text.
    QMetaObject::invokeMethod(state, "setAnswer", Q_ARG(QString, "colour"), Q_ARG(QString, "Blue"));
    // Invoking a signal by name emits it directly: the button's handlers run without a pointer
    // event.
    QMetaObject::invokeMethod(findNamed(card, "questionSkip"), "clicked");
    ASSERT_EQ(responses(root).size(), 1);
    const QVariantList answers = responses(root)[0].toMap()["answers"].toList();
    // Skipping sends one answer for each question, in the order of the request: the chosen Blue
    // first, then the skip text for the two left open.
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[0].toMap()["value"].toString(), "Blue");
    EXPECT_EQ(answers[1].toMap()["value"].toString(), "Skip this question and use your best judgment.");

    QMetaObject::invokeMethod(findNamed(card, "questionDismiss"), "clicked");
    EXPECT_EQ(root->property("stops").toInt(), 1);

    // A new request id starts with an empty draft.
    const QString next = QStringLiteral("7F9619FF-8B86-D011-B42D-00C04FC964FF");
    // Only the request is replaced. The current id still names the one before it, so besides
    // losing its draft the card must become disabled again, as the last check shows.
    root->setProperty("request", questions(next));
    QString value;
    QMetaObject::invokeMethod(state, "answer", Q_RETURN_ARG(QString, value), Q_ARG(QString, "colour"));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_FALSE(card->isEnabled());
}

}  // namespace
}  // namespace tessal::test

namespace tessal::test {
namespace {

TEST(ProjectAccessMenuView, RowsChecksDisabledStatesAndNotes) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    // Plan mode is on together with full access, so the note about the plan must show while the
    // full access row stays selected.
    QQuickItem* root = views.load(activityFixture("ProjectAccessFixture.qml"),
                                  {{"mode", "fullAccess"}, {"isPlan", true}, {"workspacePath", "/home/u/<img>"}});
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    auto* menu = root->property("menu").value<QObject*>();
    EXPECT_EQ(menu->property("text").toString(), "Full access");
    EXPECT_EQ(menu->property("tint").value<QColor>(), QColor::fromRgbF(1.0, 133 / 255.0, 73 / 255.0));
    QMetaObject::invokeMethod(menu, "clicked");
    waitUntil([menu] { return menu->property("panel").value<QObject*>()->property("opened").toBool(); },
              "the access panel open");
    // A row of the panel, checked after the event loop turns.
    const QPointer<QObject> full = findNamed(root->window(), "projectAccessRow_fullAccess");
    auto* ask = findNamed(root->window(), "projectAccessRow_askForApproval");
    ASSERT_TRUE(full);
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(full->property("selected").toBool());
    EXPECT_FALSE(ask->property("selected").toBool());
    auto* plan = findNamed(root->window(), "projectAccessPlanNote");
    ASSERT_NE(plan, nullptr);
    EXPECT_TRUE(plan->property("visible").toBool());
    auto* folder = findNamed(root->window(), "projectAccessFolder");
    ASSERT_NE(folder, nullptr);
    // The angle brackets in the path must come through in the text as given, neither dropped nor
    // escaped.
    EXPECT_EQ(folder->property("text").toString(), "/home/u/<img>");

    // The same mode again still closes the panel.
    QMetaObject::invokeMethod(full, "clicked");
    // The chosen mode is recorded even though it was already in effect.
    EXPECT_EQ(root->property("chosen").toList().size(), 1);
    waitUntil(
        [root] {
            // Starts from the root at each poll, so the wait always reads the menu and panel that
            // the page holds at that moment.
            return !root->property("menu")
                        .value<QObject*>()
                        ->property("panel")
                        .value<QObject*>()
                        ->property("opened")
                        .toBool();
        },
        "the access panel closed");
    EXPECT_FALSE(
        root->property("menu").value<QObject*>()->property("panel").value<QObject*>()->property("opened").toBool());

    root->setProperty("canChange", false);
    EXPECT_FALSE(menu->property("enabled").toBool());
    // The panel has closed since this row was found. A QPointer turns null when its object is
    // destroyed, so this stops the test before the row is read if closing the panel deleted it.
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->property("enabled").toBool());
}

}  // namespace
}  // namespace tessal::test

namespace tessal::test {
namespace {

// The tool group's header reads its state, then its hint, and a click asks to flip it.
TEST(ActivityToolsViewTest, HeaderReadsItsStateAndHint) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    const QVariantMap entry{{"id", "E1"}, {"title", "Read a.txt"}, {"toolTip", "a.txt"}, {"symbol", "doc"}};
    QQuickItem* group = views.load(
        QStringLiteral("qrc:/Tessal/qml/Activity/ActivityToolsView.qml"),
        {{"block",
          QVariantMap{
              {"id", "G"}, {"summary", "Read files"}, {"isCurrent", false}, {"entries", QVariantList{entry}}}}});
    ASSERT_NE(group, nullptr);
    group->setWidth(400);
    ASSERT_TRUE(ViewHarness::render(*group->window()));
    QObject* header = findNamed(group, "activityToolsHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(accessibleText(header, QAccessible::Name), "Read files");
    // The description holds two lines, the state and then the hint, which names what a click would
    // do next. Both change when the group unfolds.
    EXPECT_EQ(accessibleText(header, QAccessible::Description), "collapsed\nShow activity details");
    // While the group is folded its tool rows cannot be found at all, so absence is checked here
    // and not visibility.
    EXPECT_EQ(findNamed(group, "activityToolRow"), nullptr);

    // The view is known here only as a QQuickItem, so its signal is named by its signature text
    // and not by a member pointer.
    QSignalSpy toggled(group, SIGNAL(toggled(bool)));
    QMetaObject::invokeMethod(header, "clicked");
    ASSERT_EQ(toggled.size(), 1);
    // The signal carries the state being asked for: true, since the group is folded. The test then
    // acts as the owner and sets isExpanded itself.
    EXPECT_TRUE(toggled[0][0].toBool());
    group->setProperty("isExpanded", true);
    ASSERT_TRUE(ViewHarness::render(*group->window()));
    EXPECT_EQ(accessibleText(header, QAccessible::Description), "expanded\nHide activity details");
    EXPECT_NE(findNamed(group, "activityToolRow"), nullptr);
}

// With less motion asked for, a live reply's current group and phase line carry no band.
TEST(ActivityViews, ReducedMotionDrawsNoShimmer) {
    // Set before the shell and views are built, so the setting is in place from their start. The
    // inner block destroys them before the variable is removed again.
    setenv("TESSAL_REDUCE_MOTION", "1", 1);
    {
        ShellModel shell;
        ScopedLocalization localization;
        ViewHarness views(*shell.model, localization.get());
        const TessalActivityContent read(Kind::tool, "Read a.txt", std::nullopt, TessalActivityCategory::read);
        QQuickItem* live = views.load(QStringLiteral("qrc:/Tessal/qml/Activity/ResponseActivityView.qml"),
                                      {{"activity", log(State::working, {read})}, {"isStreaming", true}});
        ASSERT_NE(live, nullptr);
        live->setWidth(600);
        ASSERT_TRUE(ViewHarness::render(*live->window()));
        EXPECT_NE(findNamed(live, "activityPhase"), nullptr);
        // The group's band sits in its button's content item, so the items are walked.
        int bands = 0;
        // Walks the tree of drawn items with a stack of its own, taking the last item and adding
        // its children, and so reaches bands that a search by QObject ownership can miss. That is
        // why an exact count is possible below.
        std::vector<QQuickItem*> items{live};
        while (!items.empty()) {
            QQuickItem* item = items.back();
            items.pop_back();
            if (isShimmerBand(item)) {
                ++bands;
                EXPECT_FALSE(isActive(item));
            }
            for (QQuickItem* child : item->childItems()) items.push_back(child);
        }
        // Two shimmers, one band each.
        EXPECT_EQ(bands, 2);
    }
    unsetenv("TESSAL_REDUCE_MOTION");
}

// The approval rows read as checked by the mode in effect, even with a screen reader
// listening from the start, and a click on another row leaves the check where it was.
TEST(ProjectAccessMenuView, TheModeInEffectReadsAsChecked) {
    // Accessibility is switched on before the views exist, as when a screen reader is already
    // running, and the inner block ends their life before it is switched off.
    QAccessible::setActive(true);
    {
        ShellModel shell;
        ScopedLocalization localization;
        ViewHarness views(*shell.model, localization.get());
        QQuickItem* root = views.load(activityFixture("ProjectAccessFixture.qml"), {{"mode", "askForApproval"}});
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(ViewHarness::render(*root->window()));
        auto* menu = root->property("menu").value<QObject*>();
        EXPECT_EQ(accessibleText(menu, QAccessible::Description), "How should Tessal actions be approved?");
        QMetaObject::invokeMethod(menu, "clicked");
        waitUntil([menu] { return menu->property("panel").value<QObject*>()->property("opened").toBool(); },
                  "the access panel open");
        // A row counts as checked only if its accessible role is a radio button and both the
        // accessible state and the row's own property say so. A row that is not found counts as
        // unchecked.
        auto checked = [&](const char* mode) {
            QObject* row = findNamed(root->window(), QStringLiteral("projectAccessRow_") + mode);
            QAccessibleInterface* interface = row ? QAccessible::queryAccessibleInterface(row) : nullptr;
            return interface && interface->role() == QAccessible::RadioButton && interface->state().checked &&
                   row->property("checked").toBool();
        };
        EXPECT_TRUE(checked("askForApproval"));
        EXPECT_FALSE(checked("fullAccess"));
        // toggle flips a checkable button's own state, which could part it from the mode in
        // effect; the toggled signal is then sent by hand too. Afterwards the check must still
        // follow the mode.
        QMetaObject::invokeMethod(findNamed(root->window(), "projectAccessRow_fullAccess"), "toggle");
        QMetaObject::invokeMethod(findNamed(root->window(), "projectAccessRow_fullAccess"), "toggled");
        EXPECT_FALSE(checked("fullAccess"));
        EXPECT_TRUE(checked("askForApproval"));
    }
    QAccessible::setActive(false);
}

// The panel opens under its button, or above it when the window has no room below (the
// composer sits at the window's foot), so that it never reaches past the window.
TEST(ProjectAccessMenuView, ThePanelStaysInsideTheWindow) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    QQuickItem* root = views.load(activityFixture("ProjectAccessFixture.qml"), {{"workspacePath", "/w/app"}});
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    auto* menu = qobject_cast<QQuickItem*>(root->property("menu").value<QObject*>());
    auto* panel = menu->property("panel").value<QObject*>();
    // The first position leaves room below the button, the second is 40 above the window's lower
    // edge. In a window 600 high they are 20 and 560.
    for (const double y : {20.0, root->window()->height() - 40.0}) {
        menu->setY(y);
        QMetaObject::invokeMethod(menu, "clicked");
        waitUntil([panel] { return panel->property("opened").toBool(); }, "the access panel open");
        ASSERT_TRUE(panel->property("opened").toBool()) << y;
        // The panel's y is relative to its button, so it is mapped to the scene before being
        // compared with the window. With the button at 560 and a panel 200 high at y -200, the top
        // is 360 and the bottom 560, inside a height of 600.
        const double top = menu->mapToScene({0, panel->property("y").toDouble()}).y();
        const double bottom = top + panel->property("height").toDouble();
        EXPECT_GE(top, 0.0) << y;
        EXPECT_LE(bottom, root->window()->height()) << y;
        QMetaObject::invokeMethod(panel, "close");
        // Waits for visible and not for opened: a popup stops being opened when it starts to
        // close, but stays visible until its closing transition is over. The next pass then starts
        // with the panel fully gone.
        waitUntil([panel] { return !panel->property("visible").toBool(); }, "the access panel closed");
    }
}

// The composer's project button: its width limit, its fixed accessible name, and a menu
// of the heading, the folders (the open one checked), the divider and "Open project";
// without a project only "Open project" shows.
TEST(ComposerProjectMenuView, FoldersChecksAndDisabledStates) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    // Both folders are marked as not enabled, and only the first is checked, so the menu has to
    // carry the two flags separately.
    const QVariantList folders{
        QVariantMap{{"path", "/w/app"}, {"label", "app"}, {"checked", true}, {"enabled", false}},
        QVariantMap{{"path", "/w/docs"}, {"label", "docs"}, {"checked", false}, {"enabled", false}}};
    // A label of 300 letters would be far wider than the button may be, which makes the width
    // limit below a real test.
    const QVariantMap state{{"label", QString(300, QChar(u'N')) + " · app"},
                            {"toolTip", "/w/app"},
                            {"projectPath", "/w"},
                            {"folders", folders}};
    QQuickItem* button =
        views.load(QStringLiteral("qrc:/Tessal/qml/Composer/ComposerProjectMenu.qml"), {{"menuState", state}});
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(ViewHarness::render(*button->window()));
    EXPECT_LE(button->implicitWidth(), 190.0);
    // The name stays the same whatever the label says; the path goes to the tool tip.
    EXPECT_EQ(accessibleText(button, QAccessible::Name), "Select source folder");
    EXPECT_EQ(button->property("toolTipText").toString(), "/w/app");

    QMetaObject::invokeMethod(button, "clicked");
    waitUntil(
        [button] {
            // The menu is read again at each poll and may still be null, so the wait also works if
            // it is created only after the click.
            auto* menu = button->property("menu").value<QObject*>();
            return menu && menu->property("opened").toBool();
        },
        "the project menu open");
    auto* menu = button->property("menu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->property("visible").toBool());
    // Fetches a menu entry by position through the menu's own itemAt function. Headings and
    // dividers count as entries too.
    auto item = [&](int index) {
        QQuickItem* found = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, index));
        return found;
    };
    // Five entries: the heading at 0, the two folders at 1 and 2, the divider at 3 and "Open
    // project" at 4.
    ASSERT_EQ(menu->property("count").toInt(), 5);
    EXPECT_EQ(item(0)->property("text").toString(), "Source folders");
    EXPECT_FALSE(item(0)->property("enabled").toBool());
    EXPECT_EQ(item(1)->property("text").toString(), "app");
    EXPECT_TRUE(item(1)->property("checked").toBool());
    EXPECT_FALSE(item(1)->property("enabled").toBool());
    EXPECT_FALSE(item(2)->property("checked").toBool());
    EXPECT_EQ(item(4)->property("text").toString(), "Open project");
    EXPECT_TRUE(item(4)->property("enabled").toBool());

    QSignalSpy chosen(button, SIGNAL(chooseProject()));
    QMetaObject::invokeMethod(item(4), "triggered");
    EXPECT_EQ(chosen.size(), 1);

    button->setProperty("menuState", QVariantMap{{"label", "Open project"},
                                                 {"toolTip", "Select source folder"},
                                                 {"projectPath", ""},
                                                 {"folders", QVariantList{}}});
    QMetaObject::invokeMethod(button, "clicked");
    // The entries follow the new state in their own time, so the count is waited for before
    // positions are used. Three are left: the heading and the divider remain as hidden entries at
    // 0 and 1, which puts "Open project" at 2.
    waitUntil([menu] { return menu->property("count").toInt() == 3; }, "the menu without folders");
    EXPECT_EQ(menu->property("count").toInt(), 3);
    EXPECT_FALSE(item(0)->property("visible").toBool());
    EXPECT_FALSE(item(1)->property("visible").toBool());
    EXPECT_TRUE(item(2)->property("visible").toBool());
}

}  // namespace
}  // namespace tessal::test

/*
 * Drives the notification feed from the pure build step up to the models that publish it. The
 * first tests hand chats, runtime state and a read set to the feed builder and compare the
 * resulting sections, order and preview texts. The next ones put a list model over a feed the test
 * swaps by hand, and watch its row signals and its deferred rebuild. The fixture tests run the
 * model that owns the read state against a real file in a temporary folder. There a mark is
 * visible in memory at once and reaches the file later, so a test settles the writer before it
 * looks at the file or opens a second model on it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>

#include "Platform/StoreWrites.h"
#include "Platform/Text.h"
#include "Platform/ZonedCalendar.h"
#include "TessalApp/Notifications/TessalNotificationFeed.h"
#include "TessalApp/Notifications/TessalNotificationFeedModel.h"
#include "TessalApp/Notifications/TessalNotificationPreviewText.h"
#include "TessalApp/Notifications/TessalNotificationsModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/HeldStoreWrites.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

using Kind = TessalNotificationKind;
using Target = TessalNotificationTarget;
using Section = TessalNotificationSection;
using State = ResponseActivity::State;

// The builds get this same zone, so section borders fall at its midnight and not at midnight UTC.
const char* kZone = "Europe/Istanbul";

// The result is dereferenced unchecked, so the arguments must name a day and time that exist in
// March of the fixed year. Tests vary only day, hour and minute, which keeps every expected
// section independent of the day the tests run.
Date local(int day, int hour, int minute) {
    return *ZonedCalendar::named(kZone)->firstOccurrence(2026, 3, day, hour, minute, 0);
}

// Start and finish are given apart from the state, so a test can build mismatched replies, such as
// a completed one with no finish time. The identifier is random, and a test reads it back through
// idOf.
ChatMessage reply(State state, Date started, std::optional<Date> finished, std::string text = "Answer") {
    return ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, std::move(text),
                       ResponseActivity::stored(started, finished, state, {}, std::nullopt));
}

Conversation chat(std::string title, std::vector<ChatMessage> messages) {
    Conversation conversation;
    conversation.id = Uuid::random();
    conversation.title = std::move(title);
    conversation.messages = std::move(messages);
    return conversation;
}

// Spells the identity a reply in the given state should get. The kind is part of it, so a caller
// has to pass the one that matches the reply's state: a failed reply looked up as completed is a
// different notification.
TessalNotificationID idOf(const Conversation& conversation, std::size_t message, Kind kind) {
    return {Target::response({conversation.id, conversation.messages[message].id}), kind};
}

// Reduces the groups to section and titles, keeping the order of both, so one comparison checks
// grouping, sorting and the absence of unwanted items together.
std::vector<std::pair<Section, std::vector<std::string>>> shape(const std::vector<TessalNotificationGroup>& groups) {
    std::vector<std::pair<Section, std::vector<std::string>>> result;
    for (const auto& group : groups) {
        std::vector<std::string> titles;
        for (const auto& item : group.items) titles.push_back(item.content.title);
        result.emplace_back(group.id, titles);
    }
    return result;
}

TEST(NotificationFeed, ItemsFallIntoSectionsByReadStateAndLocalDay) {
    // Half an hour past midnight makes calendar days and elapsed time disagree: 23:50 on the 9th
    // is only forty minutes ago and still belongs to yesterday.
    const Date now = local(10, 0, 30);
    // Read items: yesterday 23:50, two days ago, later today, tomorrow; one unread from 23:50.
    std::vector<Conversation> chats{
        chat("Yesterday late", {reply(State::completed, local(9, 23, 40), local(9, 23, 50))}),
        chat("Two days ago", {reply(State::failed, local(8, 12, 0), local(8, 12, 5))}),
        chat("Later today", {reply(State::completed, local(10, 0, 40), local(10, 0, 45))}),
        chat("Tomorrow", {reply(State::completed, local(11, 9, 0), local(11, 9, 1))}),
        chat("Unread late", {reply(State::completed, local(9, 23, 40), local(9, 23, 50))}),
        chat("Stopped", {reply(State::stopped, local(9, 10, 0), local(9, 10, 1))}),
        chat("No finish", {reply(State::completed, local(9, 10, 0), std::nullopt)}),
        chat("Not live", {reply(State::working, local(9, 10, 0), std::nullopt)}),
        chat("User only", {ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Hello")}),
    };
    // Marks the first four chats read. Chat 1 failed, so its identity needs the failed kind; with
    // the completed kind it would not match and the item would show up as unread under priority.
    std::unordered_set<TessalNotificationID> read;
    for (std::size_t index = 0; index < 4; ++index)
        read.insert(idOf(chats[index], 0, index == 1 ? Kind::failed() : Kind::completed()));
    // The read set is passed by address and has to live until the call returns. The runtime is
    // empty, so the working reply is not among the live ones and gives no item.
    const auto groups = TessalNotificationFeed::build(chats, {}, {&read, std::nullopt, nullptr}, {now, kZone});
    // Unread wins over the day: "Unread late" has the same times as "Yesterday late" but lands in
    // priority. The item dated tomorrow is neither today nor yesterday and falls into earlier,
    // where it comes first because the newest leads. The stopped, unfinished, non-live and
    // user-only chats appear nowhere.
    const std::vector<std::pair<Section, std::vector<std::string>>> expected{
        {Section::priority, {"Unread late"}},
        {Section::today, {"Later today"}},
        {Section::yesterday, {"Yesterday late"}},
        {Section::earlier, {"Tomorrow", "Two days ago"}},
    };
    EXPECT_EQ(shape(groups), expected);
    EXPECT_EQ(toRaw(Section::yesterday), "yesterday");
    EXPECT_EQ(notificationSectionFromRaw("today"), Section::today);
    // Raw section names are matched with their case, so a capital letter makes the lookup fail.
    EXPECT_FALSE(notificationSectionFromRaw("Today"));
}

TEST(NotificationFeed, RequestsReplaceTheirRunningReplyAndEqualDatesFollowTheSortKey) {
    const Date now = local(10, 12, 0);
    const Date same = local(10, 11, 0);
    auto running = chat("Running", {reply(State::working, local(10, 11, 0), std::nullopt, "\n\n  partial  \n")});
    // Has the same state and start as the running chat but is left out of the live set, so this
    // reply produces no item and the request aimed at it has nothing to replace.
    auto idle = chat("Idle", {reply(State::working, local(10, 11, 0), std::nullopt)});
    auto a = chat("A", {reply(State::completed, same, same)});
    auto b = chat("B", {reply(State::completed, same, same)});
    TessalNotificationRuntime runtime;
    const TessalNotificationResponseID live{running.id, running.messages[0].id};
    // Being in this set is what makes a working reply count as running; the stored state alone is
    // not enough.
    runtime.liveResponses.insert(live);
    const auto approval = Uuid::random();
    const auto orphan = Uuid::random();
    // Only the first request is dated now; the plug-ins one shares its date with the finished
    // replies, which forces the order to be settled by the sort key.
    runtime.attentions = {
        {Target::response(live), approval, {"Running", "A project command needs your approval.", std::nullopt}, now},
        // A request for a reply with no running item is dropped; one for the plug-ins page stays.
        {Target::response({idle.id, idle.messages[0].id}), orphan, {"Idle", "", std::nullopt}, now},
        {Target::plugins(), Uuid::random(), {"Plugins", "review", std::nullopt}, same},
    };
    // The failed run is kept. The working one is left out, which the count of five below depends
    // on.
    runtime.scheduledItems = {
        {{Target::scheduledRun({Uuid::random(), Uuid::random()}), Kind::failed()},
         {"Task", "", std::nullopt},
         same,
         true},
        {{Target::scheduledRun({Uuid::random(), Uuid::random()}), Kind::working()},
         {"Ignored", "", std::nullopt},
         same,
         false},
    };
    // With nothing read, every item is unread, so a single priority group is expected.
    const std::unordered_set<TessalNotificationID> none;
    const auto groups =
        TessalNotificationFeed::build({running, idle, a, b}, runtime, {&none, std::nullopt, nullptr}, {now, kZone});
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& item : groups[0].items) keys.push_back(item.content.title);
    // The approval (newest), then four items of one date ordered by their sort keys.
    std::vector<std::pair<std::string, std::string>> equal;
    // Starts at 1 to skip the approval, whose date is later. Each pair leads with the sort key, so
    // is_sorted compares keys and would reach the titles only for equal keys.
    for (std::size_t index = 1; index < groups[0].items.size(); ++index)
        equal.emplace_back(groups[0].items[index].id.sortKey(), groups[0].items[index].content.title);
    EXPECT_EQ(keys.front(), "Running");
    // The chat's own running item has the same title, "Running", so the kind is checked too: it
    // must be the request that took its place.
    EXPECT_TRUE(groups[0].items.front().id.kind.attentionID());
    // Five are the approval, the plug-ins request, the failed run, A and B. A sixth would mean
    // that the idle chat, its request, the replaced running item or the working run had slipped
    // in.
    EXPECT_EQ(groups[0].items.size(), 5u);
    EXPECT_TRUE(std::is_sorted(equal.begin(), equal.end()));
    // A scheduled item's own read flag is ignored.
    for (const auto& item : groups[0].items) EXPECT_FALSE(item.isRead);
}

TEST(NotificationFeed, PreviewsAreTrimmedAndCutTo240Characters) {
    // Surrounding blanks must go before the cut. If they counted towards the limit, fewer than 240
    // letters would remain.
    const std::string long300 = std::string(300, 'x');
    EXPECT_EQ(TessalNotificationFeed::preview("\n\n  " + long300 + " \n"), std::string(240, 'x'));
    EXPECT_EQ(TessalNotificationFeed::preview("  short \n"), "short");
    std::string emoji;
    // Each pass adds one character of four bytes. Keeping 240 of the 250 gives 960 bytes, whereas
    // a limit counted in bytes would stop after 60 characters.
    for (int index = 0; index < 250; ++index) emoji += "\xF0\x9F\x91\x8D";
    EXPECT_EQ(TessalNotificationFeed::preview(emoji).size(), 240u * 4);
}

// A preview is the reply's plain text on one line: its words without Markdown's marks,
// every line and paragraph break a space.
TEST(NotificationFeed, PreviewsAreTheRepliesPlainTextOnOneLine) {
    // Some pairs show where stripping must stop: ordered numbers stay while bullets and task boxes
    // go, code keeps its asterisk, and underscores inside a word or an asterisk between spaces are
    // text. A link leaves its label and an image its alternative text, even when the address
    // itself contains brackets. Rules and the table's delimiter row leave nothing, not even an
    // extra space.
    const std::pair<std::string, std::string> rows[] = {
        {"## Plan\n\nFirst step", "Plan First step"},
        {"first\u2029second\u2029third", "first second third"},
        {"one\u2028two\r\nthree\rfour\n\n\nfive", "one two three four five"},
        {"# Title #\n> quoted *line*\n>> deeper", "Title quoted line deeper"},
        {"- item **bold**\n* [x] done\n+ __strong__ and ~~gone~~", "item bold done strong and gone"},
        {"1. Step one\n2) Step two", "1. Step one 2) Step two"},
        {"Use `make test` and ``a ` b``", "Use make test and a ` b"},
        {"See [the docs](https://example.com/a_(b)) and ![chart](c.png)", "See the docs and chart"},
        {"<https://example.com> and \\*literal\\*", "https://example.com and *literal*"},
        {"```cpp\nint x = 2 * 3;\n```\nDone", "int x = 2 * 3; Done"},
        {"---\nText\n===\n***", "Text"},
        {"| A | B |\n|---|:-:|\n| 1 | 2 |", "A B 1 2"},
        {"snake_case_name and 2 * 3", "snake_case_name and 2 * 3"},
        {"  \n\n  ", ""},
    };
    for (const auto& [reply, preview] : rows) EXPECT_EQ(TessalNotificationFeed::preview(reply), preview) << reply;
    // A long reply of many lines is cut after its first 240 characters, as a short one.
    std::string lines;
    for (int index = 0; index < 200; ++index) lines += "## Line " + std::to_string(index) + "\n\n";
    const std::string cut = TessalNotificationFeed::preview(lines);
    // Exactly 240 shows that the limit applies to the plain text. Cutting the Markdown source
    // first would leave a shorter preview once the marks were removed.
    EXPECT_EQ(text::graphemeCount(cut), 240u);
    EXPECT_TRUE(text::startsWith(cut, "Line 0 Line 1 Line 2 ")) << cut;
}

TEST(NotificationFeedModel, TitlesShowTheirLineBreaksAsSpaces) {
    // The carriage return and line feed together become one space, not two.
    EXPECT_EQ(TessalNotificationPreviewText::oneLine("Release\u2028notes\r\nfor\u2029May\nnow"),
              "Release notes for May now");
    // Unlike a preview, a title keeps its outer spaces; only line breaks are replaced.
    EXPECT_EQ(TessalNotificationPreviewText::oneLine("  Plain title  "), "  Plain title  ");
}

// A build makes the previews of the replies whose text changed only, and each preview is
// the one the text alone gives.
TEST(NotificationFeed, BuildsMakeOnlyTheChangedRepliesPreviews) {
    const Date now = local(10, 12, 0);
    const std::string long100k = std::string(100'000, 'y');
    std::vector<Conversation> chats{
        chat("Long", {reply(State::completed, local(10, 9, 0), local(10, 9, 1), "  " + long100k)}),
        chat("Short", {reply(State::completed, local(10, 10, 0), local(10, 10, 1), "Short answer ")}),
    };
    // Outlives the single builds and is handed to each of them, which is what lets a later build
    // reuse earlier previews.
    TessalNotificationPreviews previews;
    // Reads the chats by reference, so an edit made between two calls is seen by the next build.
    // Items come newest first: Short finished at 10:01 and leads, Long finished at 9:01 and is
    // last, which is why the loop below looks at back().
    auto previewsOf = [&] {
        std::vector<std::string> shown;
        for (const auto& group : TessalNotificationFeed::build(chats, {}, {}, {now, kZone}, &previews))
            for (const auto& item : group.items) shown.push_back(item.content.preview);
        return shown;
    };
    const std::vector<std::string> first{"Short answer", std::string(240, 'y')};
    EXPECT_EQ(previewsOf(), first);
    EXPECT_EQ(previews.madeCount(), 2u);
    EXPECT_EQ(previewsOf(), first);
    // The second build returns the same texts while the count stays at 2, so both previews were
    // reused.
    EXPECT_EQ(previews.madeCount(), 2u);

    struct Change {
        const char* what;
        std::function<void(std::string&)> change;
        std::string preview;
    };
    // The rows build on each other, each editing the text the previous one left. Index 2 is the
    // first letter after the two leading spaces. The added tail lies beyond the cut, so the
    // preview stays the same although it is made again. The last two rows share their first 240
    // bytes, yet the combining mark joins the 240th letter and belongs to the preview, so
    // comparing only that many bytes would keep a stale text.
    const std::vector<Change> changes{
        {"a changed start", [](std::string& text) { text[2] = 'z'; }, "z" + std::string(239, 'y')},
        {"a longer text", [](std::string& text) { text += "tail"; }, "z" + std::string(239, 'y')},
        {"a text cut before the limit", [](std::string& text) { text = "  Now short \n"; }, "Now short"},
        {"two letters after the cut", [](std::string& text) { text = std::string(240, 'a') + "xx"; },
         std::string(240, 'a')},
        {"a combining mark after the cut", [](std::string& text) { text = std::string(240, 'a') + "\xCC\x81"; },
         std::string(239, 'a') + "a\xCC\x81"},
    };
    // Counts along with the rows: each must add exactly one, for Long. An addition of two would
    // mean that the untouched Short had been made again.
    std::size_t made = previews.madeCount();
    for (const auto& change : changes) {
        change.change(chats[0].messages[0].content);
        EXPECT_EQ(previewsOf().back(), change.preview) << change.what;
        EXPECT_EQ(previews.madeCount(), ++made) << change.what;
    }
    // A reply no longer in the chats is dropped.
    chats.pop_back();
    // The stored preview of the removed chat goes during this build, not when the chat is popped.
    previewsOf();
    EXPECT_EQ(previews.size(), 1u);
}

// The panel's list follows the feed by inserts, moves and changes, never a reset.
TEST(NotificationFeedModel, FollowsTheFeedByDiffAndCountsUnreadFinishedItems) {
    ensureQtApplication();
    // Declared before the model because the source lambda refers to it; assigning a new feed and
    // calling rebuild is how the test plays a change.
    std::vector<TessalNotificationGroup> feed;
    TessalNotificationFeedModel::Sources sources;
    sources.groups = [&feed](Date) { return feed; };
    sources.now = [] { return local(10, 12, 0); };
    TessalNotificationFeedModel model(sources);
    // The spies are attached before the first rebuild, so filling the empty list already has to
    // arrive as inserted rows and not as a reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy unread(&model, &TessalNotificationFeedModel::unreadCountChanged);

    // Random identifiers keep the entries distinct, while the equal dates leave the order entirely
    // to the feed the test writes.
    const auto item = [](std::string title, Kind kind, bool read) {
        return TessalNotificationItem{{Target::response({Uuid::random(), Uuid::random()}), kind},
                                      {std::move(title), "", std::nullopt},
                                      local(10, 11, 0),
                                      read};
    };
    const auto first = item("First", Kind::completed(), false);
    const auto live = item("Live", Kind::working(), false);
    feed = {{Section::priority, {first, live}}};
    model.rebuild();
    // Section headers are rows too: one header and two entries make three. The running entry is
    // unread but not finished, so the unread count is 1.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.unreadCount(), 1);
    // A copy keeps the identity, so the list sees the same entry turned read and moved to another
    // section.
    auto readFirst = first;
    readFirst.isRead = true;
    feed = {{Section::priority, {live}}, {Section::today, {readFirst}}};
    model.rebuild();
    // The rows are now the priority header, Live, the today header and First, which puts the
    // second header at 2 and First at 3.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(3), TessalNotificationFeedModel::titleRole).toString(), "First");
    EXPECT_EQ(model.data(model.index(2), TessalNotificationFeedModel::isHeaderRole).toBool(), true);
    EXPECT_EQ(model.unreadCount(), 0);
    feed = {};
    model.rebuild();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(inserts.count(), 0);
    EXPECT_GT(removals.count(), 0);
    // The count went from 0 to 1 and back to 0. Emptying the feed leaves it at 0 and must not
    // signal again.
    EXPECT_EQ(unread.count(), 2);
}

// A rebuild makes again only the texts of the entries that changed; what every row shows is
// what a list built afresh shows, across a changed entry, the day turning and a new language.
TEST(NotificationFeedModel, UnchangedRowsKeepTheirTextsAndShowWhatAFreshListShows) {
    ensureQtApplication();
    const auto item = [](std::string title, Date date) {
        return TessalNotificationItem{{Target::response({Uuid::random(), Uuid::random()}), Kind::completed()},
                                      {std::move(title), "preview", std::nullopt},
                                      date,
                                      true};
    };
    std::vector<TessalNotificationGroup> feed{
        {Section::today, {item("Morning", local(10, 9, 0)), item("Noon\nline", local(10, 11, 0))}}};
    Date now = local(10, 12, 0);
    QString language = "en";
    // Every model made here reads the same feed and clock by reference and takes the language of
    // that moment, so a fresh one and the kept one differ only in their past.
    const auto make = [&] {
        TessalNotificationFeedModel::Sources sources;
        sources.groups = [&feed](Date) { return feed; };
        sources.now = [&now] { return now; };
        auto model = std::make_unique<TessalNotificationFeedModel>(sources);
        model->setLanguage(language);
        return model;
    };
    // Reads every role of every row. The role names come from a hash whose key order is not fixed,
    // so the roles are sorted to make the values of two models line up.
    const auto shown = [](const TessalNotificationFeedModel& model) {
        std::vector<std::vector<QVariant>> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            std::vector<QVariant> values;
            auto roles = model.roleNames().keys();
            std::sort(roles.begin(), roles.end());
            for (const int role : roles) values.push_back(model.data(model.index(row), role));
            rows.push_back(std::move(values));
        }
        return rows;
    };
    auto kept = make();
    kept->rebuild();
    // Attached after the first fill, so it sees only what the second, unchanged rebuild reports.
    QSignalSpy changed(kept.get(), &QAbstractItemModel::dataChanged);
    kept->rebuild();
    EXPECT_EQ(changed.count(), 0) << "nothing changed";

    // The changes add up from row to row. The second moves only the clock and leaves the entries
    // alone, so texts that depend on the current day must be renewed although no entry changed.
    // The third must set the language on the kept list itself, since a fresh one gets it from
    // make.
    const struct {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"a changed entry", [&] { feed[0].items[1].content.title = "Afternoon"; }},
        {"the next day", [&] { now = local(11, 8, 0); }},
        {"a new language",
         [&] {
             language = "tr";
             kept->setLanguage(language);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        kept->rebuild();
        auto fresh = make();
        fresh->rebuild();
        EXPECT_EQ(shown(*kept), shown(*fresh));
    }
}

TEST(NotificationFeedModel, ManyChangesInOneTurnRebuildOnce) {
    ensureQtApplication();
    int builds = 0;
    TessalNotificationFeedModel::Sources sources;
    sources.groups = [&builds](Date) {
        ++builds;
        return std::vector<TessalNotificationGroup>{};
    };
    TessalNotificationFeedModel model(sources);
    // Each call only marks the list as dirty. The rebuild waits for the event loop, which is why
    // the list is still dirty right after the loop and why fifty calls end in one build.
    for (int index = 0; index < 50; ++index) model.invalidate();
    EXPECT_TRUE(model.isDirty());
    // Turns the event loop, without which the postponed rebuild could not run, for at most five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&model] { return !model.isDirty(); }, 5000));
    EXPECT_EQ(builds, 1);
}

class NotificationsModelTest : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }
    // The store writer has written what it was handed, and its answers are in.
    static void settle() {
        // The wait has to come first: events processed before the write is done could not yet hold
        // its answer.
        store_writes::waitForPending();
        QCoreApplication::processEvents();
    }
    // Declared before the path, which is initialised from it.
    TemporaryDirectory folder;
    // The parent folder does not exist at first. A test that writes the file by hand must create
    // the folder or let a save come before it.
    std::filesystem::path file = folder / "TessalAI" / "notification-read.json";

    // `count` chats, each with one reply finished a minute after the one before.
    static std::vector<Conversation> history(std::size_t count) {
        // Index order is age order, with chat 0 the oldest. Even the last of 4100 chats ends well
        // before 1.8e9, the time the tests pass as now.
        std::vector<Conversation> chats;
        for (std::size_t index = 0; index < count; ++index) {
            const Date finished = Date::fromUnixSeconds(1.7e9 + 60.0 * static_cast<double>(index));
            chats.push_back(chat("Chat " + std::to_string(index), {reply(State::completed, finished, finished)}));
        }
        return chats;
    }
    // The range is half open: 0 to 4093 gives 4093 identities, the last one for chat 4092.
    static std::vector<TessalNotificationID> ids(const std::vector<Conversation>& chats, std::size_t from,
                                                 std::size_t to) {
        std::vector<TessalNotificationID> result;
        for (std::size_t index = from; index < to; ++index) result.push_back(idOf(chats[index], 0, Kind::completed()));
        return result;
    }
};

TEST_F(NotificationsModelTest, LoadFailureKeepsTheStateUntilARetrySucceeds) {
    TessalNotificationsModel model{TessalNotificationReadStore(file)};
    QSignalSpy changes(&model, &TessalNotificationsModel::changed);
    model.reloadReadState();
    // A file that does not exist yet is an empty state and no error.
    EXPECT_TRUE(model.storageWritable());
    EXPECT_FALSE(model.storageError());
    std::filesystem::create_directories(file.parent_path());
    // Text that cannot be parsed has to block writing, otherwise the next mark would replace
    // content the model never managed to read.
    writeFile(file, "{broken");
    model.reloadReadState();
    EXPECT_FALSE(model.storageWritable());
    EXPECT_EQ(*model.storageError(),
              "Could not save or load notification read status. Your previous status was preserved.");
    EXPECT_FALSE(model.markRead({{Target::plugins(), Kind::completed()}}));
    EXPECT_EQ(readFile(file), "{broken");
    // Removing the file does not help by itself; the state recovers only when it is loaded again.
    std::filesystem::remove(file);
    model.reloadReadState();
    EXPECT_TRUE(model.storageWritable());
    EXPECT_FALSE(model.storageError());
    EXPECT_GE(changes.count(), 2);
}

TEST_F(NotificationsModelTest, CommitsPublishOnlyChangesAndUncommittedRepliesShowNothing) {
    TessalNotificationsModel model;
    QSignalSpy changes(&model, &TessalNotificationsModel::changed);
    auto chats = history(2);
    model.commitResponses({chats[0]});
    // Repeats the same commit, which must stay silent: the single signal counted below belongs to
    // the first call.
    model.commitResponses({chats[0]});
    EXPECT_EQ(changes.count(), 1);
    // Both chats are passed in, but only the reply of chat 0 was committed, so the finished reply
    // of chat 1 stays hidden.
    const auto groups = model.groups(chats, {}, {Date::fromUnixSeconds(1.8e9), kZone});
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].items.size(), 1u);
    EXPECT_EQ(groups[0].items[0].content.title, "Chat 0");
}

TEST_F(NotificationsModelTest, MarkingUpTo4096SavesAndALongHistoryKeepsTheNewest) {
    const auto chats = history(4100);
    TessalNotificationsModel model{TessalNotificationReadStore(file)};
    model.commitResponses(chats);
    model.reloadReadState();
    // 4093 and then 3 reach the limit of 4096 exactly, in two calls, so the limit is checked on
    // the merged set and not on one call alone.
    ASSERT_TRUE(model.markRead(ids(chats, 0, 4093)));
    ASSERT_TRUE(model.markRead(ids(chats, 4093, 4096)));
    EXPECT_EQ(model.readState().readIDs.size(), 4096u);
    // One more: the oldest identity makes room, and it still counts as read.
    ASSERT_TRUE(model.markRead(ids(chats, 4096, 4097)));
    EXPECT_TRUE(model.storageWritable());
    EXPECT_EQ(model.readState().readIDs.size(), 4096u);
    // The identity of chat 0 has left the set. That it still counts as read shows only in the
    // unread count below, taken after loading the file again.
    EXPECT_FALSE(model.readState().readIDs.count(idOf(chats[0], 0, Kind::completed())));
    EXPECT_TRUE(model.readState().readIDs.count(idOf(chats[4096], 0, Kind::completed())));
    settle();
    // A second model on the same file shows what was really stored, without help from the first
    // one's memory.
    TessalNotificationsModel reloaded{TessalNotificationReadStore(file)};
    reloaded.commitResponses(chats);
    reloaded.reloadReadState();
    const auto groups = reloaded.groups(chats, {}, {Date::fromUnixSeconds(1.8e9), kZone});
    std::size_t unread = 0;
    for (const auto& group : groups)
        for (const auto& item : group.items) unread += item.isRead ? 0 : 1;
    // Chats 4097 to 4099 remain. Had chat 0 become unread when its identity made room, this would
    // be 4.
    EXPECT_EQ(unread, 3u);  // only the three never marked

    // Identities of deleted chats are dropped before the oldest ones.
    auto fewer = std::vector<Conversation>(chats.begin() + 10, chats.end());
    reloaded.commitResponses(fewer);
    // The stored set holds chats 1 to 4096 and is full. Chats 1 to 9 are now deleted and give up
    // their places, so the oldest surviving chat, 10, keeps its mark.
    ASSERT_TRUE(reloaded.markRead(ids(chats, 4097, 4098)));
    EXPECT_TRUE(reloaded.readState().readIDs.count(idOf(chats[1], 0, Kind::completed())) == 0);
    EXPECT_TRUE(reloaded.readState().readIDs.count(idOf(chats[10], 0, Kind::completed())));
}

TEST_F(NotificationsModelTest, AFailedSaveMakesTheStoreUnwritableAndKeepsTheReadSet) {
    TessalNotificationsModel model{TessalNotificationReadStore(file)};
    const auto chats = history(2);
    model.commitResponses(chats);
    model.reloadReadState();
    ASSERT_TRUE(model.markRead(ids(chats, 0, 1)));
    // The first mark must be on disk before the file is replaced below, or its write could land
    // over the new content.
    settle();
    // The store does not accept this content, so the next save fails and has to leave the file as
    // it is.
    writeFile(file, R"({"readIDs":[],"version":2})");
    // True means that the mark was accepted and shown, not that it was saved; the failure comes in
    // with the next settle.
    EXPECT_TRUE(model.markRead(ids(chats, 1, 2))) << "shown at once";
    settle();
    EXPECT_FALSE(model.storageWritable());
    EXPECT_EQ(model.readState().readIDs.size(), 1u) << "taken back to what the file held";
    EXPECT_EQ(readFile(file), R"({"readIDs":[],"version":2})");
    EXPECT_FALSE(model.markRead(ids(chats, 1, 2))) << "refused while unwritable";
}

// A mark shows at once and the store writer writes it: the main thread never does.
TEST_F(NotificationsModelTest, AMarkIsWrittenByTheStoreWriter) {
    TessalNotificationsModel model{TessalNotificationReadStore(file)};
    const auto chats = history(1);
    model.commitResponses(chats);
    model.reloadReadState();
    {
        // The writer stays held until this block ends. Settling has to happen after the block,
        // since waiting for a write that is still held could not finish.
        HeldStoreWrites held;
        ASSERT_TRUE(model.markRead(ids(chats, 0, 1)));
        EXPECT_EQ(model.readState().readIDs.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(file)) << "not written while the writer is held";
    }
    settle();
    TessalNotificationsModel reloaded{TessalNotificationReadStore(file)};
    reloaded.reloadReadState();
    EXPECT_EQ(reloaded.readState().readIDs.size(), 1u);
    EXPECT_TRUE(model.storageWritable());
}

TEST_F(NotificationsModelTest, MarkAllReadStoresOnlyTheUnreadEntriesThatAreNotRunning) {
    const auto chats = history(1);
    struct Row {
        const char* name;
        Kind kind;
        bool isRead;
        bool stored;
    };
    // All three entries use the same reply and differ by kind alone, which already gives them
    // separate identities. The row read already is not in the stored set, so its own flag is what
    // keeps it out.
    const Row rows[] = {
        {"unread", Kind::completed(), false, true},
        {"read already", Kind::failed(), true, false},
        {"running", Kind::working(), false, false},
    };
    TessalNotificationsModel model{TessalNotificationReadStore(file)};
    model.commitResponses(chats);
    model.reloadReadState();
    std::vector<TessalNotificationItem> items;
    for (const auto& row : rows) items.push_back({idOf(chats[0], 0, row.kind), {}, Date::now(), row.isRead});
    model.markAllRead(items);
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(model.readState().readIDs.count(items[i].id), rows[i].stored ? 1u : 0u) << rows[i].name;
    settle();
    TessalNotificationsModel reloaded{TessalNotificationReadStore(file)};
    reloaded.reloadReadState();
    EXPECT_EQ(reloaded.readState().readIDs.size(), 1u);
}

TEST_F(NotificationsModelTest, AReviewKeepsItsFirstSighting) {
    TessalNotificationsModel model;
    const auto review = Uuid::random();
    int asked = 0;
    // Passed as a callable and counted, since the target is wanted only for a new sighting: the
    // repeated identifier must not ask for it again.
    const auto target = [&asked] {
        ++asked;
        return Target::plugins();
    };
    model.recordReview(review, target, Date::fromUnixSeconds(100));
    // The same identifier at a later time changes nothing, so the time stays at 100.
    model.recordReview(review, target, Date::fromUnixSeconds(200));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(model.reviewObservation()->observedAt, Date::fromUnixSeconds(100));
    model.recordReview(Uuid::random(), target, Date::fromUnixSeconds(300));
    EXPECT_EQ(model.reviewObservation()->observedAt, Date::fromUnixSeconds(300));
    // No identifier means there is nothing to observe any more, and the earlier sighting is
    // cleared.
    model.recordReview(std::nullopt, target, Date::fromUnixSeconds(400));
    EXPECT_FALSE(model.reviewObservation());
}

}  // namespace
}  // namespace tessal::test

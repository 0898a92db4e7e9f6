/*
 * Checks how a reply's activity log, its text and its streaming flag combine into what the
 * transcript shows: elapsed time, phase line, status, details link and blocks. Each test feeds a
 * TessalResponseActivityState through its setters, in varying order, and reads the derived values
 * back. The block tests then replace the log step by step and watch the row model's signals, since
 * only rows that really changed may be touched. Others check that activity changes within one turn
 * are merged in the messages model, and that the shared clock is used only by live replies.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TessalApp/Activity/ActivityTestSupport.h"
#include "TessalApp/Activity/TessalResponseActivityState.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

namespace tessal::test {
namespace {

using State = ResponseActivity::State;

// The rows of the reply table, with the timeline folded.
TEST(ResponseActivityState, WhatEachReplyShows) {
    ActivityLanguage language("en");
    // The letter sets the kind of entry: 't' a tool use, 's' a status, 'e' an explanation.
    const auto tool = activityEntry('t', "Read a.txt", std::nullopt, TessalActivityCategory::read);
    const auto status = activityEntry('s', "Stopped by you", "Because");
    const auto question = activityEntry('t', "Asked", std::nullopt, TessalActivityCategory::question);
    struct Row {
        const char* name;
        ResponseActivity activity;
        bool streaming;
        const char* elapsed;
        int blocks;
        // Compared only when the state is live, so settled rows leave it empty.
        const char* phase;
        bool status;
        bool failed;
        // Expected only for a settled reply that is no longer streaming and has a tool entry. A
        // log with nothing but a status gets no link, nor does a stopped one whose reply still
        // streams.
        bool link;
    };
    // Live rows measure up to the fixed time, settled ones up to their own end, which gives 100
    // seconds, or 1m 40s, whatever the time is now. A working log that is not streaming is
    // neither, and reads 0s instead of counting on. Folded, only the live question yields a block.
    const std::vector<Row> rows = {
        {"live, empty", activityLog(State::working, {}), true, "Working for 30s", 0, "Thinking", false, false, false},
        {"live, question", activityLog(State::working, {question}), true, "Working for 30s", 1,
         "Waiting for your answer", false, false, false},
        {"completed", activityLog(State::completed, {tool}), false, "Worked for 1m 40s", 0, "", false, false, true},
        {"completed, no tools", activityLog(State::completed, {}), false, "Worked for 1m 40s", 0, "", false, false,
         false},
        {"stopped", activityLog(State::stopped, {tool, status}), false, "Worked for 1m 40s", 0, "", true, false, true},
        {"failed", activityLog(State::failed, {status}), false, "Worked for 1m 40s", 0, "", true, true, false},
        {"settled, still streaming", activityLog(State::stopped, {tool, status}), true, "Worked for 1m 40s", 0, "",
         true, false, false},
        {"working, not streaming", activityLog(State::working, {tool}), false, "Worked for 0s", 0, "", false, false,
         false},
    };
    for (const auto& row : rows) {
        TessalResponseActivityState state;
        // Fixes the current time, so the live rows read the same on each run: 30 seconds means
        // that the logs start at 100.
        state.setNowForTesting(Date::fromUnixSeconds(130));
        state.setStreaming(row.streaming);
        state.setActivity(row.activity);
        EXPECT_EQ(state.elapsedText().toStdString(), row.elapsed) << row.name;
        EXPECT_EQ(state.blocks().size(), row.blocks) << row.name;
        if (state.isLive()) EXPECT_EQ(state.phaseText().toStdString(), row.phase) << row.name;
        EXPECT_EQ(state.showsStatus(), row.status) << row.name;
        // The two flags are joined so that the column means a failure the reader can see, whatever
        // statusFailed says while no status is shown.
        EXPECT_EQ(state.statusFailed() && state.showsStatus(), row.failed) << row.name;
        EXPECT_EQ(state.showsDetailsLink(), row.link) << row.name;
    }
}

// A live reply with no thinking of its own reads "Writing the response" from its first
// text on; the line follows the text's arrival, not the next activity event.
TEST(ResponseActivityState, TheLiveLineSaysTheReplyIsBeingWrittenOnceItsTextArrives) {
    TessalResponseActivityState state;
    state.setStreaming(true);
    state.setActivity(activityLog(State::working, {}));
    EXPECT_EQ(state.phaseText().toStdString(), "Thinking");
    // Attached after the setup, so it counts only what the text causes: one change when the text
    // goes from empty to "Hel", none when it grows.
    QSignalSpy changed(&state, &TessalResponseActivityState::changed);
    state.setResponse(QStringLiteral("Hel"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state.phaseText().toStdString(), "Writing the response");
    state.setResponse(QStringLiteral("Hello"));
    EXPECT_EQ(changed.count(), 1) << "more text changes nothing the line shows";

    // The transcript gives a streaming reply's head only whether its text began.
    TessalResponseActivityState streamed;
    streamed.setStreaming(true);
    streamed.setActivity(activityLog(State::working, {}));
    // No text is passed to this state at all; the flag alone must move the line on from
    // "Thinking".
    streamed.setWriting(true);
    EXPECT_EQ(streamed.phaseText().toStdString(), "Writing the response");
}

TEST(ResponseActivityState, AStatusThatIsTheAnswerIsShownOnceWhicheverArrivesFirst) {
    const auto stop = activityEntry('s', "Stopped. Review any completed edits before running again.");
    const QString answer = QStringLiteral("Stopped. Review any completed edits before running again.");
    TessalResponseActivityState activityFirst;
    // With no answer yet there is nothing for the status to repeat, so it shows.
    activityFirst.setActivity(activityLog(State::stopped, {stop}));
    EXPECT_TRUE(activityFirst.showsStatus());
    activityFirst.setResponse(answer);
    EXPECT_FALSE(activityFirst.showsStatus());
    // The comparison is made anew for each text, so a status hidden for an equal answer comes back
    // when the answer differs.
    activityFirst.setResponse(QStringLiteral("Partial answer"));
    EXPECT_TRUE(activityFirst.showsStatus());

    TessalResponseActivityState answerFirst;
    answerFirst.setResponse(answer);
    // The same rule with the setters in the opposite order, and for a failed reply instead of a
    // stopped one.
    answerFirst.setActivity(activityLog(State::failed, {stop}));
    EXPECT_FALSE(answerFirst.showsStatus());
}

TEST(ResponseActivityState, OnlyTheGroupWithTheNewestEntryIsCurrent) {
    const auto a = activityEntry('t', "A");
    const auto e = activityEntry('e', "E");
    const auto b = activityEntry('t', "B");
    TessalResponseActivityState state;
    state.setStreaming(true);
    // Tool uses that follow each other share a block, and an explanation ends the group. Here that
    // gives three blocks: the group of A, the explanation E and the group of B, which holds the
    // newest entry.
    state.setActivity(activityLog(State::working, {a, e, b}));
    ASSERT_EQ(state.blocks().size(), 3);
    EXPECT_FALSE(state.blocks()[0].toMap()["isCurrent"].toBool());
    EXPECT_TRUE(state.blocks()[2].toMap()["isCurrent"].toBool());
    // The newest entry is now an explanation, so the last group stops being current although its
    // own entries did not change.
    state.setActivity(activityLog(State::working, {a, e, b, activityEntry('e', "Then")}));
    EXPECT_FALSE(state.blocks()[2].toMap()["isCurrent"].toBool());
}

// An event touches only the rows of the blocks it changes, so their views stay: the
// growing group changes, a new block is inserted, a block that left the log is removed.
TEST(ResponseActivityState, BlockRowsKeepTheirPlaceFromOneEventToTheNext) {
    const auto a = activityEntry('t', "A");
    const auto e = activityEntry('e', "E");
    const auto b = activityEntry('t', "B");
    const auto c = activityEntry('t', "C", std::nullopt, TessalActivityCategory::command);
    TessalResponseActivityState state;
    state.setStreaming(true);
    state.setActivity(activityLog(State::working, {a, e, b}));
    // The pointer is taken once and used to the end, together with the spies on it: the model
    // object has to outlive each new log.
    auto* rows = state.blockRows();
    ASSERT_EQ(rows->count(), 3);
    QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);

    // C directly follows B, another tool use, so it joins that group: row 2 changes and no row is
    // added.
    state.setActivity(activityLog(State::working, {a, e, b, c}));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 2);
    // The summary names both sorts of use in the group: B has no category and counts as a tool, C
    // is a command.
    EXPECT_EQ(rows->data(rows->index(2), TessalActivityBlocksModel::BlockRole).toMap()["summary"].toString(),
              "Used tools, ran commands");

    changes.clear();
    const auto then = activityEntry('e', "Then");
    state.setActivity(activityLog(State::working, {a, e, b, c, then}));
    // This spy was not cleared after the previous step, so a single insertion also proves that C
    // did not add a row.
    ASSERT_EQ(inserts.size(), 1);
    // The signal's arguments are the parent, the first row and the last row, so index 1 is the
    // first row.
    EXPECT_EQ(inserts[0][1].toInt(), 3);
    ASSERT_EQ(changes.size(), 1);  // the group is no longer the current one
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 2);

    // The oldest entries leave a capped log: the first group goes, nothing else moves.
    changes.clear();
    inserts.clear();
    // Dropping A leaves the explanation, the group of B and C, and the closing explanation. They
    // move up through the removal alone, without a change signal.
    state.setActivity(activityLog(State::working, {e, b, c, then}));
    ASSERT_EQ(removals.size(), 1);
    EXPECT_EQ(removals[0][1].toInt(), 0);
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(rows->count(), 3);

    // The first group loses its first entry only: its row stays, named by the next one.
    changes.clear();
    removals.clear();
    state.setActivity(activityLog(State::working, {c, then}));
    ASSERT_EQ(removals.size(), 1);  // the explanation and the group's first entry left
    EXPECT_EQ(removals[0][1].toInt(), 0);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(changes.size(), 1);
    // The group was row 2, then row 1, and is row 0 once the explanation before it has gone. The
    // index in the signal is therefore counted after the removal.
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    ASSERT_EQ(rows->count(), 2);
    const auto group = rows->data(rows->index(0), TessalActivityBlocksModel::BlockRole).toMap();
    // A group takes its id from its first entry, so losing B renames it to C. Matching rows by id
    // alone would remove this row and insert a new one, and its view would be lost.
    EXPECT_EQ(group["id"].toString(), QString::fromStdString(c.id.text()));
    EXPECT_EQ(group["entries"].toList().size(), 1);
}

// A full log of agent rounds (three tool uses, then an explanation) that takes one more
// round: only the rows at its two ends change, and every other row keeps the very map it
// had, so neither its view nor its block is built again.
TEST(ResponseActivityState, ANewRoundAtTheEndOfAFullLogTouchesOnlyTheRowsAtItsEnds) {
    ActivityLanguage language("en");
    // One round gives four entries but two blocks, a group of three tool uses and one explanation.
    const auto round = [](int number) {
        const std::string name = std::to_string(number);
        return std::vector{activityEntry('t', "Wrote notes" + name, std::nullopt, TessalActivityCategory::edit),
                           activityEntry('t', "Read notes" + name, std::nullopt, TessalActivityCategory::read),
                           activityEntry('t', "Ran seq " + name, "seq 1 2000", TessalActivityCategory::command),
                           activityEntry('e', "Round " + name, "Round " + name + " wrote, read and counted.")};
    };
    std::vector<ResponseActivity::Entry> entries;
    for (int number = 0; number < 30; ++number)
        for (auto& entry : round(number)) entries.push_back(std::move(entry));
    // 30 rounds of four entries make 120, and two blocks each make 60 rows. If the maximum
    // changes, the row numbers below no longer fit, so the test stops here.
    ASSERT_EQ(entries.size(), ResponseActivity::maximumEntries);
    TessalResponseActivityState state;
    state.setStreaming(true);
    state.setActivity(activityLog(State::working, entries));
    auto* rows = state.blockRows();
    ASSERT_EQ(rows->count(), 60);
    // Reads the map through the model, as a view would. The sharing checks use the digest's blocks
    // instead, and row 0 is compared both ways at the end.
    const auto rowMap = [rows](int row) {
        return rows->data(rows->index(row), TessalActivityBlocksModel::BlockRole).toMap();
    };
    // The digest's own blocks, which the rows are made of.
    const auto blockMap = [&state](int row) { return state.blocks()[row].toMap(); };
    std::vector<QVariantMap> before;
    // Copies of a QVariantMap share their data until one is written to. Keeping these copies also
    // keeps that data alive, so a map built later cannot pass for the old one, even with equal
    // contents.
    for (int row = 0; row < rows->count(); ++row) before.push_back(blockMap(row));
    QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moves(rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);

    // The next round's first tool use: the oldest entry leaves, a group begins.
    const auto next = round(30);
    // The test does the capping itself: one entry leaves for each that arrives, so the log stays
    // at 120. Row 0 goes from three tool uses to two.
    entries.erase(entries.begin());
    entries.push_back(next[0]);
    state.setActivity(activityLog(State::working, entries));
    ASSERT_EQ(changes.size(), 1);  // the oldest group, named by its next entry
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    // The first and last changed rows are both 0, so the signal covers one row and not a range.
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 0);
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 60);
    EXPECT_EQ(inserts[0][2].toInt(), 60);
    EXPECT_EQ(removals.size(), 0);
    EXPECT_EQ(moves.size(), 0);
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(rows->count(), 61);
    EXPECT_TRUE(rowMap(60)["isCurrent"].toBool());
    // Rows 1 to 59 must hold the same shared data as before, not just equal values. Row 0 is left
    // out because its group was rebuilt, row 60 because it is new.
    for (int row = 1; row < 60; ++row)
        EXPECT_TRUE(blockMap(row).isSharedWith(before[static_cast<std::size_t>(row)])) << row;

    // The round's explanation: the growing group stops being current, one row is added.
    changes.clear();
    inserts.clear();
    // Taken again here because the first step already rebuilt row 0; comparing with the older copy
    // would not show that this step rebuilds it too.
    const QVariantMap first = blockMap(0);
    entries.erase(entries.begin());
    // The explanation follows the round's first tool use directly, leaving out the two between, so
    // the group in row 60 has one entry. Row 0 loses another and keeps only its command.
    entries.push_back(next[3]);
    state.setActivity(activityLog(State::working, entries));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changes[1][0].toModelIndex().row(), 60);
    EXPECT_FALSE(rowMap(60)["isCurrent"].toBool());
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 61);
    EXPECT_EQ(removals.size(), 0);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_FALSE(blockMap(0).isSharedWith(first));
    EXPECT_EQ(rowMap(0), blockMap(0));
    // Still compared with the copies made before the first step, so these rows were kept through
    // both updates.
    for (int row = 1; row < 60; ++row)
        EXPECT_TRUE(blockMap(row).isSharedWith(before[static_cast<std::size_t>(row)])) << row;
}

// The events of one turn reach the transcript as one change of the reply's activity
// roles, after the turn: its digest is rebuilt once, and its text is not read again.
TEST(ResponseActivityState, ATurnsEventsChangeTheReplysActivityOnce) {
    std::vector<ChatMessage> messages = {
        ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "Text", activityLog(State::working, {}))};
    std::vector<std::function<void()>> posted;
    // The third function only stores the work it is given, which lets the test decide when the
    // turn ends. The first returns the address of the local vector, which is declared earlier and
    // so outlives the model.
    TessalConversationMessagesModel rows(
        {[&messages] { return &messages; }, [](const ChatMessage&) { return true; },
         [&posted](std::function<void()> work) { posted.push_back(std::move(work)); }});
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    rows.activityChanged(messages[0].id);
    rows.activityChanged(messages[0].id);
    EXPECT_EQ(changes.size(), 0);
    // The second report for the same message finds work already waiting and posts no more. Without
    // this each event would cause its own change.
    ASSERT_EQ(posted.size(), 1);
    posted[0]();
    ASSERT_EQ(changes.size(), 1);
    // The third argument of dataChanged lists the roles to read again. Leaving out the content
    // role is what spares the view from reading the text.
    const auto roles = changes[0][2].value<QList<int>>();
    EXPECT_TRUE(roles.contains(TessalConversationMessagesModel::ActivityRole));
    EXPECT_TRUE(roles.contains(TessalConversationMessagesModel::LatestActivityTitleRole));
    EXPECT_FALSE(roles.contains(TessalConversationMessagesModel::ContentRole));

    // Text in the same turn: one change with both.
    rows.contentChanged(messages[0].id);
    rows.activityChanged(messages[0].id);
    // Running the first work ended that turn, so the next report posts again. The text and the
    // activity share this one post.
    ASSERT_EQ(posted.size(), 2);
    posted[1]();
    ASSERT_EQ(changes.size(), 2);
    const auto both = changes[1][2].value<QList<int>>();
    EXPECT_TRUE(both.contains(TessalConversationMessagesModel::ActivityRole));
    EXPECT_TRUE(both.contains(TessalConversationMessagesModel::ContentRole));
}

TEST(ResponseActivityState, SettledRepliesRunNoTimerAndTextRebuildsNothing) {
    auto& clock = TessalActivityClock::shared();
    // The clock is shared by the whole process and may already have listeners, so the checks count
    // from this number and not from zero.
    const int before = clock.listeners();
    {
        TessalResponseActivityState settled;
        settled.setActivity(activityLog(State::completed, {activityEntry('t', "A")}));
        EXPECT_EQ(clock.listeners(), before);

        TessalResponseActivityState live;
        live.setStreaming(true);
        live.setActivity(activityLog(State::working, {}));
        // A live reply registers with the clock to keep its elapsed time moving; the settled one
        // above added no listener.
        EXPECT_EQ(clock.listeners(), before + 1);
        EXPECT_TRUE(clock.isRunning());
        // Tokens change the text only: no digest is rebuilt while the run works.
        const int builds = live.rebuildCount();
        // Lengths run from 0 to 49, so the step from no text to some text is included, and even
        // that must not rebuild the digest.
        for (int token = 0; token < 50; ++token) live.setResponse(QString(token, 'x'));
        EXPECT_EQ(live.rebuildCount(), builds);
        // The end of streaming is enough to leave the clock, although the log itself is still in
        // the working state.
        live.setStreaming(false);
        EXPECT_EQ(clock.listeners(), before);
    }
    // Another listener from outside this test would rightly keep the clock running, so the stop is
    // checked only if there was none.
    if (before == 0) EXPECT_FALSE(clock.isRunning());
}

TEST(ResponseActivityState, SubagentCardAndTimeline) {
    ActivityLanguage language("en");
    TessalSubagentActivity working(TessalSubagentIdentity(Uuid::random(), "Scout", "p", "m"),
                                   Date::fromUnixSeconds(100));
    TessalSubagentActivity failed(TessalSubagentIdentity(Uuid::random(), "Diver", "p", "m"),
                                  Date::fromUnixSeconds(100));
    // Has to come before the log is built, because the vector there takes copies of both
    // subagents.
    failed.activity.finish(State::failed, Date::fromUnixSeconds(120));
    const auto activity = activityLog(State::completed, {activityEntry('t', "A")}, std::vector{working, failed});
    TessalResponseActivityState state;
    state.setActivity(activity);
    // A folded timeline lists no subagents, although the log holds two.
    EXPECT_TRUE(state.subagents().isEmpty());
    state.setTimelineExpanded(true);
    ASSERT_EQ(state.subagents().size(), 2);
    // The working subagent keeps its own line even though the reply has completed; the failed one
    // shows its state instead.
    EXPECT_EQ(state.subagents()[0].toMap()["text"].toString().toStdString(), "Scout started working");
    EXPECT_EQ(state.subagents()[1].toMap()["text"].toString().toStdString(), "Failed");
    EXPECT_TRUE(state.subagents()[1].toMap()["failed"].toBool());
    // The reply has one entry of its own, and the subagents do not add to its trail.
    EXPECT_EQ(state.trail()->count(), 1);
}

}  // namespace
}  // namespace tessal::test

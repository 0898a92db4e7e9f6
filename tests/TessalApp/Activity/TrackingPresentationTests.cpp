/*
 * Checks the pure text and symbol rules behind a reply's activity line, and how two selections
 * compare. Logs are built from a fixed start time with entries one second apart, then wrapped in a
 * TessalTrackingPresentation, so each expected phase or elapsed title follows from the log, the
 * flags and the time passed in. Durations, status names and symbols are static functions tested
 * directly, mostly as tables of input and expected text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TessalApp/Activity/TessalTrackingPresentation.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

using EntryKind = ResponseActivity::Entry::Kind;
using ActivityState = ResponseActivity::State;

// A fixed time instead of the current one, so every duration below is exact on each run.
const Date start = Date::fromReferenceSeconds(1'000);

// Entries are recorded 1, 2, 3 and so on seconds after the start, and a finish comes one second
// after the last. Two entries thus lie at 1s and 2s, with the end at 3s. Without a final state the
// log keeps working.
ResponseActivity activity(std::vector<TessalActivityContent> entries,
                          std::optional<ActivityState> finished = std::nullopt) {
    ResponseActivity log(start);
    double at = 1;
    for (const auto& content : entries) log.record(content, start.addingSeconds(at++));
    if (finished) log.finish(*finished, start.addingSeconds(at));
    return log;
}

TEST(TrackingPresentation, Durations) {
    // Fractions are cut off, not rounded, a zero seconds part is left out, and minutes are not
    // turned into hours. Long times stop at 5999m 59s, one second short of 100 hours. Negative and
    // non-finite values give 0s, so infinity does not reach that upper limit.
    const std::pair<double, std::string> rows[] = {
        {59.9, "59s"},        {60, "1m"},
        {61, "1m 1s"},        {3'600, "60m"},
        {-5, "0s"},           {1e9, "5999m 59s"},
        {90, "1m 30s"},       {std::numeric_limits<double>::infinity(), "0s"},
        {std::nan(""), "0s"}, {-std::numeric_limits<double>::infinity(), "0s"},
    };
    for (const auto& [seconds, text] : rows) EXPECT_EQ(TessalTrackingPresentation::duration(seconds), text) << seconds;
}

TEST(TrackingPresentation, Phases) {
    const TessalActivityContent question{EntryKind::tool, "Asking you", std::nullopt, TessalActivityCategory::question};
    const TessalActivityContent tool{EntryKind::tool, "Reading notes.md", std::nullopt, TessalActivityCategory::read};
    const TessalActivityContent status{EntryKind::status, "Preparing", std::nullopt, std::nullopt};
    struct Row {
        ResponseActivity log;
        std::string phase;
        std::string inlinePhase;
    };
    // The full phase names the final state or the running tool, while the inline one says only
    // whether a question waits. A question counts only in a working log: once stopped, it no
    // longer waits. A status title such as "Preparing" appears in neither.
    const Row rows[] = {
        {activity({}), "Thinking", "Thinking"},
        {activity({}, ActivityState::completed), "Completed", "Thinking"},
        {activity({question}), "Waiting for your answer", "Waiting for your answer"},
        {activity({question}, ActivityState::stopped), "Stopped", "Thinking"},
        {activity({tool}), "Reading notes.md", "Thinking"},
        {activity({status}), "Thinking", "Thinking"},
        {activity({tool}, ActivityState::failed), "Failed", "Thinking"},
    };
    for (const auto& row : rows) {
        // The second value is true for finished logs too, so the differences between rows come
        // from the log itself.
        const TessalTrackingPresentation presentation{row.log, true};
        EXPECT_EQ(presentation.phase(), row.phase);
        EXPECT_EQ(presentation.inlinePhase(), row.inlinePhase);
    }
    // Once the reply's text streams, the line says it is being written, until a tool runs
    // or a question waits.
    const TessalActivityContent writing{EntryKind::status, "Writing the response", std::nullopt, std::nullopt};
    // The newest entry decides: a tool recorded after the writing status brings back "Thinking",
    // and a question asks for its answer. With no entries the third value, set in the loop below,
    // is enough. A completed log ignores it.
    const std::pair<ResponseActivity, std::string> written[] = {
        {activity({}), "Writing the response"},
        {activity({writing}), "Writing the response"},
        {activity({writing, tool}), "Thinking"},
        {activity({writing, question}), "Waiting for your answer"},
        {activity({writing}, ActivityState::completed), "Thinking"},
    };
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    for (const auto& [log, phase] : written)
        EXPECT_EQ((TessalTrackingPresentation{log, true, true}.inlinePhase()), phase) << phase;
    EXPECT_EQ(TessalTrackingPresentation::status(ActivityState::working), "Working");
}

TEST(TrackingPresentation, ElapsedTitles) {
    const ResponseActivity empty(start);
    // A live log is measured up to the time passed in, here 90 seconds after the start.
    EXPECT_EQ((TessalTrackingPresentation{empty, true}.elapsedTitle(start.addingSeconds(90))), "Working for 1m 30s");
    const auto recorded = activity(
        {{EntryKind::status, "A", std::nullopt, std::nullopt}, {EntryKind::status, "B", std::nullopt, std::nullopt}});
    // A log that is not live and has no end is measured to its newest entry, recorded at 2s, and
    // the 90 seconds passed in are ignored.
    EXPECT_EQ((TessalTrackingPresentation{recorded, false}.elapsedTitle(start.addingSeconds(90))), "Worked for 2s");
    // The stored end lies 30 seconds before the start, as when a clock is set back; the negative
    // length is shown as 0s.
    const auto backwards =
        ResponseActivity::stored(start, start.addingSeconds(-30), ActivityState::completed, {}, std::nullopt);
    EXPECT_EQ((TessalTrackingPresentation{backwards, false}.elapsedTitle(start)), "Worked for 0s");
}

TEST(TrackingPresentation, Symbols) {
    // Only the kind and the category vary, since the symbol depends on nothing else in these rows.
    const auto entry = [](EntryKind kind, std::optional<TessalActivityCategory> category) {
        return ResponseActivity::Entry(Uuid::random(), start, TessalActivityContent{kind, "x", std::nullopt, category});
    };
    // The agents category decides whatever the kind: a status and an explanation both give
    // "person.2". Other explanations give the bubble, tools go by category, and whatever has no
    // symbol of its own ends at the wrench.
    const std::pair<ResponseActivity::Entry, std::string> rows[] = {
        {entry(EntryKind::tool, TessalActivityCategory::files), "folder"},
        {entry(EntryKind::tool, TessalActivityCategory::read), "doc.on.doc"},
        {entry(EntryKind::tool, TessalActivityCategory::search), "magnifyingglass"},
        {entry(EntryKind::tool, TessalActivityCategory::edit), "pencil"},
        {entry(EntryKind::tool, TessalActivityCategory::command), "terminal"},
        {entry(EntryKind::tool, TessalActivityCategory::integration), "puzzlepiece.extension"},
        {entry(EntryKind::tool, TessalActivityCategory::question), "bubble.left"},
        {entry(EntryKind::status, TessalActivityCategory::agents), "person.2"},
        {entry(EntryKind::explanation, TessalActivityCategory::agents), "person.2"},
        {entry(EntryKind::explanation, std::nullopt), "bubble.left"},
        {entry(EntryKind::explanation, TessalActivityCategory::general), "bubble.left"},
        {entry(EntryKind::status, std::nullopt), "wrench"},
        {entry(EntryKind::tool, TessalActivityCategory::general), "wrench"},
    };
    for (const auto& [row, symbol] : rows) EXPECT_EQ(TessalTrackingPresentation::symbol(row), symbol);
}

TEST(TrackingSelection, EqualityCountsTheRevealButTargetsDoNot) {
    const Uuid conversation = Uuid::random(), message = Uuid::random(), entry = Uuid::random();
    const TessalTrackingSelection first{Uuid::random(), conversation, message, std::nullopt, entry};
    TessalTrackingSelection second = first;
    EXPECT_EQ(first, second);
    // A new reveal id on the same target makes the selections unequal, so asking for the same
    // entry again can still be noticed as a change.
    second.revealID = Uuid::random();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.targetsSameAs(second));
    // The subagent is part of the target, and having one differs from having none, even with the
    // same chat, message and entry.
    second.subagentID = Uuid::random();
    EXPECT_FALSE(first.targetsSameAs(second));
}

}  // namespace
}  // namespace tessal::test

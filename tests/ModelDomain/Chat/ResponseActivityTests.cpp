/*
 * Pins down how a response's activity log takes in lines and subagent events, closes, measures
 * time and travels through JSON. The builders below turn small numbers into dates, identities and
 * events, so equal arguments give equal values and an expected result can be rebuilt in place.
 * Lines go straight into the main log, while subagent events are routed by identity to a nested
 * log of the same type, which has to be started before it can take reports or a finish. Finishing
 * the outer log also closes nested logs that are still working, and later changes are then
 * ignored.
 */
#include <gtest/gtest.h>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "ModelDomain/Chat/TessalSubagentEvent.h"
#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

using State = ResponseActivity::State;
using Kind = ResponseActivityEntryKind;

// Seconds map straight to the number stored in JSON, so `at(100)` is written as `"startedAt":100`.
Date at(double seconds) { return Date::fromReferenceSeconds(seconds); }

// The defaults leave detail and category absent and use the tool kind, so two calls with the same
// title give equal content. The tests for dropped repeats depend on that.
TessalActivityContent line(std::string title, std::optional<std::string> detail = std::nullopt,
                           std::optional<TessalActivityCategory> category = std::nullopt, Kind kind = Kind::tool) {
    return TessalActivityContent(kind, std::move(title), std::move(detail), category);
}

// The count is in pieces, not bytes: 6000 times a two-byte letter gives 12,000 bytes, which lets
// the tests tell a limit in characters from one in bytes.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// The number becomes the last byte of the id, so `helper(1)` ends in 01 each time and stands for
// the same subagent. Keep numbers within 0 to 255, since the cast wraps and 257 would share an id
// with 1. The prompt is separate from the id, which allows two unequal identities with one id.
TessalSubagentIdentity helper(int number, std::string prompt = "Look around") {
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = static_cast<std::uint8_t>(number);
    return TessalSubagentIdentity(Uuid(bytes), "Helper " + std::to_string(number), std::move(prompt), "qwen3:8b");
}

TessalSubagentEvent started(int number, double seconds) {
    return TessalSubagentEvent(helper(number), TessalSubagentUpdate::started(), at(seconds));
}

// Any state may be passed, including `working`, which a test below uses to show that such an
// update does not close the subagent.
TessalSubagentEvent finished(int number, State state, std::string summary, double seconds) {
    return TessalSubagentEvent(helper(number),
                               TessalSubagentUpdate::finished(TessalSubagentCompletion(state, std::move(summary))),
                               at(seconds));
}

TessalSubagentEvent reported(int number, DevelopmentEvent event, double seconds) {
    return TessalSubagentEvent(helper(number), TessalSubagentUpdate::activity(std::move(event)), at(seconds));
}

// An absent subagent list is different from an empty one: the accessor has no value and the JSON
// has no `subagents` key. With no entries yet, the latest recorded date falls back to the start
// date.
TEST(ResponseActivityRecord, NewLogIsWorkingWithNothingRecorded) {
    ResponseActivity activity(at(100));
    EXPECT_EQ(activity.state(), State::working);
    EXPECT_TRUE(activity.entries().empty());
    EXPECT_FALSE(activity.finishedAt().has_value());
    EXPECT_FALSE(activity.subagents().has_value());
    EXPECT_EQ(activity.latestRecordedAt(), at(100));
    EXPECT_EQ(json::writeCompact(Json(activity)), R"({"startedAt":100,"state":"working","entries":[]})");
}

TEST(ResponseActivityRecord, TitleAndDetailAreTrimmedAndCutInCharacters) {
    ResponseActivity activity(at(0));
    // The line separator U+2028 counts as white space too, so nothing is left of this title and
    // the line is not recorded at all.
    activity.record(line(" \n\t\u2028 "), at(1));
    EXPECT_TRUE(activity.entries().empty());

    // A blank detail turns into an absent one, not an empty string, while the line itself stays
    // because its title has text.
    activity.record(line("  Reading\n", "   "), at(1));
    ASSERT_EQ(activity.entries().size(), 1u);
    EXPECT_EQ(activity.entries()[0].title(), "Reading");
    EXPECT_FALSE(activity.entries()[0].detail().has_value());

    // 2500 family emoji (several scalars each, one character) keep their first 2000 whole.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // The detail is cut by characters as well: 6000 of the 7000 letters stay, which is 12,000
    // bytes.
    activity.record(line(repeated(family, 2500), repeated("é", 7000)), at(2));
    ASSERT_EQ(activity.entries().size(), 2u);
    EXPECT_EQ(activity.entries()[1].title(), repeated(family, 2000));
    EXPECT_EQ(activity.entries()[1].detail(), repeated("é", 6000));

    // Text of exactly the maximum length, 2000 for the title and 6000 for the detail, passes
    // through uncut.
    activity.record(line(repeated("a", 2000), repeated("b", 6000)), at(3));
    EXPECT_EQ(activity.entries()[2].title().size(), 2000u);
    EXPECT_EQ(activity.entries()[2].detail()->size(), 6000u);
}

// A line is compared with the last entry only, after trimming, so " A " after "A" is dropped but
// A, B, A gives three entries. Category and kind are part of the comparison: the same title with
// another category, or with another kind, is a new line.
TEST(ResponseActivityRecord, RepeatedLinesAreDroppedButNotAlternatingOnes) {
    ResponseActivity activity(at(0));
    activity.record(line("A"), at(1));
    activity.record(line(" A "), at(2));
    EXPECT_EQ(activity.entries().size(), 1u);
    activity.record(line("B"), at(3));
    activity.record(line("A"), at(4));
    EXPECT_EQ(activity.entries().size(), 3u);
    activity.record(line("A", std::nullopt, TessalActivityCategory::read), at(5));
    EXPECT_EQ(activity.entries().size(), 4u);
    activity.record(line("A", std::nullopt, TessalActivityCategory::read, Kind::status), at(6));
    EXPECT_EQ(activity.entries().size(), 5u);
}

// A date earlier than the latest one is raised to it. The line at 50 gets the start date 100, and
// the line at 150 gets 200 from the entry before it, so entries stay in date order even when
// events arrive late.
TEST(ResponseActivityRecord, DatesNeverGoBackwards) {
    ResponseActivity activity(at(100));
    activity.record(line("first"), at(50));
    EXPECT_EQ(activity.entries()[0].date, at(100));
    activity.record(line("second"), at(200));
    activity.record(line("third"), at(150));
    EXPECT_EQ(activity.entries()[2].date, at(200));
}

TEST(ResponseActivityRecord, KeepsTheNewest120) {
    ResponseActivity activity(at(0));
    for (int i = 1; i <= 200; ++i) activity.record(line("line " + std::to_string(i)), at(i));
    ASSERT_EQ(activity.entries().size(), ResponseActivity::maximumEntries);
    EXPECT_EQ(activity.entries().front().title(), "line 81");
    EXPECT_EQ(activity.entries().back().title(), "line 200");

    // The limit is inclusive: 120 entries stay untouched, and the next line pushes out exactly
    // one.
    ResponseActivity boundary(at(0));
    for (int i = 1; i <= 120; ++i) boundary.record(line("line " + std::to_string(i)), at(i));
    EXPECT_EQ(boundary.entries().front().title(), "line 1");
    boundary.record(line("line 121"), at(121));
    EXPECT_EQ(boundary.entries().size(), 120u);
    EXPECT_EQ(boundary.entries().front().title(), "line 2");
}

// Decoding does not trim, drop repeats, sort dates or apply the limit; all 500 equal, padded
// entries come back unchanged. The next `record` cuts the list to 120 in one go, not by a single
// entry.
TEST(ResponseActivityRecord, StoredLogIsTakenAsIsUntilNextRecord) {
    Json stored = Json::parse(R"({"startedAt":0,"state":"working","entries":[]})");
    for (int i = 0; i < 500; ++i) {
        stored["entries"].push_back(
            Json{{"id", Uuid::random().text()}, {"date", 500 - i}, {"kind", "status"}, {"title", "  same  "}});
    }
    ResponseActivity activity = json::decode<ResponseActivity>(stored);
    EXPECT_EQ(activity.entries().size(), 500u);
    EXPECT_EQ(activity.entries()[0].title(), "  same  ");
    activity.record(line("next"), at(1));
    ASSERT_EQ(activity.entries().size(), 120u);
    EXPECT_EQ(activity.entries().back().title(), "next");
    // The last stored date is 500 - 499 = 1, so the new line may keep its date of 1 although the
    // first stored entry carried 500.
    EXPECT_EQ(activity.entries().back().date, at(1));
}

// Passing `working` to `finish` has no effect, and a finish dated before the last entry is raised
// to that entry's date, here from 40 to 50.
TEST(ResponseActivityFinish, FinishesOnceAndNotBeforeTheLastDate) {
    ResponseActivity activity(at(0));
    activity.record(line("a"), at(50));
    activity.finish(State::working, at(60));
    EXPECT_EQ(activity.state(), State::working);

    activity.finish(State::completed, at(40));
    EXPECT_EQ(activity.state(), State::completed);
    EXPECT_EQ(activity.finishedAt(), at(50));

    // Comparing with a full copy shows that neither the state, the finish date nor the entries
    // move after the first finish.
    ResponseActivity before = activity;
    activity.finish(State::failed, at(90));
    activity.record(line("b"), at(91));
    EXPECT_EQ(activity, before);
}

// Finishing the outer log ends subagent 2, which is still working, and leaves it without a
// summary. Subagent 1 had already completed and keeps its state and text.
TEST(ResponseActivityFinish, StopsWorkingSubagentsAndKeepsFinishedOnes) {
    ResponseActivity activity(at(0));
    activity.recordSubagent(started(1, 1));
    activity.recordSubagent(started(2, 2));
    activity.recordSubagent(finished(1, State::completed, "all good", 10));
    activity.recordSubagent(reported(2, DevelopmentEvent(DevelopmentEvent::Kind::status, "Searching"), 30));

    activity.finish(State::stopped, at(20));
    auto subagents = activity.subagentActivities();
    ASSERT_EQ(subagents.size(), 2u);
    EXPECT_EQ(subagents[0].activity.state(), State::completed);
    EXPECT_EQ(subagents[0].summary, "all good");
    EXPECT_EQ(subagents[1].activity.state(), State::stopped);
    EXPECT_FALSE(subagents[1].summary.has_value());
    EXPECT_GE(*subagents[1].activity.finishedAt(), at(20));
    // The finish was asked for at 20, but subagent 2 reported at 30. Dates in nested logs count as
    // recorded dates, so the outer log ends at 30 and not before its own subagent's last line.
    EXPECT_EQ(activity.finishedAt(), at(30));
}

// The fourth start finds three subagents and is ignored. The last event reuses the id of helper 1
// with another prompt, and the first identity and start date stay as they were. Starts add no line
// to the main log.
TEST(ResponseActivitySubagents, AtMostThreeDistinctSubagents) {
    ResponseActivity activity(at(0));
    for (int i = 1; i <= 4; ++i) activity.recordSubagent(started(i, i));
    activity.recordSubagent(TessalSubagentEvent(helper(1, "again"), TessalSubagentUpdate::started(), at(9)));
    auto subagents = activity.subagentActivities();
    ASSERT_EQ(subagents.size(), 3u);
    EXPECT_EQ(subagents[0].identity.prompt, "Look around");
    EXPECT_EQ(subagents[2].identity, helper(3));
    EXPECT_EQ(subagents[0].activity.startedAt(), at(1));
    EXPECT_TRUE(activity.entries().empty());
}

TEST(ResponseActivitySubagents, FinishedUpdatesApplyOnceWithTheSummaryCut) {
    ResponseActivity activity(at(0));
    // A finish for a subagent that was never started is dropped and does not create one.
    activity.recordSubagent(finished(1, State::completed, "unknown", 1));
    EXPECT_FALSE(activity.subagents().has_value());

    activity.recordSubagent(started(1, 1));
    activity.recordSubagent(finished(1, State::working, "not yet", 2));
    EXPECT_EQ(activity.subagentActivities()[0].activity.state(), State::working);

    // The first real finish wins: the later `completed` update changes neither state, summary nor
    // date. The summary is cut to 6000 characters, which is 12,000 bytes here.
    activity.recordSubagent(finished(1, State::failed, repeated("ж", 7000), 3));
    activity.recordSubagent(finished(1, State::completed, "second", 4));
    auto subagent = activity.subagentActivities()[0];
    EXPECT_EQ(subagent.activity.state(), State::failed);
    EXPECT_EQ(subagent.summary, repeated("ж", 6000));
    EXPECT_EQ(subagent.activity.finishedAt(), at(3));

    activity.recordSubagent(started(2, 5));
    // An empty summary is kept as an empty string, so it can be told from a subagent that ended
    // without one.
    activity.recordSubagent(finished(2, State::completed, "", 6));
    EXPECT_EQ(activity.subagentActivities()[1].summary, "");
}

// A report for an unknown subagent is lost for good; starting the subagent afterwards does not
// bring it back.
TEST(ResponseActivitySubagents, ActivityUpdatesRecordInTheSubagentLog) {
    ResponseActivity activity(at(0));
    activity.recordSubagent(reported(1, DevelopmentEvent(DevelopmentEvent::Kind::status, "lost"), 1));
    activity.recordSubagent(started(1, 1));

    // Command output adds no line of its own. The same kind of event does add one further down,
    // where the caller passes ready content as the second argument.
    activity.recordSubagent(
        reported(1, DevelopmentEvent(DevelopmentEvent::Kind::commandOutput, "out", "run_command"), 2));
    EXPECT_TRUE(activity.subagentActivities()[0].activity.entries().empty());

    activity.recordSubagent(
        reported(1, DevelopmentEvent(DevelopmentEvent::Kind::toolStarted, "Reading", "read_file", "a.swift"), 50));
    activity.recordSubagent(reported(1, DevelopmentEvent(DevelopmentEvent::Kind::commandOutput, "out"), 60),
                            line("Rendered", "by the app"));
    auto entries = activity.subagentActivities()[0].activity.entries();
    ASSERT_EQ(entries.size(), 2u);
    // The tool name `read_file` is turned into the `read` category, and the file becomes the
    // detail.
    EXPECT_EQ(entries[0].content, line("Reading", "a.swift", TessalActivityCategory::read));
    EXPECT_EQ(entries[1].title(), "Rendered");
    EXPECT_TRUE(activity.entries().empty());
    // The main log has no entries, so the 60 comes from the nested log.
    EXPECT_EQ(activity.latestRecordedAt(), at(60));
}

TEST(ResponseActivitySubagents, NothingChangesOnceFinished) {
    ResponseActivity activity(at(0));
    activity.finish(State::completed, at(1));
    activity.recordSubagent(started(1, 2));
    EXPECT_FALSE(activity.subagents().has_value());
}

// A clock reading before the start gives 0 instead of -50. After the finish the result stays at
// 130 - 100 = 30, however late the caller asks.
TEST(ResponseActivityTime, ElapsedIsNeverNegativeAndStopsAtTheFinish) {
    ResponseActivity activity(at(100));
    EXPECT_EQ(activity.elapsed(at(50)), 0.0);
    EXPECT_EQ(activity.elapsed(at(112.5)), 12.5);
    activity.finish(State::completed, at(130));
    EXPECT_EQ(activity.elapsed(at(500)), 30.0);
}

TEST(ResponseActivityCoding, SubagentLogsRoundTrip) {
    ResponseActivity activity(at(0.25));
    activity.record(line("Looking", "detail", TessalActivityCategory::agents), at(1));
    activity.recordSubagent(started(1, 2));
    activity.recordSubagent(reported(1, DevelopmentEvent(DevelopmentEvent::Kind::assistant, "Thinking"), 3));
    activity.finish(State::completed, at(4));

    Json encoded = Json(activity);
    const std::string text = json::writeCompact(encoded);
    // The expected prefix fixes the key order and stops at the entry id, whose value the test does
    // not set. Whole seconds are written without a decimal point, while 0.25 keeps its fraction.
    EXPECT_EQ(text.find(R"({"startedAt":0.25,"finishedAt":4,"state":"completed","entries":[{"id":")"), 0u);
    EXPECT_NE(text.find(R"("subagents":[{"identity":{"id":"00000000-0000-0000-0000-000000000001","name":"Helper 1")"),
              std::string::npos);
    // Decoding starts from the written text, so the writer and the parser are covered along with
    // the conversions.
    EXPECT_EQ(json::decode<ResponseActivity>(json::parse(text)), activity);
}

// Each pass wraps the previous log as the only subagent of a new one, giving 40 levels. Logs can
// contain logs, so decoding has to stop with a `DecodingError` at some depth; the exact limit is
// not fixed here.
TEST(ResponseActivityCoding, NestingBeyondAnyStoredDepthIsRefused) {
    Json log = Json::parse(R"({"startedAt":0,"state":"working","entries":[]})");
    for (int i = 0; i < 40; ++i) {
        Json parent = Json::parse(R"({"startedAt":0,"state":"working","entries":[]})");
        parent["subagents"] = Json::array({Json{{"identity", Json(helper(1))}, {"activity", log}}});
        log = parent;
    }
    EXPECT_THROW(json::decode<ResponseActivity>(log), DecodingError);
}

TEST(TessalSubagentRecords, ActivityWithoutSummaryRoundTrips) {
    TessalSubagentActivity activity(helper(7), at(5));
    Json encoded = Json(activity);
    EXPECT_EQ(
        json::writeCompact(encoded),
        R"({"identity":{"id":"00000000-0000-0000-0000-000000000007","name":"Helper 7","prompt":"Look around","model":"qwen3:8b"},"activity":{"startedAt":5,"state":"working","entries":[]}})");
    EXPECT_EQ(json::decode<TessalSubagentActivity>(encoded), activity);
    // A null summary reads the same as a missing key. Writing leaves the key out, as the text
    // above shows.
    encoded["summary"] = nullptr;
    EXPECT_EQ(json::decode<TessalSubagentActivity>(encoded), activity);
    EXPECT_NE(TessalSubagentActivity(helper(7, "other"), at(5)), activity);
}

// `name` becomes part of the test's name, so it may hold only letters and digits. `subagent` is
// the JSON of one list item, and `path` is where decoding is expected to fail.
struct SubagentDecodingFailure {
    const char* name;
    const char* subagent;
    const char* path;
};

class SubagentLogDecodingFailure : public ::testing::TestWithParam<SubagentDecodingFailure> {};

// Nested decoders each add their part to the error path. The full comparison catches a key that is
// added twice on the way up or lost, as in `subagents[0].activity.state`.
TEST_P(SubagentLogDecodingFailure, NamesTheKeyOnce) {
    Json log = json::parse(R"({"startedAt":0,"state":"working","entries":[]})");
    log["subagents"] = Json::array({json::parse(GetParam().subagent)});
    try {
        json::decode<ResponseActivity>(log);
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), GetParam().path) << error.what();
    }
}

// Holds a member without its braces, so that adjacent string literals can join it into a complete
// object with or without an `activity` after it.
#define SUBAGENT_IDENTITY \
    R"("identity":{"id":"00000000-0000-0000-0000-000000000001","name":"a","prompt":"b","model":"c"})"

// A null activity is reported at the same path as a missing one, since the key is required.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubagentLogDecodingFailure,
    ::testing::Values(
        SubagentDecodingFailure{"missingIdentity", R"({"activity":{"startedAt":0,"state":"working","entries":[]}})",
                                "subagents[0].identity"},
        SubagentDecodingFailure{"missingActivity", "{" SUBAGENT_IDENTITY "}", "subagents[0].activity"},
        SubagentDecodingFailure{"nullActivity", "{" SUBAGENT_IDENTITY R"(,"activity":null})", "subagents[0].activity"},
        SubagentDecodingFailure{"identityWithoutModel",
                                R"({"identity":{"id":"00000000-0000-0000-0000-000000000001","name":"a","prompt":"b"}})",
                                "subagents[0].identity.model"},
        SubagentDecodingFailure{"activityWithoutState",
                                "{" SUBAGENT_IDENTITY R"(,"activity":{"startedAt":0,"entries":[]}})",
                                "subagents[0].activity.state"}),
    [](const auto& info) { return std::string(info.param.name); });

#undef SUBAGENT_IDENTITY

TEST(TessalSubagentRecords, CompletionNeedsAKnownState) {
    TessalSubagentCompletion completion(State::failed, "broke");
    EXPECT_EQ(json::writeCompact(Json(completion)), R"({"state":"failed","summary":"broke"})");
    EXPECT_EQ(json::decode<TessalSubagentCompletion>(Json(completion)), completion);
    EXPECT_THROW(json::decode<TessalSubagentCompletion>(Json::parse(R"({"state":"done","summary":""})")),
                 DecodingError);
    EXPECT_THROW(json::decode<TessalSubagentCompletion>(Json::parse(R"({"state":"completed"})")), DecodingError);
    EXPECT_THROW(json::decode<TessalSubagentIdentity>(Json::parse(R"({"id":"x","name":"","prompt":"","model":""})")),
                 DecodingError);
}

// The loops cover the values in the `all...` lists, so a new value is tested only once it is in
// its list. Reading back is exact, with no tolerance for case or for a singular form.
TEST(ActivityRawValues, EveryRawValueReadsBackAndNoOther) {
    for (auto category : allTessalActivityCategories) {
        EXPECT_EQ(tessalActivityCategoryFromRaw(toRaw(category)), category);
    }
    for (auto kind : allResponseActivityEntryKinds) EXPECT_EQ(responseActivityEntryKindFromRaw(toRaw(kind)), kind);
    for (auto state : allResponseActivityStates) EXPECT_EQ(responseActivityStateFromRaw(toRaw(state)), state);
    EXPECT_EQ(tessalActivityCategoryFromRaw("Files"), std::nullopt);
    EXPECT_EQ(tessalActivityCategoryFromRaw("file"), std::nullopt);
    EXPECT_EQ(toRaw(TessalActivityEntryCodingKey::category), "category");
    // Content as built keeps an empty detail apart from an absent one; the two become the same
    // only when a line is recorded.
    EXPECT_NE(line("Reading"), line("Reading", ""));
}

}  // namespace
}  // namespace tessal

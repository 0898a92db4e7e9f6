/*
 * Table-driven tests of two pieces of a transcript: which messages get a task start date, and how
 * such a date is worded. The first suite turns rows of lettered messages into chat messages with
 * random ids, builds a timeline from them and compares its whole map of dates. The second labels
 * one fixed instant as seen from three later times, in three languages. Each row becomes a test of
 * its own, named after the row.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Platform/DateLabels.h"
#include "TessalApp/Transcript/TessalConversationTimeline.h"
#include "TessalApp/Transcript/TessalTaskDatePresentation.h"

namespace tessal::test {
namespace {

// One message of a timeline case: a letter names it; `startedAt` gives it an activity.
struct TimelineMessage {
    char name;
    const char* role;
    std::optional<double> startedAt = std::nullopt;
    // The letter of the response message that owns this one.
    std::optional<char> parent = std::nullopt;
};

struct TimelineCase {
    const char* name;
    // In transcript order. Letters must differ within a case, since two messages with the same
    // letter would share one id.
    std::vector<TimelineMessage> messages;
    // Keyed by the user message that opens the task, but the seconds are the start of the answer
    // that dates it.
    std::map<char, double> expected;
};

class ConversationTimeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(ConversationTimeline, DatesTheMessagesThatOpenATask) {
    std::map<char, Uuid> ids;
    // All ids exist before any message is built because a parent may come later in the list: in
    // OwnedUserIsInvisible, C names D before D appears.
    for (const auto& message : GetParam().messages) ids[message.name] = Uuid::random();
    std::vector<ChatMessage> messages;
    for (const auto& message : GetParam().messages) {
        ChatMessage chat(ids[message.name], std::string(message.role), "text");
        if (message.startedAt) chat.activity = ResponseActivity(Date::fromUnixSeconds(*message.startedAt));
        if (message.parent) chat.parentResponseID = ids[*message.parent];
        messages.push_back(std::move(chat));
    }
    std::map<Uuid, Date> expected;
    for (const auto& [name, seconds] : GetParam().expected) expected[ids[name]] = Date::fromUnixSeconds(seconds);
    // Whole maps are compared, so a date on a message that should have none fails as surely as a
    // missing one.
    EXPECT_EQ(TessalConversationTimeline(messages).taskStartDates, expected);
}

// In RunOfUsersDatedOnFirst, A and C both precede the answer at 100, yet only A is dated.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConversationTimeline,
    ::testing::Values(
        TimelineCase{"Empty", {}, {}},
        TimelineCase{"UserThenAnswer", {{'A', "user"}, {'B', "assistant", 100}}, {{'A', 100}}},
        TimelineCase{"RunOfUsersDatedOnFirst", {{'A', "user"}, {'C', "user"}, {'B', "assistant", 100}}, {{'A', 100}}},
        TimelineCase{
            "AnswerWithoutActivityClosesTheTask", {{'A', "user"}, {'B', "assistant"}, {'D', "assistant", 100}}, {}},
        TimelineCase{"AnswerWithoutQuestion", {{'B', "assistant", 100}}, {}},
        TimelineCase{"UnansweredUser", {{'A', "user", std::nullopt}}, {}},
        TimelineCase{"TwoTasks",
                     {{'A', "user"}, {'B', "assistant", 100}, {'C', "user"}, {'D', "assistant", 200}},
                     {{'A', 100}, {'C', 200}}},
        // C steered the response D: it neither opens a task nor blocks E.
        TimelineCase{"OwnedUserIsInvisible",
                     {{'A', "user"}, {'C', "user", std::nullopt, 'D'}, {'D', "assistant", 100}},
                     {{'A', 100}}},
        // B is a part of the response D, so it does not close A's task.
        TimelineCase{"OwnedAssistantDoesNotClose",
                     {{'A', "user"}, {'B', "assistant", std::nullopt, 'D'}, {'D', "assistant", 300}},
                     {{'A', 300}}},
        TimelineCase{
            "OtherRoleKeepsThePending", {{'A', "user"}, {'S', "system"}, {'B', "assistant", 100}}, {{'A', 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateLabelCase {
    // Also the test's name suffix, which gtest limits to letters, digits and underscores, so a tag
    // like "en-US" would not do here.
    const char* language;
    const char* today;
    const char* yesterday;
    const char* later;
};

class TaskDateLabel : public ::testing::TestWithParam<DateLabelCase> {};

// 2025-01-04 23:59:00 in Istanbul (UTC+3).
constexpr double lateEvening = 1736024340;

TEST_P(TaskDateLabel, FollowsTheDayAcrossMidnight) {
    // The zone is fixed because the instant is 20:59 in UTC, where 61 seconds later is still the
    // same day.
    const locale::DateLabels labels(GetParam().language, "Europe/Istanbul");
    const Date date = Date::fromUnixSeconds(lateEvening);
    EXPECT_EQ(TessalTaskDatePresentation::label(date, date.addingSeconds(30), labels), GetParam().today);
    // 61 seconds reach 00:00:01 on January 5: the calendar day decides, not the time elapsed.
    EXPECT_EQ(TessalTaskDatePresentation::label(date, date.addingSeconds(61), labels), GetParam().yesterday);
    EXPECT_EQ(TessalTaskDatePresentation::label(date, date.addingSeconds(2 * 86400), labels), GetParam().later);
}

INSTANTIATE_TEST_SUITE_P(Languages, TaskDateLabel,
                         ::testing::Values(DateLabelCase{"en", "Today 11:59\u202fPM", "Yesterday 11:59\u202fPM",
                                                         "Jan 4, 2025, 11:59\u202fPM"},
                                           DateLabelCase{"tr", "Bugün 23:59", "Dün 23:59", "4 Oca 2025 23:59"},
                                           DateLabelCase{"uk", "Сьогодні 23:59", "Учора 23:59",
                                                         "4 січ. 2025\u202fр., 23:59"}),
                         [](const auto& info) { return std::string(info.param.language); });

}  // namespace
}  // namespace tessal::test

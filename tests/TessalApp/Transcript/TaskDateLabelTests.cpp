#include <gtest/gtest.h>

#include "Platform/DateLabels.h"
#include "TessalApp/Transcript/TessalTaskDatePresentation.h"

// A task's date label in a fixed zone: Today and Yesterday by the calendar days of that
// zone, with the words of the locale's language (English for any other), else the medium
// date with the short time; a later day is a full date too.

namespace tessal::test {
namespace {

struct LabelCase {
    const char* language;
    const char* yesterdayLate;  // 23:59 the day before
    const char* todayEarly;     // 00:01 the same day
    const char* twoDaysAgo;
    const char* nextDay;
};

class TaskDateLabels : public ::testing::TestWithParam<LabelCase> {};

// 2025-01-05 12:00 in Istanbul (UTC+3), and dates around it.
constexpr double reference = 1736067600;

TEST_P(TaskDateLabels, AroundMidnightAndBeyond) {
    const auto& c = GetParam();
    const locale::DateLabels labels(c.language, "Europe/Istanbul");
    const Date now = Date::fromUnixSeconds(reference);
    const auto label = [&](double offset) {
        return TessalTaskDatePresentation::label(Date::fromUnixSeconds(reference + offset), now, labels);
    };
    EXPECT_EQ(label(-12 * 3600 - 60), c.yesterdayLate);
    EXPECT_EQ(label(-12 * 3600 + 60), c.todayEarly);
    EXPECT_EQ(label(-2 * 86400), c.twoDaysAgo);
    EXPECT_EQ(label(86400 - 3 * 3600), c.nextDay);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TaskDateLabels,
    ::testing::Values(LabelCase{"en", "Yesterday 11:59\u202fPM", "Today 12:01\u202fAM", "Jan 3, 2025, 12:00\u202fPM",
                                "Jan 6, 2025, 9:00\u202fAM"},
                      LabelCase{"tr", "Dün 23:59", "Bugün 00:01", "3 Oca 2025 12:00", "6 Oca 2025 09:00"},
                      // Words the tables do not hold come in English, the times in French.
                      LabelCase{"fr", "Yesterday 23:59", "Today 00:01", "3 janv. 2025, 12:00", "6 janv. 2025, 09:00"}),
    [](const auto& info) { return std::string(info.param.language); });

}  // namespace
}  // namespace tessal::test

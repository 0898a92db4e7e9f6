#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <iterator>
#include <string_view>
#include <vector>

#include "Platform/DateLabels.h"
#include "Tessal/Transcript/TessalTaskClock.h"
#include "TessalApp/Transcript/TessalTaskDatePresentation.h"

namespace tessal::test {
namespace {

// A timestamp reads the same whether its language's formatters were prepared at start, are
// still to be prepared, or are built at its first use.
TEST(TaskClock, ALabelReadsTheSameWithTheFormattersPreparedAtStart) {
    const QDateTime reference = QDateTime::fromSecsSinceEpoch(1'736'000'000);
    const QDateTime dates[] = {reference.addSecs(-60), reference.addDays(-1), reference.addDays(-40)};
    for (const char* language : {"en", "tr", "uk"}) {
        const locale::DateLabels labels(language);
        const auto day = [](const QDateTime& time) { return Date::fromUnixSeconds(time.toSecsSinceEpoch()); };
        std::vector<QString> expected;
        for (const QDateTime& date : dates)
            expected.push_back(
                QString::fromStdString(TessalTaskDatePresentation::label(day(date), day(reference), labels)));
        TessalTaskClock::prepare(language);
        // English is prepared before its first label; the others at or after it.
        if (std::string_view(language) == "en") QCoreApplication::processEvents();
        TessalTaskClock clock;
        for (std::size_t index = 0; index < std::size(dates); ++index) {
            EXPECT_EQ(clock.label(dates[index], reference, QString::fromLatin1(language)), expected[index])
                << language << " " << index;
            EXPECT_FALSE(expected[index].isEmpty());
        }
    }
}

}  // namespace
}  // namespace tessal::test

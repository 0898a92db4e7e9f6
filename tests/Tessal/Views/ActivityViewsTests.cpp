#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

using State = ResponseActivity::State;
using Kind = ResponseActivityEntryKind;

QVariant log(State state, std::vector<TessalActivityContent> contents) {
    std::vector<ResponseActivity::Entry> entries;
    for (auto& content : contents) entries.emplace_back(Uuid::random(), Date::now(), std::move(content));
    std::optional<Date> finished;
    if (state != State::working) finished = Date::now();
    return QVariant::fromValue(
        ResponseActivity::stored(Date::now().addingSeconds(-65), finished, state, std::move(entries), std::nullopt));
}

bool isActive(QObject* loader) { return loader && loader->property("active").toBool(); }

// Which parts each reply shows, and that only the live reply animates.
TEST(ActivityViews, LiveAndSettledReplies) {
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
    for (QObject* child : live->findChildren<QObject*>())
        if (child->objectName() == QLatin1String("shimmerBand") && isActive(child)) ++bands;
    EXPECT_GE(bands, 1);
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
    EXPECT_EQ(findNamed(settled, "activityTools"), nullptr);
    EXPECT_EQ(findNamed(settled, "activityPhase"), nullptr);
    EXPECT_NE(findNamed(settled, "activityStatus"), nullptr);
    EXPECT_NE(findNamed(settled, "activityViewLink"), nullptr);
    for (QObject* child : settled->findChildren<QObject*>())
        if (child->objectName() == QLatin1String("shimmerBand")) EXPECT_FALSE(isActive(child));
}

}  // namespace
}  // namespace tessal::test

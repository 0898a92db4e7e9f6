#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <string>

#include "Tessal/Support/AutomationPanelsHarness.h"

// What the automation centre's planner and advanced controls show from other programs
// and the model (an app's name, the trail, a proposal's explanation, the monitor's
// events, a browser's name) and from the user (the goal, the text to type) stays plain
// text: markup shows as written, an image address is never fetched, and nothing that
// must be read whole is cut.

namespace tessal::test {
namespace {

TEST(AutomationPanelsHostileText, OutsideTextStaysPlainWholeAndUnfetched) {
    LoopbackListener listener;
    const std::string image = "<img src=http://127.0.0.1:" + std::to_string(listener.port()) + "/c>";
    const std::string markup = "<b>Delete</b>\u202E";
    // A megabyte of words (one line) in the user's own field.
    std::string longLine;
    while (longLine.size() < 1'000'000) longLine += "word ";
    // Bytes that are no UTF-8 and markup, at the length a proposal may have; a NUL or a
    // direction override makes the planner's reply no proposal at all.
    const std::string explanation = "Press it \xff\xfe <b>Delete</b> " + std::string(1900, 'y');
    const std::string withNul = std::string("Press\0it ", 9) + "\xff" + markup;

    AutomationPanelsHarness panels;
    panels.desktop->installed[0].name = image;
    panels.desktop->browserList = {{"org.example.Browser", image, std::nullopt, 77}};
    panels.desktop->screenText = "window " + markup + "\n  [1] push button " + image;
    panels.open();
    auto& model = *panels.model;
    model.setRoutineAutonomy(false);
    model.setAutomaticAppChoice(false);
    model.setTextToType(longLine);
    model.startMonitoring();
    panels.settle();

    // A review-steps run whose goal carries markup, then a proposal from the model.
    model.setPlannerMode("task");
    panels.settle();
    panels.planner->proposals.push_back([&] {
        ControlProposal made;
        made.kind = ControlProposal::Kind::click;
        made.applicationID = "org.example.Target";
        made.elementID = 1;
        made.explanation = explanation;
        return made;
    });
    model.setPlannerInstruction(markup);
    model.startTask();
    panels.settle();
    ASSERT_TRUE(model.isFollowingTask()) << model.error().value_or("");
    ASSERT_TRUE(model.proposal());
    // The field shows the goal as typed.
    model.setPlannerInstruction(markup + " " + image);

    QQuickItem* root = panels.load();
    ASSERT_NE(root, nullptr);
    panels.settle();

    const auto shown = [&](const char* name) {
        std::vector<QString> texts;
        for (QQuickItem* item : findVisibleNamed(root, QString::fromLatin1(name))) {
            EXPECT_EQ(item->property("textFormat").toInt(), 0) << name << " is plain text";
            texts.push_back(item->property("text").toString());
        }
        return texts;
    };
    const auto trail = shown("plannerEventSummary");
    ASSERT_FALSE(trail.empty());
    EXPECT_TRUE(trail.front().contains(QStringLiteral("<b>Delete</b>"))) << trail.front().left(160).toStdString();
    EXPECT_TRUE(trail.front().contains(QString::fromStdString(image))) << "the app's name as written";

    const auto explanations = shown("plannerProposalExplanation");
    ASSERT_EQ(explanations.size(), 1u);
    EXPECT_EQ(explanations.front().size(), QString::fromStdString(explanation).size()) << "never cut";
    EXPECT_TRUE(explanations.front().contains(QChar(0xFFFD)));
    EXPECT_TRUE(explanations.front().contains(QStringLiteral("<b>Delete</b>")));

    const auto details = shown("plannerProposalDetail");
    EXPECT_EQ(details.back(), QString::fromStdString(image)) << "the target app's name as written";

    const auto events = shown("advancedEventSummary");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events.front().contains(QString::fromStdString(image)));

    QObject* goal = panels.named("plannerInstruction");
    EXPECT_EQ(goal->property("textFormat").toInt(), 0);
    EXPECT_EQ(goal->property("text").toString(), QString::fromStdString(markup + " " + image));
    QObject* typed = panels.named("advancedTextToType");
    EXPECT_EQ(typed->property("text").toString().size(), static_cast<qsizetype>(longLine.size()));
    EXPECT_EQ(panels.named("advancedOpenIn")->property("count").toInt(), 2) << "the browser is listed by its name";

    ASSERT_TRUE(ViewHarness::render(*root->window()));

    // An explanation with a NUL is refused with the planner's error and shows nothing.
    panels.press("plannerStopTask");
    panels.press("plannerMode_one");
    model.inspect();
    panels.settle();
    panels.planner->proposals.push_back([&] {
        ControlProposal made;
        made.kind = ControlProposal::Kind::click;
        made.applicationID = "org.example.Target";
        made.elementID = 1;
        made.explanation = withNul;
        return made;
    });
    model.setPlannerInstruction("press it");
    panels.press("plannerStart");
    EXPECT_FALSE(model.proposal());
    EXPECT_TRUE(model.error());
    EXPECT_FALSE(panels.visible("plannerProposal"));
    EXPECT_FALSE(model.pendingAction()) << "never an action";

    ASSERT_TRUE(ViewHarness::render(*root->window()));
    // Nothing marks a connection that must not come: a turn gives a stray one its chance.
    processEventsFor(200);
    EXPECT_EQ(listener.connections(), 0);
}

}  // namespace
}  // namespace tessal::test

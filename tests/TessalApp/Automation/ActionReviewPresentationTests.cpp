#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "TessalApp/Automation/TessalActionReviewPresentation.h"
#include "TessalApp/Support/AppTestSupport.h"

// The review dialog's side of the automation model: presented only with a review and the
// confirmation up, each answer counted once and only for the review on screen, and the
// details shown with invisible characters as escapes.

namespace tessal::test {
namespace {

using Review = TessalActionReviewPresentation::Review;

class ActionReviewPresentation : public ::testing::Test {
protected:
    ActionReviewPresentation() { ensureQtApplication(); }

    // Records the calls and keeps the model's state as the model would.
    TessalActionReviewPresentation presentation{{
        [this] {
            // Runs while execute() or cancel() is still in progress, so the presentation must cope
            // with update() being called from its own callback. `calls`, `show` and `pending` are
            // declared after `presentation`, so the callbacks may run only once the fixture is
            // fully built.
            calls.push_back("lower");
            show = false;
            presentation.update(show, pending);
        },
        [this] { calls.push_back("execute"); },
        [this] {
            calls.push_back("clear");
            pending.reset();
            presentation.update(show, pending);
        },
    }};
    void publish(bool raise, std::optional<Review> review) {
        // The members are set before update() so that later callbacks work on the published state.
        show = raise;
        pending = std::move(review);
        presentation.update(show, pending);
    }

    std::vector<std::string> calls;
    bool show = false;
    std::optional<Review> pending;
};

TEST_F(ActionReviewPresentation, PresentedOnlyWithAReviewAndTheConfirmationUp) {
    QSignalSpy spy(&presentation, &TessalActionReviewPresentation::changed);
    publish(true, std::nullopt);
    EXPECT_FALSE(presentation.isPresented());
    publish(false, Review{"R1", "Click Save"});
    EXPECT_FALSE(presentation.isPresented()) << "a review the agent keeps waiting";
    publish(true, Review{"R1", "Click Save"});
    EXPECT_TRUE(presentation.isPresented());
    EXPECT_EQ(presentation.reviewID(), QStringLiteral("R1"));
    // The count is compared with this baseline, not a fixed number, because how many signals the
    // earlier steps send is not the point.
    const auto published = spy.count();
    publish(true, Review{"R1", "Click Save"});
    EXPECT_EQ(spy.count(), published) << "the same state publishes nothing";
}

TEST_F(ActionReviewPresentation, ExecuteClosesThenRunsOnce) {
    publish(true, Review{"R1", "Click Save"});
    presentation.execute(QStringLiteral("R1"));
    // The dialog goes down before the action runs. `pending` still holds R1 afterwards, so the
    // second press is ignored because nothing is presented, not because the review is gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"lower", "execute"}));
    EXPECT_FALSE(presentation.isPresented());
    presentation.execute(QStringLiteral("R1"));
    presentation.cancel(QStringLiteral("R1"));
    EXPECT_EQ(calls.size(), 2u) << "a second press finds nothing to answer";
}

TEST_F(ActionReviewPresentation, CancelClearsTheReviewWithoutRunningIt) {
    publish(true, Review{"R1", "Click Save"});
    presentation.cancel(QStringLiteral("R1"));
    // The same lowering step comes first, then the review is cleared; "execute" must not appear.
    EXPECT_EQ(calls, (std::vector<std::string>{"lower", "clear"}));
    EXPECT_FALSE(pending.has_value());

    // A later review opens the dialog again.
    publish(true, Review{"R2", "Press Return"});
    EXPECT_TRUE(presentation.isPresented());
}

TEST_F(ActionReviewPresentation, AnAnswerForAnotherReviewIsIgnored) {
    publish(true, Review{"R1", "Click Save"});
    // The review changed under the dialog before the press reached the model.
    publish(true, Review{"R2", "Click Delete"});
    // The ID names the review the user saw. R1 no longer matches R2, so Click Delete must not run
    // on a press meant for Click Save.
    presentation.execute(QStringLiteral("R1"));
    presentation.cancel(QString());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(presentation.isPresented());
}

TEST_F(ActionReviewPresentation, DetailsShowInvisibleCharactersAsEscapes) {
    // Markup stays as plain characters, and newline and tab are kept. The zero-byte row needs its
    // length of 8, or the string would end after "Type a". Bytes that are not valid UTF-8 each
    // become U+FFFD.
    const std::pair<std::string, QString> rows[] = {
        {"Click <b>Delete</b>\u202E", QStringLiteral("Click <b>Delete</b>\\u{202E}")},
        {std::string("Type a\0b", 8), QStringLiteral("Type a\\u{0}b")},
        {"Line one\n\tLine two", QStringLiteral("Line one\n\tLine two")},
        {"Name \xFF\xFE", QStringLiteral("Name \uFFFD\uFFFD")},
        {"zero\u200Bwidth", QStringLiteral("zero\\u{200B}width")},
    };
    for (const auto& [details, shown] : rows) {
        // The ID stays R1 while the text changes, so the details must follow the text and not just
        // a new ID.
        publish(true, Review{"R1", details});
        EXPECT_EQ(presentation.details(), shown) << details;
    }
    publish(false, std::nullopt);
    EXPECT_EQ(presentation.details(), QString());
}

}  // namespace
}  // namespace tessal::test

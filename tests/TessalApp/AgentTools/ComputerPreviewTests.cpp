/*
 * Checks where the preview of computer work draws its image and marker, and how long an action
 * stays announced. The geometry functions are called directly with plain sizes and unit
 * rectangles. The time rules go through a scripted model, whose overrides answer from public
 * fields that a test changes between two calls. Title and marker are worked out anew at each call,
 * so moving the clock or the selection shows at the next one.
 */
#include <gtest/gtest.h>

#include "TessalApp/AgentTools/TessalComputerPreviewModel.h"

namespace tessal::test {
namespace {

namespace Preview = TessalComputerPreviewGeometry;

// A preview of a window twice as wide as high, the last action on its whole area.
class ScriptedPreview : public TessalComputerPreviewModel {
public:
    QString previewSource() const override { return QStringLiteral("image://preview/1"); }
    QSizeF previewSize() const override { return {800, 200}; }
    bool previewCovered() const override { return covered; }
    QString previewApplicationID() const override { return QStringLiteral("org.example.Target"); }
    QString selectedApplicationID() const override { return selected; }
    QString selectedApplicationName() const override { return QStringLiteral("Target"); }
    bool screenCaptureGranted() const override { return true; }
    QString message() const override { return {}; }
    bool isWorking() const override { return false; }
    std::optional<TessalComputerActionFeedback> feedback() const override { return shown; }
    std::optional<QRectF> feedbackUnitRect() const override { return unit; }

    QString selected = QStringLiteral("org.example.Target");
    // The action is stamped 100, so a test's clock minus 100 is its age in seconds.
    std::optional<TessalComputerActionFeedback> shown = TessalComputerActionFeedback{
        "Clicked a control", "org.example.Target", ScreenRect{0, 0, 10, 10}, Date::fromReferenceSeconds(100)};
    std::optional<QRectF> unit = QRectF(0, 0, 1, 1);
    bool covered = false;
};

TEST(ComputerPreview, FitsTheImageAndPlacesTheMarker) {
    // 2W x H in W x H: half scale, as wide as the area, its top at a quarter.
    EXPECT_EQ(Preview::fittedRect({400, 100}, {200, 100}), QRectF(0, 25, 200, 50));
    // A source without width gives an empty rectangle, as no scale can be derived from it.
    EXPECT_EQ(Preview::fittedRect({0, 100}, {200, 100}), QRectF());
    const QRectF drawn(0, 25, 200, 50);
    EXPECT_EQ(Preview::highlightRect({0, 0, 1, 1}, drawn), drawn);
    // The centre of the unit rectangle maps into the drawn image, not the area: 0 + 0.5 * 200 and
    // 25 + 0.5 * 50. The tiny corner below would land near (1, 25.25) and is held 14 inside both
    // edges, at (14, 25 + 14).
    EXPECT_EQ(Preview::pointerCenter({0, 0, 1, 1}, drawn), QPointF(100, 50));
    // A corner keeps the pointer half a marker inside.
    EXPECT_EQ(Preview::pointerCenter({0, 0, 0.01, 0.01}, drawn), QPointF(14, 39));
}

TEST(ComputerPreview, ShowsTheFeedbackForThreeSecondsForTheSelectedApplication) {
    ScriptedPreview preview;
    preview.now = [] { return Date::fromReferenceSeconds(102.9); };
    EXPECT_EQ(preview.recentFeedbackTitle(), "Clicked a control");
    EXPECT_FALSE(preview.marker(200, 100).isEmpty());
    // The limit is exclusive: an age of 2.9 still shows, an age of exactly 3 does not.
    preview.now = [] { return Date::fromReferenceSeconds(103); };
    EXPECT_EQ(preview.recentFeedbackTitle(), "");
    EXPECT_TRUE(preview.marker(200, 100).isEmpty());
    preview.now = [] { return Date::fromReferenceSeconds(99); };
    EXPECT_EQ(preview.recentFeedbackTitle(), "Clicked a control") << "a clock set back counts as recent";
    // The clock still stands at 99, where the title was just shown, so only the changed selection
    // can empty it.
    preview.selected = QStringLiteral("org.gnome.Calculator");
    EXPECT_EQ(preview.recentFeedbackTitle(), "");
    preview.unit.reset();
    EXPECT_TRUE(preview.marker(200, 100).isEmpty());
}

}  // namespace
}  // namespace tessal::test

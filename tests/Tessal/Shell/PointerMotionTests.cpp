#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include "Tessal/Shell/TessalPointerMotion.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

// Notes what a tool tip made during a move's delivery would start from.
class MarkingWindow : public QWindow {
public:
    explicit MarkingWindow(const TessalPointerMotion& motion) : motion_(motion) {}
    std::vector<int> marks;

protected:
    void mouseMoveEvent(QMouseEvent*) override { marks.push_back(motion_.startMark()); }

private:
    const TessalPointerMotion& motion_;
};

TEST(PointerMotion, CountsTheUsersMovesOnlyAndMarksTheHoverTheyStart) {
    ensureGuiApplication();
    TessalPointerMotion motion;
    MarkingWindow window(motion);
    window.setGeometry(0, 0, 200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int before = motion.moves();

    QTest::mouseMove(&window, QPoint(10, 10));
    QTest::mouseMove(&window, QPoint(40, 30));
    EXPECT_EQ(motion.moves(), before + 2);
    // During its delivery a move's hover counts as started by the pointer.
    ASSERT_FALSE(window.marks.empty());
    EXPECT_EQ(window.marks.back(), motion.moves() - 1);
    waitUntil([&] { return motion.startMark() == motion.moves(); }, "the delivery's end marked");
    EXPECT_EQ(motion.startMark(), motion.moves()) << "after it, a hover was not the pointer's";

    // A move the program made up (as Qt does for an item that moved) is not counted.
    QMouseEvent madeUp(QEvent::MouseMove, QPointF(60, 60), QPointF(60, 60), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &madeUp);
    EXPECT_EQ(motion.moves(), before + 2);
}

}  // namespace
}  // namespace tessal::test

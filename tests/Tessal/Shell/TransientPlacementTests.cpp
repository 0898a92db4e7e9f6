/*
 * Checks the placement arithmetic on plain rectangles, then that showing a real transient window
 * applies it once.
 */
#include <gtest/gtest.h>

#include <QWindow>

#include "Tessal/Shell/TessalTransientPlacement.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

TEST(TransientPlacement, CentresOverTheParentAndStaysInTheFreeArea) {
    struct Row {
        const char* what;
        QRect parent;
        QSize size;
        QRect available;
        QPoint corner;
    };
    const QRect screen(0, 0, 1920, 1080);
    // The corner is the parent's plus half the size difference, then held inside the area. The
    // second row gives x = 1500 + (400 - 660) / 2 = 1370, pulled back to 1920 - 660 = 1260. In the
    // fourth both limits conflict and the top left one wins. An empty area limits nothing, so -500
    // + 100 stays -400.
    const Row rows[] = {
        {"centred", {100, 100, 1000, 800}, {660, 690}, screen, {270, 155}},
        {"parent at the right edge", {1500, 100, 400, 400}, {660, 300}, screen, {1260, 150}},
        {"parent above the top", {100, -300, 600, 400}, {400, 300}, screen, {200, 0}},
        {"larger than the area keeps its corner on screen", {0, 0, 800, 600}, {2400, 1200}, screen, {0, 0}},
        {"no area known", {-500, 0, 400, 400}, {200, 200}, {}, {-400, 100}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TessalTransientPlacement::centredOver(row.parent, row.size, row.available), row.corner) << row.what;
}

TEST(TransientPlacement, ATransientWindowIsCentredWhenFirstShownAndOnlyThen) {
    ensureGuiApplication();
    TessalTransientPlacement placement;
    QWindow parent;
    parent.setGeometry(200, 150, 800, 600);
    parent.show();
    QWindow sheet;
    sheet.setTransientParent(&parent);
    sheet.resize(400, 300);
    sheet.show();
    // Read with no event loop turn after show(), so the position must already be set when show()
    // returns.
    EXPECT_EQ(sheet.position(), TessalTransientPlacement::centredOver(parent.frameGeometry(), {400, 300},
                                                                      parent.screen()->availableGeometry()));
    // Moved by the user and shown again: it stays.
    sheet.hide();
    sheet.setPosition(10, 20);
    sheet.show();
    EXPECT_EQ(sheet.position(), QPoint(10, 20));
    // A window of its own is never moved.
    QWindow other;
    other.setGeometry(30, 40, 300, 200);
    other.show();
    EXPECT_EQ(other.position(), QPoint(30, 40));
}

}  // namespace
}  // namespace tessal::test

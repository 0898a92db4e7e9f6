#pragma once

// Which of the tools page's recent rows show: the newest five, with "Show all" (and then
// "Show less") once there are six or more. Pure arithmetic; the tools view draws it.

namespace tessal {

struct TessalWorkspaceRecentRows {
    static constexpr int collapsedCount = 5;

    int shown = 0;              // how many rows, from the newest
    bool offersToggle = false;  // "Show all" / "Show less"

    static TessalWorkspaceRecentRows make(int count, bool showsAll);
};

}  // namespace tessal

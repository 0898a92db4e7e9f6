/*
 * Treats a negative count as zero, then picks between all rows and five: 7 collapsed gives 5, 7
 * expanded 7.
 */
#include "TessalApp/Browser/TessalWorkspaceRecentRows.h"

#include <algorithm>

namespace tessal {

TessalWorkspaceRecentRows TessalWorkspaceRecentRows::make(int count, bool showsAll) {
    TessalWorkspaceRecentRows rows;
    count = std::max(0, count);
    rows.offersToggle = count > collapsedCount;
    rows.shown = showsAll || !rows.offersToggle ? count : collapsedCount;
    return rows;
}

}  // namespace tessal

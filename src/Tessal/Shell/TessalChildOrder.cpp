/*
 * Sorts the children that carry an index and restacks them to match, leaving the tree untouched
 * when they are in order already.
 */
#include "Tessal/Shell/TessalChildOrder.h"

#include <QQuickItem>
#include <algorithm>
#include <vector>

namespace tessal {

void TessalChildOrder::byIndex(QQuickItem* content) {
    if (!content) return;
    std::vector<std::pair<int, QQuickItem*>> rows;
    for (QQuickItem* child : content->childItems()) {
        const QVariant index = child->property("index");
        if (index.isValid()) rows.emplace_back(index.toInt(), child);
    }
    const auto byRow = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::is_sorted(rows.begin(), rows.end(), byRow)) return;
    std::stable_sort(rows.begin(), rows.end(), byRow);
    // Each row goes right behind one already placed: rows 2, 0, 1 become 0, 1, 2.
    for (std::size_t i = 1; i < rows.size(); ++i) rows[i].second->stackAfter(rows[i - 1].second);
}

}  // namespace tessal

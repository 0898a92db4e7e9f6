#include "TessalAutomation/Desktop/TessalMacControlPreview.h"

#include <algorithm>
#include <cmath>

namespace tessal {

bool isUsable(const ScreenRect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) &&
           rect.width > 0 && rect.height > 0;
}

std::optional<ScreenRect> TessalMacControlPreview::unitRect(const ScreenRect& rect) const {
    if (!isUsable(screenFrame) || !isUsable(rect)) {
        return std::nullopt;
    }
    double left = std::max(screenFrame.x, rect.x);
    double top = std::max(screenFrame.y, rect.y);
    double right = std::min(screenFrame.x + screenFrame.width, rect.x + rect.width);
    double bottom = std::min(screenFrame.y + screenFrame.height, rect.y + rect.height);
    ScreenRect intersection{left, top, right - left, bottom - top};
    if (!isUsable(intersection)) {
        return std::nullopt;
    }
    return ScreenRect{(intersection.x - screenFrame.x) / screenFrame.width,
                      (intersection.y - screenFrame.y) / screenFrame.height, intersection.width / screenFrame.width,
                      intersection.height / screenFrame.height};
}

}  // namespace tessal

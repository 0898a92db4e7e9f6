#include "TessalAutomation/Desktop/PreviewWindowChoice.h"

#include <algorithm>
#include <cmath>

namespace tessal::PreviewWindowChoice {

std::optional<PreviewWindow> choose(const std::vector<PreviewWindow>& windows, int processIdentifier,
                                    const std::optional<ScreenRect>& focusedFrame) {
    std::vector<PreviewWindow> candidates;
    for (const auto& window : windows) {
        if (window.processIdentifier == processIdentifier && window.viewable && window.normalType &&
            window.frame.width > 0 && window.frame.height > 0) {
            candidates.push_back(window);
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    if (focusedFrame) {
        for (const auto& candidate : candidates) {
            const auto& frame = candidate.frame;
            if (std::abs(frame.x - focusedFrame->x) < 2 && std::abs(frame.y - focusedFrame->y) < 2 &&
                std::abs(frame.width - focusedFrame->width) < 2 && std::abs(frame.height - focusedFrame->height) < 2) {
                return candidate;
            }
        }
    }
    return candidates.front();
}

PixelSize captureSize(double width, double height) {
    double scale = std::min(960.0 / std::max(width, height), 1.0);
    return PixelSize{std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

bool isCovered(unsigned long window, const std::vector<unsigned long>& stacking,
               const std::vector<PreviewWindow>& windows) {
    const auto listed = [&](unsigned long id) {
        return std::find_if(windows.begin(), windows.end(),
                            [&](const auto& candidate) { return candidate.window == id; });
    };
    const auto at = std::find(stacking.begin(), stacking.end(), window);
    const auto target = listed(window);
    if (at == stacking.end() || target == windows.end()) return false;
    const auto& frame = target->frame;
    for (auto above = std::next(at); above != stacking.end(); ++above) {
        const auto other = listed(*above);
        if (other == windows.end() || !other->viewable) continue;
        const auto& cover = other->frame;
        if (cover.x < frame.x + frame.width && frame.x < cover.x + cover.width && cover.y < frame.y + frame.height &&
            frame.y < cover.y + cover.height)
            return true;
    }
    return false;
}

}  // namespace tessal::PreviewWindowChoice

#pragma once

#include <variant>
#include <vector>

#include "ModelDomain/Providers/TessalModelThinkingLevel.h"

namespace tessal {

// The thinking options a model declares: levels (always low, medium, high order, no
// repeats) and explicit on/off switches.
class TessalModelThinkingLevels {
public:
    TessalModelThinkingLevels() = default;
    // Keeps each of low, medium, high that occurs in `levels`, in that order.
    TessalModelThinkingLevels(const std::vector<TessalModelThinkingLevel>& levels, bool supportsOn, bool supportsOff);

    const std::vector<TessalModelThinkingLevel>& levels() const { return levels_; }
    bool supportsOn() const { return supportsOn_; }
    bool supportsOff() const { return supportsOff_; }
    bool hasControls() const { return supportsOn_ || supportsOff_ || !levels_.empty(); }

    bool operator==(const TessalModelThinkingLevels&) const = default;

private:
    std::vector<TessalModelThinkingLevel> levels_;
    bool supportsOn_ = false;
    bool supportsOff_ = false;
};

// What one model on one connection allows for thinking.
class TessalModelThinkingSupport {
public:
    enum class Kind { levels, unverified, boolean, unsupported, providerDefaultOnly };

    static TessalModelThinkingSupport withLevels(TessalModelThinkingLevels levels) {
        return TessalModelThinkingSupport(Kind::levels, std::move(levels));
    }
    static TessalModelThinkingSupport unverified() { return TessalModelThinkingSupport(Kind::unverified, {}); }
    static TessalModelThinkingSupport boolean() { return TessalModelThinkingSupport(Kind::boolean, {}); }
    static TessalModelThinkingSupport unsupported() { return TessalModelThinkingSupport(Kind::unsupported, {}); }
    static TessalModelThinkingSupport providerDefaultOnly() {
        return TessalModelThinkingSupport(Kind::providerDefaultOnly, {});
    }

    Kind kind() const { return kind_; }
    // The payload of `levels`; empty levels without switches for every other case.
    const TessalModelThinkingLevels& levels() const { return levels_; }

    bool operator==(const TessalModelThinkingSupport&) const = default;

private:
    TessalModelThinkingSupport(Kind kind, TessalModelThinkingLevels levels) : kind_(kind), levels_(std::move(levels)) {}
    Kind kind_ = Kind::unverified;
    TessalModelThinkingLevels levels_;
};

}  // namespace tessal

#pragma once

// The values a sub-model derives from its inputs and announces one signal each: a value is
// kept as last read, read again at each refresh, and announced only when it changed, so a
// binding re-runs only for its own value. A value nobody has looked at yet is not read.
// For one value alone, a member and a comparison are enough.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace tessal {

template <typename Value, std::size_t Count>
class TessalAnnouncedValues {
public:
    // Whether the first look at one value reads them all, so that every one is announced
    // from then on (for gates a view may read after their first change).
    enum class FirstLook { readsOne, readsAll };

    explicit TessalAnnouncedValues(FirstLook firstLook = FirstLook::readsOne) : firstLook_(firstLook) {}

    // The value as last announced; `current(index)` reads a value now.
    template <typename Current>
    const Value& get(std::size_t which, const Current& current) const {
        if (!values_[which]) {
            if (firstLook_ == FirstLook::readsOne) {
                values_[which] = current(which);
            } else {
                for (std::size_t index = 0; index < Count; ++index)
                    if (!values_[index]) values_[index] = current(index);
            }
        }
        return *values_[which];
    }

    // Reads every value looked at before again, and calls `changed(index)` for each that
    // differs from what was announced.
    template <typename Current, typename Changed>
    void refresh(const Current& current, const Changed& changed) {
        for (std::size_t index = 0; index < Count; ++index) {
            auto& value = values_[index];
            if (!value) continue;
            Value now = current(index);
            if (now == *value) continue;
            value = std::move(now);
            changed(index);
        }
    }

private:
    FirstLook firstLook_;
    mutable std::array<std::optional<Value>, Count> values_;
};

}  // namespace tessal

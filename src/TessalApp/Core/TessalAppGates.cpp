/*
 * Caches values computed by source functions and signals their changes. The first read fills the
 * cache, and refresh() compares it with fresh results.
 */
#include "TessalApp/Core/TessalAppGates.h"

namespace tessal {

TessalAppGates::TessalAppGates(QObject* parent) : QObject(parent) {}

void TessalAppGates::setSources(Sources sources) {
    sources_ = std::move(sources);
    read_ = false;
}

const QVariant& TessalAppGates::value(Value which) const {
    if (!read_) {
        // Set before the sources run, so a source that reads a gate gets the stored value instead
        // of recursing.
        read_ = true;
        for (std::size_t each = 0; each < sources_.size(); ++each)
            values_[each] = sources_[each] ? sources_[each]() : QVariant();
    }
    return values_[which];
}

void TessalAppGates::refresh() {
    if (!read_) return;
    using Signal = void (TessalAppGates::*)();
    // Indexed like Value: each new entry there needs its signal at the same position.
    static constexpr std::array<Signal, valueCount> changes = {&TessalAppGates::historyWritableChanged};
    for (std::size_t index = 0; index < sources_.size(); ++index) {
        if (!sources_[index]) continue;
        QVariant now = sources_[index]();
        if (now == values_[index]) continue;
        // Stored before the signal, so a slot reading the property on a change from true to false
        // already gets false.
        values_[index] = std::move(now);
        emit(this->*changes[index])();
    }
}

}  // namespace tessal

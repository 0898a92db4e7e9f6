#include "TessalApp/Composer/TessalComposerViewState.h"

namespace tessal {

TessalComposerViewState::TessalComposerViewState(QObject* parent) : QObject(parent) {}

void TessalComposerViewState::setSources(std::array<Source, 2> sources) {
    sources_ = std::move(sources);
    read_ = false;
}

const QVariantMap& TessalComposerViewState::value(Value which) const {
    if (!read_) {
        read_ = true;
        for (std::size_t each = 0; each < sources_.size(); ++each)
            values_[each] = sources_[each] ? sources_[each]() : QVariantMap();
    }
    return values_[which];
}

void TessalComposerViewState::refresh() {
    if (!read_) return;
    using Signal = void (TessalComposerViewState::*)();
    static constexpr std::array<Signal, 2> changes = {&TessalComposerViewState::projectMenuChanged,
                                                      &TessalComposerViewState::inferenceSelectionChanged};
    for (std::size_t index = 0; index < sources_.size(); ++index) {
        if (!sources_[index]) continue;
        QVariantMap now = sources_[index]();
        if (now == values_[index]) continue;
        values_[index] = std::move(now);
        emit(this->*changes[index])();
    }
}

}  // namespace tessal

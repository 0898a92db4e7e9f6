/*
 * Caches two maps pulled from callbacks: a getter runs the source on first use, and refresh runs
 * it again and signals only when the result differs.
 */
#include "TessalApp/Composer/TessalComposerViewState.h"

namespace tessal {

TessalComposerViewState::TessalComposerViewState(QObject* parent) : QObject(parent) {}

void TessalComposerViewState::setSource(Value which, Source source) {
    sources_[which] = std::move(source);
    read_[which] = false;
}

const QVariantMap& TessalComposerViewState::value(Value which) const {
    if (!read_[which]) {
        // Marked before the source runs, so a source that reads the same value back gets the
        // stored map instead of recursing.
        read_[which] = true;
        values_[which] = sources_[which] ? sources_[which]() : QVariantMap();
    }
    return values_[which];
}

void TessalComposerViewState::refresh(Value which) {
    if (!read_[which] || !sources_[which]) return;
    QVariantMap now = sources_[which]();
    if (now == values_[which]) return;
    values_[which] = std::move(now);
    if (which == projectMenuValue)
        emit projectMenuChanged();
    else
        emit inferenceSelectionChanged();
}

}  // namespace tessal

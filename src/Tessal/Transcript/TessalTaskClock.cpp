#include "Tessal/Transcript/TessalTaskClock.h"

#include "TessalApp/Transcript/TessalTaskDatePresentation.h"

namespace tessal {

TessalTaskClock::TessalTaskClock(QObject* parent) : QObject(parent), now_(QDateTime::currentDateTime()) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &TessalTaskClock::tick);
    timer_.start(static_cast<int>(60'000 - now_.toMSecsSinceEpoch() % 60'000));
}

void TessalTaskClock::tick() {
    now_ = QDateTime::currentDateTime();
    // The next tick at the next full minute, whatever the delay of this one.
    timer_.start(static_cast<int>(60'000 - now_.toMSecsSinceEpoch() % 60'000) + 50);
    emit nowChanged();
}

void TessalTaskClock::setNowForTesting(const QDateTime& now) {
    now_ = now;
    emit nowChanged();
}

QString TessalTaskClock::label(const QDateTime& date, const QDateTime& reference, const QString& language) {
    if (!date.isValid()) return {};
    const std::string key = language.toStdString();
    auto found = labels_.find(key);
    if (found == labels_.end()) found = labels_.emplace(key, locale::DateLabels(key)).first;
    const auto toDate = [](const QDateTime& time) { return Date::fromUnixSeconds(time.toMSecsSinceEpoch() / 1000.0); };
    return QString::fromStdString(TessalTaskDatePresentation::label(toDate(date), toDate(reference), found->second));
}

}  // namespace tessal

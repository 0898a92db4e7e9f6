#include "Tessal/Transcript/TessalTaskClock.h"

#include <map>

#include "Platform/Immortal.h"
#include "TessalApp/Transcript/TessalTaskDatePresentation.h"

namespace tessal {

namespace {

// The formatters of each language, read and filled on the main thread alone.
std::map<std::string, locale::DateLabels>& sharedLabels() {
    static auto& labels = immortal<std::map<std::string, locale::DateLabels>>();
    return labels;
}

// Builds each formatter a label uses at its first use: today's, and an older day's.
locale::DateLabels& labelsOf(const std::string& language) {
    auto& labels = sharedLabels();
    auto found = labels.find(language);
    if (found == labels.end()) found = labels.emplace(language, locale::DateLabels(language)).first;
    return found->second;
}

}  // namespace

void TessalTaskClock::prepare(const std::string& language) {
    // On the main thread once the start's own events are done, not on a worker: a worker
    // still building them when a quick quit runs the exit handlers would read the
    // settings and texts those handlers free.
    QTimer::singleShot(0, Qt::CoarseTimer, [language] {
        auto& labels = labelsOf(language);
        const Date now = Date::now();
        (void)TessalTaskDatePresentation::label(now, now, labels);
        (void)labels.mediumDateShortTime(now);
    });
}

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
    auto& labels = labelsOf(language.toStdString());
    const auto toDate = [](const QDateTime& time) { return Date::fromUnixSeconds(time.toMSecsSinceEpoch() / 1000.0); };
    return QString::fromStdString(TessalTaskDatePresentation::label(toDate(date), toDate(reference), labels));
}

}  // namespace tessal

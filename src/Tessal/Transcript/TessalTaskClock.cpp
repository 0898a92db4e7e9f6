#include "Tessal/Transcript/TessalTaskClock.h"

#include <map>
#include <memory>
#include <mutex>

#include "Platform/MainExecutor.h"
#include "TessalApp/Transcript/TessalTaskDatePresentation.h"

namespace tessal {

namespace {

// The formatters of each language, read and filled on the main thread alone.
std::map<std::string, locale::DateLabels>& sharedLabels() {
    static std::map<std::string, locale::DateLabels> labels;
    return labels;
}

// Those built off the main thread, which the main thread takes when it finds the lock free
// (it never waits for it) and builds its own otherwise.
struct Prepared {
    std::mutex mutex;
    std::map<std::string, locale::DateLabels> labels;
};

const std::shared_ptr<Prepared>& prepared() {
    static const auto shared = std::make_shared<Prepared>();
    return shared;
}

}  // namespace

void TessalTaskClock::prepare(const std::string& language) {
    startDetachedWork({}, [shared = prepared(), language] {
        locale::DateLabels labels(language);
        // Each formatter a label uses is built at its first use: today's, and an older day's.
        const Date now = Date::now();
        (void)TessalTaskDatePresentation::label(now, now, labels);
        (void)labels.mediumDateShortTime(now);
        const std::lock_guard lock(shared->mutex);
        shared->labels.try_emplace(language, std::move(labels));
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
    const std::string key = language.toStdString();
    auto& labels = sharedLabels();
    auto found = labels.find(key);
    if (found == labels.end()) {
        const auto& shared = prepared();
        std::unique_lock lock(shared->mutex, std::try_to_lock);
        const auto ready = lock ? shared->labels.find(key) : shared->labels.end();
        found = labels.emplace(key, ready != shared->labels.end() ? ready->second : locale::DateLabels(key)).first;
    }
    const auto toDate = [](const QDateTime& time) { return Date::fromUnixSeconds(time.toMSecsSinceEpoch() / 1000.0); };
    return QString::fromStdString(TessalTaskDatePresentation::label(toDate(date), toDate(reference), found->second));
}

}  // namespace tessal

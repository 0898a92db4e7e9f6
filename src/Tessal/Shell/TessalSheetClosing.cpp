#include "Tessal/Shell/TessalSheetClosing.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

namespace tessal {
namespace {

// Far longer than the keyboard takes to leave a hidden window, short enough that a sheet
// whose close is refused comes back while the user still looks for it.
constexpr int kFallbackMilliseconds = 1000;

// Another window of ours stays on screen to take the keyboard: closing the last one ends
// the application anyway.
bool anotherWindowShown(const QWindow* window) {
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [window](const QWindow* other) {
        return other != window && other->isVisible() && other->type() != Qt::Popup && other->type() != Qt::ToolTip;
    });
}

}  // namespace

TessalSheetClosing::TessalSheetClosing(QObject* parent) : QObject(parent), fallback_(new QTimer(this)) {
    fallback_->setSingleShot(true);
    fallback_->setInterval(kFallbackMilliseconds);
    connect(fallback_, &QTimer::timeout, this, &TessalSheetClosing::closeWaiting);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        application->installEventFilter(this);
        // The X server sends a window's focus-out after the keys it sent to it: once the
        // keyboard is elsewhere, nothing more is on its way to the hidden sheets.
        connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
            const bool stillThere = std::any_of(waiting_.begin(), waiting_.end(),
                                                [focused](const QPointer<QWindow>& sheet) { return sheet == focused; });
            if (!stillThere) closeWaiting();
        });
    }
}

int TessalSheetClosing::waiting() const {
    return static_cast<int>(std::count_if(waiting_.begin(), waiting_.end(),
                                          [](const QPointer<QWindow>& sheet) { return !sheet.isNull(); }));
}

bool TessalSheetClosing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || !watched->isWindowType()) return false;
    auto* window = static_cast<QWindow*>(watched);
    if (window == passing_) return false;
    // Only a visible window that has the keyboard can have keys on their way to it.
    if (!window->isVisible() || QGuiApplication::focusWindow() != window || !anotherWindowShown(window)) return false;
    const auto known = std::find(waiting_.begin(), waiting_.end(), window);
    if (known == waiting_.end()) waiting_.emplace_back(window);
    window->setVisible(false);
    fallback_->start();
    return true;
}

void TessalSheetClosing::closeWaiting() {
    fallback_->stop();
    auto sheets = std::move(waiting_);
    waiting_.clear();
    for (const auto& sheet : sheets) {
        if (!sheet) continue;
        passing_ = sheet;
        const bool closed = sheet->close();
        passing_ = nullptr;
        // Refused (a question must be answered first): it is shown again as it was.
        if (!closed && sheet) {
            sheet->setVisible(true);
            sheet->requestActivate();
        }
    }
}

}  // namespace tessal

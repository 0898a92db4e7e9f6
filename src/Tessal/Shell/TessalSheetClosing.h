#pragma once

// Closes a window that has the keyboard (a sheet, a second window) without losing the keys
// already on their way to it: closing destroys a window's native window, and the X
// server may have sent it keys the user typed right after the one that closed it (a
// Ctrl+Q after Return), which are then dropped unread. Such a window is hidden at once and
// closed only once the keyboard has left it, when no key is addressed to it any more; a
// close the window refuses shows it again. The last window shown closes at once, as the
// application ends with it. One application event filter.

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <vector>

class QTimer;

namespace tessal {

class TessalSheetClosing : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; lives as long as `parent`.
    explicit TessalSheetClosing(QObject* parent = nullptr);

    // The sheets hidden and not closed yet.
    int waiting() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeWaiting();

    std::vector<QPointer<QWindow>> waiting_;
    // The close this filter passes on itself.
    QWindow* passing_ = nullptr;
    // Should the keyboard never be seen leaving (no window of ours takes it), the sheets
    // close all the same.
    QTimer* fallback_ = nullptr;
};

}  // namespace tessal

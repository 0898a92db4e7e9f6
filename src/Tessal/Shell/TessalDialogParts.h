#pragma once

// Puts the application's own parts into Qt's non-native file and folder dialogs, which
// draw a file's name as rich text (a file named "<b>R&D" shows a bold "R"), a path bar
// unreadable on the dark palette and a white file dialog that loses the name to save under
// at every change of folder: the label of each listed file or folder, the path bar (folder
// buttons, a named "up" button, the typed path) and the file dialog itself are ours, in plain
// text and the application's colours. One URL interceptor on the QML engine; every other
// address passes unchanged.

#include <QQmlAbstractUrlInterceptor>
#include <QUrl>

namespace tessal {

class TessalDialogParts : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override;
};

}  // namespace tessal

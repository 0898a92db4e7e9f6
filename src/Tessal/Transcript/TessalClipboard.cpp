/*
 * Reads and writes plain text straight through QGuiApplication's clipboard, so nothing is cached
 * and a QGuiApplication must exist.
 */
#include "Tessal/Transcript/TessalClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tessal {

void TessalClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString TessalClipboard::text() const { return QGuiApplication::clipboard()->text(); }

}  // namespace tessal

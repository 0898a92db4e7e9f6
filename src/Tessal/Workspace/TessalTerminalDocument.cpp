/*
 * Edits one text document in place and, after each edit, works out the emptiness flag again and
 * signals the change. The document is held by a QPointer, so it reads as null once destroyed, and
 * the edits then do nothing.
 */
#include "Tessal/Workspace/TessalTerminalDocument.h"

#include <QTextCursor>
#include <QTextDocument>

namespace tessal::workspace {

void TessalTerminalDocument::setDocument(QQuickTextDocument* document) {
    if (document_ == document) return;
    document_ = document;
    emit documentChanged();
    changed();
}

void TessalTerminalDocument::append(const QString& text) {
    if (!document_ || text.isEmpty()) return;
    QTextCursor cursor(document_->textDocument());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    changed();
}

void TessalTerminalDocument::reset(const QString& text) {
    if (!document_) return;
    document_->textDocument()->setPlainText(text);
    changed();
}

void TessalTerminalDocument::dropFirst(int characters) {
    if (!document_ || characters <= 0) return;
    QTextCursor cursor(document_->textDocument());
    cursor.setPosition(0);
    // characterCount() includes the closing paragraph separator, so the last valid position is one
    // less: "abc" counts 4, and a drop of 10 selects up to 3.
    cursor.setPosition(std::min(characters, document_->textDocument()->characterCount() - 1), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    changed();
}

void TessalTerminalDocument::changed() {
    empty_ = !document_ || document_->textDocument()->isEmpty();
    emit contentChanged();
}

}  // namespace tessal::workspace

/*
 * Follows one text document at a time and caches its text, announcing a change only when the new
 * text differs from the cached copy.
 */
#include "Tessal/Composer/TessalDraftSync.h"

#include <QTextDocument>

namespace tessal {

QString TessalDraftSync::rawText(const QTextDocument& document) {
    QString text = document.toRawText();
    for (QChar& character : text) {
        if (character == QChar::ParagraphSeparator || character == QChar::LineSeparator) character = u'\n';
    }
    return text;
}

void TessalDraftSync::setDocument(QQuickTextDocument* document) {
    if (document == document_) return;
    // The old document is disconnected first, or its edits would still trigger read(). The call to
    // read() below then loads the new text, or empties the cache for null.
    disconnect(connection_);
    document_ = document;
    if (document && document->textDocument())
        connection_ = connect(document->textDocument(), &QTextDocument::contentsChanged, this, &TessalDraftSync::read);
    read();
    emit documentChanged();
}

void TessalDraftSync::read() {
    const QString text = document_ && document_->textDocument() ? rawText(*document_->textDocument()) : QString();
    if (text == text_) return;
    text_ = text;
    emit textChanged();
}

}  // namespace tessal

/*
 * Keeps the line distance of a text document's blocks at one value: setting the document or the
 * spacing goes over all of its text, a later edit over the blocks it touched.
 */
#include "Tessal/Transcript/TessalTextSpacing.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tessal {

void TessalTextSpacing::setDocument(QQuickTextDocument* document) {
    if (document == document_) return;
    // Edits of the old document would otherwise still call apply, with positions that mean nothing
    // in the new one.
    disconnect(connection_);
    document_ = document;
    text_ = document ? document->textDocument() : nullptr;
    if (text_) {
        connection_ = connect(text_, &QTextDocument::contentsChange, this,
                              [this](int position, int, int added) { apply(position, position + added); });
        apply(0, text_->characterCount());
    }
    emit documentChanged();
}

void TessalTextSpacing::setLineSpacing(qreal spacing) {
    if (spacing == lineSpacing_) return;
    lineSpacing_ = spacing;
    if (text_) apply(0, text_->characterCount());
    emit lineSpacingChanged();
}

void TessalTextSpacing::apply(int from, int to) {
    // Merging a block format changes the document, which can emit contentsChange and call apply
    // again; the flag stops that recursion.
    if (applying_ || !text_) return;
    applying_ = true;
    for (QTextBlock block = text_->findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        if (block.blockFormat().lineHeightType() == QTextBlockFormat::LineDistanceHeight &&
            block.blockFormat().lineHeight() == lineSpacing_)
            continue;
        QTextBlockFormat format;
        format.setLineHeight(lineSpacing_, QTextBlockFormat::LineDistanceHeight);
        QTextCursor cursor(block);
        cursor.mergeBlockFormat(format);
    }
    applying_ = false;
}

}  // namespace tessal

#pragma once

// Line spacing for a TextEdit, which has no line height of its own: every block of its
// document gets the given distance between lines, also after the text changes.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>

class QTextDocument;

namespace tessal {

class TessalTextSpacing : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TextSpacing)
    // The `textDocument` of the TextEdit.
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // Pixels between two lines of a paragraph.
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)
public:
    using QObject::QObject;

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    qreal lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(qreal spacing);

signals:
    void documentChanged();
    void lineSpacingChanged();

private:
    void apply(int from, int to);

    QPointer<QQuickTextDocument> document_;
    QPointer<QTextDocument> text_;
    QMetaObject::Connection connection_;
    qreal lineSpacing_ = 0;
    bool applying_ = false;
};

}  // namespace tessal

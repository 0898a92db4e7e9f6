#pragma once

// The message field's text as the draft keeps it. A QML TextArea turns U+00A0 into a
// space in its `text`, so a binding to `text` would change pasted text; this reads the
// document's raw text instead (only block and line separators become line feeds) and
// tells the field whether a draft set from outside differs, so that the field is
// rewritten, and its cursor moved, only when it must be.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>

class QTextDocument;

namespace tessal {

class TessalDraftSync : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DraftSync)
    // The `textDocument` of the field.
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // The field's text with every character as typed or pasted.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    using QObject::QObject;

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    const QString& text() const { return text_; }

    // Whether the field must be rewritten to show `draft`.
    Q_INVOKABLE bool differs(const QString& draft) const { return draft != text_; }

    static QString rawText(const QTextDocument& document);

signals:
    void documentChanged();
    void textChanged();

private:
    void read();

    QPointer<QQuickTextDocument> document_;
    QMetaObject::Connection connection_;
    QString text_;
};

}  // namespace tessal

#pragma once

// Puts the command output into a read-only TextEdit's document piece by piece: an
// appended chunk goes in at the end through a QTextCursor, so that a 200 KB recording is
// never set again as a whole (and laid out again) for every chunk. The text stays plain:
// escape sequences and carriage returns show as they came.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>

namespace tessal::workspace {

class TessalTerminalDocument : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TerminalDocument)
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // Whether the document holds any text.
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY contentChanged)
public:
    using QObject::QObject;

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    bool isEmpty() const { return empty_; }

    // Adds `text` at the end.
    Q_INVOKABLE void append(const QString& text);
    // Replaces everything with `text`.
    Q_INVOKABLE void reset(const QString& text);
    // Removes the first `characters` characters (the recording dropped its oldest part).
    Q_INVOKABLE void dropFirst(int characters);

signals:
    void documentChanged();
    // After every change of the text.
    void contentChanged();

private:
    void changed();

    QPointer<QQuickTextDocument> document_;
    bool empty_ = true;
};

}  // namespace tessal::workspace

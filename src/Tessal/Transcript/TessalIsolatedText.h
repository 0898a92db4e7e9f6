#pragma once

// Shows outside text isolated (text::isolated): the safe controls set
// `IsolatedText.active: true` on the text item that draws a name from outside, and its
// shown text is then kept isolated whenever its binding changes it. The binding stays in
// place; only the drawn words change, and only for text with right-to-left letters or
// directional controls. Stored and compared texts never pass through here.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace tessal {

class TessalIsolatedTextAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    explicit TessalIsolatedTextAttached(QObject* item);

    bool active() const { return active_; }
    void setActive(bool active);

    // `text` as it is shown: isolated where it needs to be. Items that draw outside text
    // themselves (the sidebar's drawn rows) show it through this too, and views call it as
    // `IsolatedText.shown(text)` for a name that carries outside text (a dialog's title).
    Q_INVOKABLE static QString shown(const QString& text);

signals:
    void activeChanged();

private slots:
    void isolate();

private:
    bool active_ = false;
};

class TessalIsolatedText : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(IsolatedText)
    QML_UNCREATABLE("IsolatedText is an attached property")
    QML_ATTACHED(TessalIsolatedTextAttached)
public:
    static TessalIsolatedTextAttached* qmlAttachedProperties(QObject* item) {
        return new TessalIsolatedTextAttached(item);
    }
};

}  // namespace tessal

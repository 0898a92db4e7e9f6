#pragma once

// Counts the pointer's real movements over the application's windows, as the QML
// singleton `PointerMotion`: a tool tip shows only once the pointer moved after it was
// asked for, so a control that slides under a resting pointer (the layout changed under
// it) shows none. Hover events that Qt makes up for a moved item are not counted.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointF>

namespace tessal {

class TessalPointerMotion : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PointerMotion)
    QML_SINGLETON
    Q_PROPERTY(int moves READ moves NOTIFY movesChanged)
public:
    explicit TessalPointerMotion(QObject* parent = nullptr);

    int moves() const { return moves_; }
    // The count a tool tip made now starts from: one less while a real move is being
    // delivered (its hover made the tool tip, so it shows), else the count itself.
    Q_INVOKABLE int startMark() const { return moves_ - (delivering_ ? 1 : 0); }

signals:
    void movesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int moves_ = 0;
    bool delivering_ = false;
    QPointF last_;
};

}  // namespace tessal

#pragma once

// The six named colours of the effort control, each read once from its colour asset in
// the application's resources (the danger colour when an asset cannot be read). The
// views read them as properties of one object.

#include <QColor>
#include <QObject>

namespace tessal {

class TessalColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor effortAccent READ effortAccent CONSTANT)
    Q_PROPERTY(QColor effortSparkle READ effortSparkle CONSTANT)
    Q_PROPERTY(QColor effortTrackEnd READ effortTrackEnd CONSTANT)
    Q_PROPERTY(QColor effortTrackInactive READ effortTrackInactive CONSTANT)
    Q_PROPERTY(QColor effortTrackMiddle READ effortTrackMiddle CONSTANT)
    Q_PROPERTY(QColor effortTrackStart READ effortTrackStart CONSTANT)
public:
    explicit TessalColors(QObject* parent = nullptr) : QObject(parent) {}

    static QColor effortAccent();
    static QColor effortSparkle();
    static QColor effortTrackEnd();
    static QColor effortTrackInactive();
    static QColor effortTrackMiddle();
    static QColor effortTrackStart();
};

}  // namespace tessal

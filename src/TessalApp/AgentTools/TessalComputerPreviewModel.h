#pragma once

// What the live computer preview card shows, read-only: the latest window image of the
// controlled application, the last action's feedback, the selected application, whether
// capture is allowed, and a message while there is no image. The automation centre's
// model implements it; the card (qml/AgentTools/ComputerPreviewCard.qml) reads it and
// asks it for the marker geometry, which is plain arithmetic here.

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "Platform/Date.h"
#include "TessalApp/AgentTools/TessalMacWorkContext.h"

namespace tessal {

namespace TessalComputerPreviewGeometry {
// How long a feedback's marker and footer stay.
inline constexpr double feedbackSeconds = 3;
// The image of `imageSize` fitted into `area`, centred; all zero for an empty image.
QRectF fittedRect(QSizeF imageSize, QSizeF area);
// The highlight of unit rectangle `unit` (fractions of the image) over the drawn image.
QRectF highlightRect(const QRectF& unit, const QRectF& drawn);
// The pointer marker's centre: the unit rectangle's middle, kept 14 pixels inside.
QPointF pointerCenter(const QRectF& unit, const QRectF& drawn);
// Less than three seconds from `sentAt` to `now`; a negative difference counts.
bool isRecent(Date sentAt, Date now);
}  // namespace TessalComputerPreviewGeometry

class TessalComputerPreviewModel : public QObject {
    Q_OBJECT
    // A new picture changes only these two, so that a frame re-reads nothing else.
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY previewImageChanged)
    Q_PROPERTY(QSizeF previewSize READ previewSize NOTIFY previewImageChanged)
    Q_PROPERTY(bool previewCovered READ previewCovered NOTIFY previewImageChanged)
    Q_PROPERTY(QString selectedApplicationName READ selectedApplicationName NOTIFY changed)
    Q_PROPERTY(bool screenCaptureGranted READ screenCaptureGranted NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY changed)
public:
    using QObject::QObject;

    // The image's address for the view ("image://..."), empty without one.
    virtual QString previewSource() const = 0;
    virtual QSizeF previewSize() const = 0;
    // Another window lies over part of the pictured one, which the card then says.
    virtual bool previewCovered() const = 0;
    // The application the preview shows, by id, and its name.
    virtual QString previewApplicationID() const = 0;
    virtual QString selectedApplicationID() const = 0;
    virtual QString selectedApplicationName() const = 0;
    virtual bool screenCaptureGranted() const = 0;
    virtual QString message() const = 0;
    virtual bool isWorking() const = 0;
    virtual std::optional<TessalComputerActionFeedback> feedback() const = 0;
    // The feedback's frame as fractions of the previewed window; none outside it.
    virtual std::optional<QRectF> feedbackUnitRect() const = 0;

    // "Allow live preview": the capture consent, then a new look.
    Q_INVOKABLE void allowLivePreview();
    Q_INVOKABLE virtual void stopTask() {}
    // The footer's check-mark title while a feedback of the selected application is
    // recent; else empty. Read once a second by the card.
    Q_INVOKABLE QString recentFeedbackTitle() const;
    // {"highlight": QRectF, "pointer": QPointF} in the area, or empty without a marker.
    Q_INVOKABLE QVariantMap marker(double areaWidth, double areaHeight) const;

    void setConsent(std::shared_ptr<TessalDesktopControlConsent> consent) { consent_ = std::move(consent); }
    // Tests move time.
    std::function<Date()> now = [] { return Date::now(); };

signals:
    void changed();
    void previewImageChanged();

protected:
    virtual void refresh() {}

private:
    std::shared_ptr<TessalDesktopControlConsent> consent_;
};

}  // namespace tessal

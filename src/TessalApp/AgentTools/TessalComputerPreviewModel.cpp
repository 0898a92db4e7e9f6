/*
 * Places the live preview's highlight and pointer over the picture and decides how long they and
 * the footer title stay. The image is first fitted into the card's area, and the feedback's unit
 * rectangle is then mapped onto that fitted rectangle, so both marks follow the drawn picture and
 * not the empty bands beside it. Marker and title are worked out afresh at each call from the
 * model's getters and its replaceable clock.
 */
#include "TessalApp/AgentTools/TessalComputerPreviewModel.h"

#include <algorithm>

#include "TessalApp/AgentTools/TessalComputerPointerGeometry.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"

namespace tessal {

namespace TessalComputerPreviewGeometry {

QRectF fittedRect(QSizeF imageSize, QSizeF area) {
    // The negated comparisons also catch a NaN size, and they keep the division below from meeting
    // a zero.
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0)) return {};
    // The smaller ratio lets the whole image fit: 200 x 100 in an area of 100 x 100 gives 0.5, so
    // 100 x 50 with 25 pixels free above and below.
    const double scale = std::min(area.height() / imageSize.height(), area.width() / imageSize.width());
    const double width = imageSize.width() * scale;
    const double height = imageSize.height() * scale;
    return {(area.width() - width) * 0.5, (area.height() - height) * 0.5, width, height};
}

QRectF highlightRect(const QRectF& unit, const QRectF& drawn) {
    return {drawn.x() + unit.x() * drawn.width(), drawn.y() + unit.y() * drawn.height(), unit.width() * drawn.width(),
            unit.height() * drawn.height()};
}

QPointF pointerCenter(const QRectF& unit, const QRectF& drawn) {
    const auto center = TessalComputerPointerGeometry::clampedCenter(
        {drawn.x() + unit.center().x() * drawn.width(), drawn.y() + unit.center().y() * drawn.height()},
        {drawn.x(), drawn.y(), drawn.width(), drawn.height()}, TessalComputerPointerGeometry::markerSize);
    return {center.x, center.y};
}

bool isRecent(Date sentAt, Date now) { return now.secondsSince(sentAt) < feedbackSeconds; }

}  // namespace TessalComputerPreviewGeometry

void TessalComputerPreviewModel::allowLivePreview() {
    // Consent is stored first, so that the new look already finds capture allowed.
    if (consent_) consent_->setCaptureAllowed(true);
    refresh();
    emit changed();
}

QString TessalComputerPreviewModel::recentFeedbackTitle() const {
    const auto shown = feedback();
    if (!shown || QString::fromStdString(shown->applicationID) != selectedApplicationID() ||
        !TessalComputerPreviewGeometry::isRecent(shown->sentAt, now()))
        return {};
    return QString::fromStdString(shown->title);
}

QVariantMap TessalComputerPreviewModel::marker(double areaWidth, double areaHeight) const {
    const auto shown = feedback();
    const auto unit = feedbackUnitRect();
    // The feedback must belong to the pictured application, not the selected one as for the title,
    // since the marker is drawn on that picture.
    if (!shown || !shown->targetFrame || !unit ||
        QString::fromStdString(shown->applicationID) != previewApplicationID() ||
        !TessalComputerPreviewGeometry::isRecent(shown->sentAt, now()))
        return {};
    const auto drawn = TessalComputerPreviewGeometry::fittedRect(previewSize(), QSizeF(areaWidth, areaHeight));
    return {{QStringLiteral("highlight"), TessalComputerPreviewGeometry::highlightRect(*unit, drawn)},
            {QStringLiteral("pointer"), TessalComputerPreviewGeometry::pointerCenter(*unit, drawn)}};
}

}  // namespace tessal

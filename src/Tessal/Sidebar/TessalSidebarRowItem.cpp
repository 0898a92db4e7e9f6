/*
 * Draws one sidebar row and keeps its measured layout in a cache. Setters that can move or cut the
 * text go through layoutChanged, which drops the cache, sets the implicit height, signals and asks
 * for a repaint; those that change only a colour or fill ask for the repaint alone. The layout is
 * built again on the next read, by paint or by a getter, so changes with no read between them cost
 * one layout.
 */
#include "Tessal/Sidebar/TessalSidebarRowItem.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QPainter>
#include <algorithm>

#include "Tessal/Transcript/TessalIsolatedText.h"

namespace tessal {

namespace {

// The row's measures, as the list's other rows are placed.
constexpr qreal kInset = 8;  // from each end of the row to its first and last part
// The column of the leading glyph, which is centred from 8 to 24. A trailing glyph takes its
// measured advance instead.
constexpr qreal kGlyphWidth = 16;
constexpr qreal kLineGap = 2;  // between the title and the subtitle
constexpr qreal kMinimumHeight = 32;
// Both ends together: a text height of 30 asks for a row of 38, while 20 falls back to the minimum
// of 32.
constexpr qreal kVerticalPadding = 8;

// Qt refuses a pixel size of zero or less, so the size is held at 1 or more.
QFont textFont(int pixels) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, pixels));
    return font;
}

QFont iconFont(const TessalSidebarRowLook& look) {
    QFont font(look.iconFamily);
    font.setPixelSize(std::max(1, look.iconSize));
    return font;
}

}  // namespace

TessalSidebarRowItem::TessalSidebarRowItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptHoverEvents(true);
    setAntialiasing(true);
}

void TessalSidebarRowItem::setLook(TessalSidebarRowLook* look) {
    if (look_ == look) return;
    disconnect(lookConnection_);
    look_ = look;
    // The look has one signal for colours and sizes alike, so a new colour measures the texts
    // again too.
    if (look_) lookConnection_ = connect(look_, &TessalSidebarRowLook::changed, this, [this] { layoutChanged(); });
    emit lookChanged();
    layoutChanged();
}

void TessalSidebarRowItem::setTitle(const QString& title) {
    if (title_ == title) return;
    title_ = title;
    emit titleChanged();
    layoutChanged();
}

void TessalSidebarRowItem::setSubtitle(const QString& subtitle) {
    if (subtitle_ == subtitle) return;
    subtitle_ = subtitle;
    emit subtitleChanged();
    layoutChanged();
}

void TessalSidebarRowItem::setMuted(bool muted) {
    if (muted_ == muted) return;
    muted_ = muted;
    emit mutedChanged();
    // Only the pen colour depends on this, so the cached layout stays valid.
    update();
}

void TessalSidebarRowItem::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    emit selectedChanged();
    update();
}

void TessalSidebarRowItem::setMenuOpen(bool open) {
    if (menuOpen_ == open) return;
    menuOpen_ = open;
    emit menuOpenChanged();
    update();
}

void TessalSidebarRowItem::setLeadingGlyph(const QString& glyph) {
    if (leadingGlyph_ == glyph) return;
    leadingGlyph_ = glyph;
    emit leadingGlyphChanged();
    layoutChanged();
}

void TessalSidebarRowItem::setTrailingGlyph(const QString& glyph) {
    if (trailingGlyph_ == glyph) return;
    trailingGlyph_ = glyph;
    emit trailingGlyphChanged();
    layoutChanged();
}

void TessalSidebarRowItem::setTextLeft(qreal left) {
    if (textLeft_ == left) return;
    textLeft_ = left;
    emit textLeftChanged();
    layoutChanged();
}

void TessalSidebarRowItem::setTextRight(qreal right) {
    if (textRight_ == right) return;
    textRight_ = right;
    emit textRightChanged();
    layoutChanged();
}

QRectF TessalSidebarRowItem::titleRect() const { return laidOut().titleRect; }

bool TessalSidebarRowItem::titleTruncated() const { return laidOut().truncated; }

// The cache is dropped first, because both the new implicit height and the signal can lead to a
// read. Where the row's height follows its implicit height, setting it comes back here through
// geometryChange; that nested call computes the same height, so it goes no deeper.
void TessalSidebarRowItem::layoutChanged() {
    laidOut_ = false;
    if (look_) {
        const qreal titleHeight = QFontMetricsF(textFont(look_->titleSize)).height();
        const qreal textHeight =
            titleHeight + (subtitle_.isEmpty() ? 0 : QFontMetricsF(textFont(look_->subtitleSize)).height() + kLineGap);
        setImplicitHeight(std::max(kMinimumHeight, textHeight + kVerticalPadding));
    }
    emit textLayoutChanged();
    update();
}

void TessalSidebarRowItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A row that only moves, as in scrolling, keeps its layout: the rectangles are in its own
    // coordinates.
    if (newGeometry.size() != oldGeometry.size()) layoutChanged();
}

const TessalSidebarRowItem::Layout& TessalSidebarRowItem::laidOut() const {
    if (laidOut_) return layout_;
    laidOut_ = true;
    // Starts from empty, so that a subtitle or trailing glyph since removed leaves no old
    // rectangle or text behind. Without a look this empty layout is what stays cached.
    layout_ = {};
    if (!look_) return layout_;
    qreal right = textRight_;
    if (!trailingGlyph_.isEmpty()) {
        const qreal advance = QFontMetricsF(iconFont(*look_)).horizontalAdvance(trailingGlyph_);
        // In a row 200 wide, a glyph with an advance of 12 begins at 180, and the texts end at 172
        // or at textRight, whichever is less.
        layout_.trailingRect = QRectF(width() - kInset - advance, 0, advance, height());
        right = std::min(right, layout_.trailingRect.left() - kInset);
    }
    const QFontMetricsF titleMetrics(textFont(look_->titleSize));
    const QFontMetricsF subtitleMetrics(textFont(look_->subtitleSize));
    const qreal x = textLeft_;
    // Held at zero because the ends can cross: the defaults, 8 on the left and 0 on the right,
    // would give -8. From here on the name hides the item's own width().
    const qreal width = std::max<qreal>(0, right - x);
    const bool hasSubtitle = !subtitle_.isEmpty();
    const qreal textHeight = titleMetrics.height() + (hasSubtitle ? subtitleMetrics.height() + kLineGap : 0);
    // Centres title and subtitle as one block: a text height of 31 in a row of 40 begins at 4.5.
    const qreal top = (height() - textHeight) / 2;
    layout_.titleRect = QRectF(x, top, width, titleMetrics.height());
    const QString title = TessalIsolatedTextAttached::shown(title_);
    layout_.title = titleMetrics.elidedText(title, Qt::ElideRight, width);
    // Compared with the isolated text, not with title_, so that characters added by the isolation
    // don't count as a cut.
    layout_.truncated = layout_.title != title;
    if (hasSubtitle) {
        layout_.subtitleRect = QRectF(x, layout_.titleRect.bottom() + kLineGap, width, subtitleMetrics.height());
        layout_.subtitle =
            subtitleMetrics.elidedText(TessalIsolatedTextAttached::shown(subtitle_), Qt::ElideRight, width);
    }
    return layout_;
}

void TessalSidebarRowItem::paint(QPainter* painter) {
    if (!look_) return;
    const Layout& layout = laidOut();
    // Selection wins over hover: a selected row keeps its fill under the pointer or with its menu
    // open.
    const QColor fill =
        selected_ ? look_->selectedFill : (hovered_ || menuOpen_ ? look_->hoverFill : QColor(Qt::transparent));
    if (fill.alpha() > 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(0, 0, width(), height()), look_->radius, look_->radius);
    }
    // Plain text only: QPainter never reads markup, and each text is one line.
    constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    constexpr int glyphFlags = Qt::AlignCenter | Qt::TextSingleLine;
    if (!leadingGlyph_.isEmpty() || !trailingGlyph_.isEmpty()) {
        painter->setFont(iconFont(*look_));
        painter->setPen(look_->mutedColor);
        if (!leadingGlyph_.isEmpty())
            painter->drawText(QRectF(kInset, 0, kGlyphWidth, height()), glyphFlags, leadingGlyph_);
        if (!trailingGlyph_.isEmpty()) painter->drawText(layout.trailingRect, glyphFlags, trailingGlyph_);
    }
    // The painter may still hold the icon font and its pen from the glyphs, so both are set again.
    painter->setFont(textFont(look_->titleSize));
    painter->setPen(muted_ ? look_->mutedColor : look_->textColor);
    painter->drawText(layout.titleRect, flags, layout.title);
    if (!layout.subtitle.isEmpty()) {
        painter->setFont(textFont(look_->subtitleSize));
        painter->setPen(look_->mutedColor);
        painter->drawText(layout.subtitleRect, flags, layout.subtitle);
    }
}

void TessalSidebarRowItem::hoverEnterEvent(QHoverEvent* event) {
    setHovered(true);
    // Ignored after it is noted, so that the hover can still reach other items.
    event->ignore();
}

void TessalSidebarRowItem::hoverLeaveEvent(QHoverEvent* event) {
    setHovered(false);
    event->ignore();
}

void TessalSidebarRowItem::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    emit hoveredChanged();
    update();
}

}  // namespace tessal

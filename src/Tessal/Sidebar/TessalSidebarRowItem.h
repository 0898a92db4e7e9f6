#pragma once

// A chat, folder or "Show more" row of the sidebar list drawn by a single item: the
// selection or hover fill, a glyph before the texts (a chat's bubble, a folder), the title
// and a subtitle under it, and a glyph at the end (a folder's chevron). A search's
// keystroke makes twenty or thirty rows in one frame, and as QML items each cost a dozen
// objects. The rows' marks, tool tips, clicks and accessibility stay in QML
// (Sidebar/SidebarEntryRow.qml), and so do the project rows with their buttons. The texts
// are drawn as plain text, isolated where their direction could run on.

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>

namespace tessal {

// What every row is drawn with: the palette's colours, the sizes and the icon font, set
// once for the list from the QML singletons that hold them.
class TessalSidebarRowLook : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SidebarRowLook)
    Q_PROPERTY(QColor textColor MEMBER textColor NOTIFY changed)
    Q_PROPERTY(QColor mutedColor MEMBER mutedColor NOTIFY changed)
    Q_PROPERTY(QColor selectedFill MEMBER selectedFill NOTIFY changed)
    Q_PROPERTY(QColor hoverFill MEMBER hoverFill NOTIFY changed)
    Q_PROPERTY(qreal radius MEMBER radius NOTIFY changed)
    Q_PROPERTY(int titleSize MEMBER titleSize NOTIFY changed)
    Q_PROPERTY(int subtitleSize MEMBER subtitleSize NOTIFY changed)
    Q_PROPERTY(QString iconFamily MEMBER iconFamily NOTIFY changed)
    Q_PROPERTY(int iconSize MEMBER iconSize NOTIFY changed)
public:
    using QObject::QObject;

    QColor textColor{Qt::white};
    QColor mutedColor{Qt::gray};
    QColor selectedFill{Qt::darkGray};
    QColor hoverFill{Qt::transparent};
    qreal radius = 8;
    int titleSize = 13;
    int subtitleSize = 10;
    QString iconFamily;
    int iconSize = 13;

signals:
    void changed();
};

class TessalSidebarRowItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SidebarRowItem)
    Q_PROPERTY(tessal::TessalSidebarRowLook* look READ look WRITE setLook NOTIFY lookChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle NOTIFY subtitleChanged)
    // The title in the muted colour ("Show more").
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    // The row whose menu is open: filled as under the pointer while the menu shows.
    Q_PROPERTY(bool menuOpen READ menuOpen WRITE setMenuOpen NOTIFY menuOpenChanged)
    // Icon-font glyphs before the texts and at the row's end; empty: none.
    Q_PROPERTY(QString leadingGlyph READ leadingGlyph WRITE setLeadingGlyph NOTIFY leadingGlyphChanged)
    Q_PROPERTY(QString trailingGlyph READ trailingGlyph WRITE setTrailingGlyph NOTIFY trailingGlyphChanged)
    // Where the texts begin (after a leading glyph's column, whether or not the icon font
    // draws it) and where they end at most (8 pixels before the marks that the QML row
    // adds), in the row's coordinates; they also end 8 pixels before a trailing glyph.
    Q_PROPERTY(qreal textLeft READ textLeft WRITE setTextLeft NOTIFY textLeftChanged)
    Q_PROPERTY(qreal textRight READ textRight WRITE setTextRight NOTIFY textRightChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
    // Where the title is drawn, and whether it had to be cut short to fit.
    Q_PROPERTY(QRectF titleRect READ titleRect NOTIFY textLayoutChanged)
    Q_PROPERTY(bool titleTruncated READ titleTruncated NOTIFY textLayoutChanged)
public:
    explicit TessalSidebarRowItem(QQuickItem* parent = nullptr);

    TessalSidebarRowLook* look() const { return look_; }
    void setLook(TessalSidebarRowLook* look);
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString subtitle() const { return subtitle_; }
    void setSubtitle(const QString& subtitle);
    bool muted() const { return muted_; }
    void setMuted(bool muted);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool menuOpen() const { return menuOpen_; }
    void setMenuOpen(bool open);
    QString leadingGlyph() const { return leadingGlyph_; }
    void setLeadingGlyph(const QString& glyph);
    QString trailingGlyph() const { return trailingGlyph_; }
    void setTrailingGlyph(const QString& glyph);
    qreal textLeft() const { return textLeft_; }
    void setTextLeft(qreal left);
    qreal textRight() const { return textRight_; }
    void setTextRight(qreal right);
    bool hovered() const { return hovered_; }
    QRectF titleRect() const;
    bool titleTruncated() const;
    // The texts as drawn: isolated, and cut short where they do not fit.
    QString shownTitle() const { return laidOut().title; }
    QString shownSubtitle() const { return laidOut().subtitle; }

    void paint(QPainter* painter) override;

signals:
    void lookChanged();
    void titleChanged();
    void subtitleChanged();
    void mutedChanged();
    void selectedChanged();
    void menuOpenChanged();
    void leadingGlyphChanged();
    void trailingGlyphChanged();
    void textLeftChanged();
    void textRightChanged();
    void hoveredChanged();
    void textLayoutChanged();

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    struct Layout {
        QString title;  // as drawn: isolated and elided
        QString subtitle;
        QRectF titleRect;
        QRectF subtitleRect;
        QRectF trailingRect;
        bool truncated = false;
    };
    // The row's parts as they fit it now, made again after a change of text, size or look.
    const Layout& laidOut() const;
    void layoutChanged();
    void setHovered(bool hovered);

    QPointer<TessalSidebarRowLook> look_;
    QMetaObject::Connection lookConnection_;
    QString title_;
    QString subtitle_;
    bool muted_ = false;
    bool selected_ = false;
    bool menuOpen_ = false;
    QString leadingGlyph_;
    QString trailingGlyph_;
    qreal textLeft_ = 8;
    qreal textRight_ = 0;
    bool hovered_ = false;
    mutable Layout layout_;
    mutable bool laidOut_ = false;
};

}  // namespace tessal

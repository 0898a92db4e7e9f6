#pragma once

// The reply text of one assistant message as the views draw it: its display text and
// two levels of list models (segments, and the lines of each prose segment) that change
// only where the text changed, so that a streamed reply relays out only its last line.
// The rules themselves are in TessalMarkdownText.h.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "Tessal/Transcript/TessalMarkdownText.h"

namespace tessal {

// The rows of one prose segment: kind ("blank", "heading", "bullet", "quote", "text"),
// level (headings 1 to 3) and html (escaped, whitespace kept); a line too long for rich
// text is shown as typed, a row per piece, with isPlain and plainText.
class TessalMarkdownLines : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { KindRole = Qt::UserRole + 1, LevelRole, HtmlRole, IsPlainRole, PlainTextRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the text; only rows whose line changed are reported.
    void setText(const QString& text);

    // What the line views read: the kind's name, and a line's inline text as a
    // document of escaped rich text.
    static QString kindName(markdown::LineKind kind);
    static QString lineHtml(QStringView inlineText);

private:
    struct Line {
        QString source;
        markdown::LineKind kind = markdown::LineKind::text;
        int level = 0;
        QString html;
        bool plain = false;
    };
    // The rows of the line `source`.
    static void appendRows(QStringView source, std::vector<Line>& rows);
    std::vector<Line> lines_;
};

// The segments: segmentId, isCode, language (the fence's tag, empty when it has none),
// hasLanguage, code (the text of a code segment) and lines (a TessalMarkdownLines).
class TessalMarkdownSegments : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { SegmentIdRole = Qt::UserRole + 1, IsCodeRole, LanguageRole, HasLanguageRole, CodeRole, LinesRole };
    using QAbstractListModel::QAbstractListModel;
    ~TessalMarkdownSegments() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSegments(const std::vector<markdown::Segment>& segments);

private:
    struct Row {
        markdown::Segment segment;
        std::unique_ptr<TessalMarkdownLines> lines;
    };
    std::unique_ptr<TessalMarkdownLines> linesFor(const markdown::Segment& segment);
    std::vector<Row> rows_;
};

class TessalMarkdownDocument : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MarkdownDocument)
    // The whole message text.
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    // The text shown and copied (tool-call tags at line ends removed).
    Q_PROPERTY(QString displayContent READ displayContent NOTIFY displayContentChanged)
    // The display text as a screen reader says it (markdown::spokenText), made when read.
    Q_PROPERTY(QString spokenText READ spokenText NOTIFY displayContentChanged)
    Q_PROPERTY(QAbstractListModel* segments READ segments CONSTANT)
public:
    explicit TessalMarkdownDocument(QObject* parent = nullptr);

    const QString& content() const { return content_; }
    void setContent(const QString& content);
    const QString& displayContent() const { return parse_.displayContent(); }
    QString spokenText() const { return markdown::spokenText(parse_.displayContent()); }
    QAbstractListModel* segments() { return &segments_; }

signals:
    void contentChanged();
    void displayContentChanged();

private:
    QString content_;
    markdown::Parse parse_;
    TessalMarkdownSegments segments_;
};

}  // namespace tessal

/*
 * Turns message text into two levels of list models that are edited in place instead of rebuilt.
 * TessalMarkdownDocument::setContent feeds the text to its markdown::Parse and passes the segments
 * on; TessalMarkdownSegments matches them to its rows by position and gives the content of a prose
 * segment to the TessalMarkdownLines owned by that row. That model classifies and renders the
 * lines and compares them with the rows it holds. Each level signals only its own changes, so an
 * edit within prose appears in the nested model and not on the segment row.
 */
#include "Tessal/Transcript/TessalMarkdownDocument.h"

#include "Platform/Immortal.h"

namespace tessal {

// ---- Lines ------------------------------------------------------------------------

QString TessalMarkdownLines::kindName(markdown::LineKind kind) {
    switch (kind) {
        case markdown::LineKind::blank:
            return QStringLiteral("blank");
        case markdown::LineKind::heading:
            return QStringLiteral("heading");
        case markdown::LineKind::bullet:
            return QStringLiteral("bullet");
        case markdown::LineKind::quote:
            return QStringLiteral("quote");
        case markdown::LineKind::text:
            break;
    }
    // Reached for text and for a value outside the enumeration alike.
    return QStringLiteral("text");
}

// Wraps the fragment from inlineHtml in a single paragraph. pre-wrap is what keeps the runs of
// spaces that inlineHtml preserves, since HTML would otherwise collapse them.
QString TessalMarkdownLines::lineHtml(QStringView inlineText) {
    // Qt's rich text draws <code> in the paragraph's font whatever a style sheet says, so
    // each code span carries its monospaced font and the palette's code background
    // (AppPalette.field) itself. The text is escaped, so "<code>" can only be the tag.
    static const auto& codeSpan =
        immortal<QString>(QStringLiteral("<code style=\"font-family:'DejaVu Sans Mono';background-color:#2d2d2d\">"));
    // The paragraph brings the 5 pixels between lines that the line's view (TextSpacing)
    // keeps, so that the view finds them set and the line is laid out once, not twice.
    return QStringLiteral(
               "<html><head><style>a { color: #83c3ff; }</style></head><body><p "
               "style=\"margin:0;white-space:pre-wrap;line-height:5px;-qt-line-height-type:line-distance\">") +
           markdown::inlineHtml(inlineText).replace(QLatin1String("<code>"), codeSpan) +
           QStringLiteral("</p></body></html>");
}

int TessalMarkdownLines::rowCount(const QModelIndex& parent) const {
    // Rows of a flat list have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TessalMarkdownLines::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(lines_.size())) return {};
    const Line& line = lines_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case KindRole:
            return kindName(line.kind);
        case LevelRole:
            return line.level;
        case HtmlRole:
            return line.html;
        case IsPlainRole:
            return line.plain;
        case PlainTextRole:
            // A rich row gives its text only as html and a plain row has empty html, so a delegate
            // has to look at isPlain to know which to read.
            return line.plain ? line.source : QString();
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalMarkdownLines::roleNames() const {
    return {{KindRole, "kind"},
            {LevelRole, "level"},
            {HtmlRole, "html"},
            {IsPlainRole, "isPlain"},
            {PlainTextRole, "plainText"}};
}

// Adds one row for a blank or rich line and one per piece for a plain line, so a row number is not
// a line number. Plain rows are cut from the whole source and lose its kind: an overlong "# "
// heading becomes text rows that still show the mark.
void TessalMarkdownLines::appendRows(QStringView source, std::vector<Line>& rows) {
    const markdown::LineClass lineClass = markdown::classifyLine(source);
    if (markdown::showsAsPlainText(lineClass)) {
        for (const QStringView piece : markdown::plainPieces(source))
            rows.push_back(Line{piece.toString(), markdown::LineKind::text, 0, {}, true});
        return;
    }
    Line line{source.toString(), lineClass.kind, lineClass.level, {}, false};
    if (lineClass.kind != markdown::LineKind::blank) line.html = lineHtml(lineClass.inlineText);
    rows.push_back(std::move(line));
}

// Builds the complete new row list, then brings lines_ to it: the shared rows are overwritten
// where they differ, then the tail is cut or extended. Rows are matched by position, not by
// searching for moved lines.
void TessalMarkdownLines::setText(const QString& text) {
    // Unchanged lines keep their rows (and their HTML).
    std::vector<Line> rows;
    std::size_t kept = 0;
    for (const QStringView source : QStringView(text).split(u'\n')) {
        // The counts stay equal only while every line so far was reused, so the first other line
        // ends reuse for good. When "a\nb\nc" becomes "a\nx\nc", "a" is copied while "x" and "c"
        // are rendered. Plain rows are never reused here, because one line may span several of
        // them and each holds only its piece.
        if (kept == rows.size() && kept < lines_.size() && !lines_[kept].plain && lines_[kept].source == source) {
            rows.push_back(lines_[kept]);
            ++kept;
            continue;
        }
        appendRows(source, rows);
    }
    const std::size_t shared = std::min(rows.size(), lines_.size());
    for (std::size_t row = 0; row < shared; ++row) {
        Line& line = lines_[row];
        // Kind, level and html all follow from source and plain, so these two settle equality. In
        // the example above "c" compares equal here and only row 1 is reported.
        if (line.source == rows[row].source && line.plain == rows[row].plain) continue;
        line = std::move(rows[row]);
        const QModelIndex changed = index(static_cast<int>(row));
        emit dataChanged(changed, changed);
    }
    if (rows.size() < lines_.size()) {
        // The range is inclusive, and QAbstractItemModel needs it announced before lines_ changes.
        beginRemoveRows({}, static_cast<int>(rows.size()), static_cast<int>(lines_.size()) - 1);
        lines_.resize(rows.size());
        endRemoveRows();
    } else if (rows.size() > lines_.size()) {
        beginInsertRows({}, static_cast<int>(lines_.size()), static_cast<int>(rows.size()) - 1);
        for (std::size_t row = lines_.size(); row < rows.size(); ++row) lines_.push_back(std::move(rows[row]));
        endInsertRows();
    }
}

// ---- Segments ---------------------------------------------------------------------

TessalMarkdownSegments::~TessalMarkdownSegments() = default;

int TessalMarkdownSegments::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TessalMarkdownSegments::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case SegmentIdRole:
            return row.segment.id;
        case IsCodeRole:
            return row.segment.isCode;
        case LanguageRole:
            return row.segment.language.value_or(QString());
        case HasLanguageRole:
            return row.segment.language.has_value();
        case CodeRole:
            return row.segment.isCode ? row.segment.content : QString();
        case LinesRole:
            // A null pointer for a code segment. The row owns the object, which is destroyed with
            // it.
            return QVariant::fromValue<QObject*>(row.lines.get());
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalMarkdownSegments::roleNames() const {
    return {{SegmentIdRole, "segmentId"},     {IsCodeRole, "isCode"}, {LanguageRole, "language"},
            {HasLanguageRole, "hasLanguage"}, {CodeRole, "code"},     {LinesRole, "lines"}};
}

std::unique_ptr<TessalMarkdownLines> TessalMarkdownSegments::linesFor(const markdown::Segment& segment) {
    if (segment.isCode) return nullptr;
    auto lines = std::make_unique<TessalMarkdownLines>();
    lines->setText(segment.content);
    return lines;
}

void TessalMarkdownSegments::setSegments(const std::vector<markdown::Segment>& segments) {
    // A segment that changes between prose and code gets a new row (and delegate);
    // every other keeps its row, and reports a change only when its text changed.
    std::size_t shared = std::min(segments.size(), rows_.size());
    // Finds the first position where prose and code swap; all rows from there on are replaced,
    // even those that would match. Rows prose, code, prose against segments prose, prose give
    // shared = 1: rows 1 and 2 are removed and one is inserted.
    for (std::size_t i = 0; i < shared; ++i) {
        if (rows_[i].segment.isCode != segments[i].isCode) {
            shared = i;
            break;
        }
    }
    for (std::size_t i = 0; i < shared; ++i) {
        Row& row = rows_[i];
        if (row.segment == segments[i]) continue;
        // Both flags have to be worked out before row.segment is overwritten. A change of prose
        // text needs no role, because the `lines` object stays the same and reports its own rows.
        const bool codeChanged = row.segment.isCode && row.segment.content != segments[i].content;
        const bool languageChanged = row.segment.language != segments[i].language;
        row.segment = segments[i];
        if (row.lines) row.lines->setText(row.segment.content);
        // segmentId is not among the roles: Parse numbers segments by position, so row i keeps id
        // i.
        QList<int> roles;
        if (codeChanged) roles << CodeRole;
        if (languageChanged) roles << LanguageRole << HasLanguageRole;
        if (!roles.isEmpty()) {
            const QModelIndex changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed, roles);
        }
    }
    if (shared < rows_.size()) {
        beginRemoveRows({}, static_cast<int>(shared), static_cast<int>(rows_.size()) - 1);
        rows_.resize(shared);
        endRemoveRows();
    }
    if (shared < segments.size()) {
        beginInsertRows({}, static_cast<int>(shared), static_cast<int>(segments.size()) - 1);
        for (std::size_t i = shared; i < segments.size(); ++i) rows_.push_back(Row{segments[i], linesFor(segments[i])});
        endInsertRows();
    }
}

// ---- Document ---------------------------------------------------------------------

TessalMarkdownDocument::TessalMarkdownDocument(QObject* parent) : QObject(parent) {
    // The empty text is one blank line to the parser, and blank text makes no segment, so the
    // model starts without rows.
    parse_.update(content_);
    segments_.setSegments(parse_.segments());
}

void TessalMarkdownDocument::setContent(const QString& content) {
    if (content == content_) return;
    content_ = content;
    // Has to be taken before update() replaces it. The two texts can change apart: appending
    // "\n<tool_call>" to "Done" changes the content but leaves the display text at "Done".
    const QString previousDisplay = parse_.displayContent();
    parse_.update(content_);
    // The models are brought up to date before either signal, so a handler already finds the new
    // rows.
    segments_.setSegments(parse_.segments());
    emit contentChanged();
    if (parse_.displayContent() != previousDisplay) emit displayContentChanged();
}

}  // namespace tessal

#include "Tessal/Transcript/TessalMarkdownDocument.h"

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
    return QStringLiteral("text");
}

QString TessalMarkdownLines::lineHtml(QStringView inlineText) {
    return QStringLiteral(
               "<html><head><style>a { color: #83c3ff; } code { font-family: 'DejaVu Sans Mono'; }</style>"
               "</head><body><p style=\"margin:0;white-space:pre-wrap\">") +
           markdown::inlineHtml(inlineText) + QStringLiteral("</p></body></html>");
}

int TessalMarkdownLines::rowCount(const QModelIndex& parent) const {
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
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalMarkdownLines::roleNames() const {
    return {{KindRole, "kind"}, {LevelRole, "level"}, {HtmlRole, "html"}};
}

TessalMarkdownLines::Line TessalMarkdownLines::line(const QString& source) {
    const markdown::LineClass lineClass = markdown::classifyLine(source);
    Line line{source, lineClass.kind, lineClass.level, {}};
    if (lineClass.kind != markdown::LineKind::blank) line.html = lineHtml(lineClass.inlineText);
    return line;
}

void TessalMarkdownLines::setText(const QString& text) {
    const QList<QStringView> sources = QStringView(text).split(u'\n');
    const std::size_t count = static_cast<std::size_t>(sources.size());
    const std::size_t shared = std::min(count, lines_.size());
    for (std::size_t row = 0; row < shared; ++row) {
        if (lines_[row].source == sources[static_cast<qsizetype>(row)]) continue;
        lines_[row] = line(sources[static_cast<qsizetype>(row)].toString());
        const QModelIndex changed = index(static_cast<int>(row));
        emit dataChanged(changed, changed);
    }
    if (count < lines_.size()) {
        beginRemoveRows({}, static_cast<int>(count), static_cast<int>(lines_.size()) - 1);
        lines_.resize(count);
        endRemoveRows();
    } else if (count > lines_.size()) {
        beginInsertRows({}, static_cast<int>(lines_.size()), static_cast<int>(count) - 1);
        for (std::size_t row = lines_.size(); row < count; ++row)
            lines_.push_back(line(sources[static_cast<qsizetype>(row)].toString()));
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
    for (std::size_t i = 0; i < shared; ++i) {
        if (rows_[i].segment.isCode != segments[i].isCode) {
            shared = i;
            break;
        }
    }
    for (std::size_t i = 0; i < shared; ++i) {
        Row& row = rows_[i];
        if (row.segment == segments[i]) continue;
        const bool codeChanged = row.segment.isCode && row.segment.content != segments[i].content;
        const bool languageChanged = row.segment.language != segments[i].language;
        row.segment = segments[i];
        if (row.lines) row.lines->setText(row.segment.content);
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
    parse_.update(content_);
    segments_.setSegments(parse_.segments());
}

void TessalMarkdownDocument::setContent(const QString& content) {
    if (content == content_) return;
    content_ = content;
    const QString previousDisplay = parse_.displayContent();
    parse_.update(content_);
    segments_.setSegments(parse_.segments());
    emit contentChanged();
    if (parse_.displayContent() != previousDisplay) emit displayContentChanged();
}

}  // namespace tessal

#pragma once

// The text rules of an assistant reply on screen, without any view: the cleaned display
// text (tool-call tags at line ends removed outside code), its split into prose and code
// segments, the class of each prose line, a line's inline Markdown as escaped HTML and
// the reply as plain text for a screen reader.
// TessalMarkdownParse applies them incrementally to a growing reply; views use
// TessalMarkdownDocument.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

typedef struct MD_PARSER MD_PARSER;

namespace tessal::markdown {

struct ParseState;

// Spaces, tabs and the other Unicode space separators; no line breaks.
bool isHorizontalSpace(QChar character);
QStringView trimmedHorizontally(QStringView text);

struct Segment {
    int id = 0;
    QString content;
    // The fence's tag; absent for prose and for a fence without one.
    std::optional<QString> language;
    bool isCode = false;

    bool operator==(const Segment&) const = default;
};

// The segments of `text`, in one pass over its lines.
std::vector<Segment> segments(QStringView text);

// The reply text as shown and copied: tool-call tags that end a line are removed,
// except inside fences and inline code spans; lines that held only tags disappear.
QString displayContent(QStringView content);

enum class LineKind { blank, heading, bullet, quote, text };

struct LineClass {
    LineKind kind = LineKind::text;
    // 1 to 3 for headings ("# " is 1), else 0.
    int level = 0;
    // The part of the line whose inline Markdown is shown.
    QStringView inlineText;
};

LineClass classifyLine(QStringView line);

// The longest inline text of a line shown as rich text. Rich text lays out each span on
// its own, so a hostile line of thousands of spans would hold the window for seconds; a
// longer line shows as plain text, as typed.
constexpr qsizetype richLineLimit = 2'000;
// The most marks that may open or close a span (`*`, `_` outside a word, a backquote, `~`,
// `[` and `]`) in the inline text of a line shown as rich text: each span takes two at
// least, and the cost of a line's layout is in its spans, so that a line of a thousand
// spans in 2,000 characters would hold the window for 10 to 20 ms; one with more shows
// as plain text, as typed.
constexpr qsizetype richMarkLimit = 500;
// The longest piece of a plain line that one text view lays out.
constexpr qsizetype plainPieceLimit = 4'000;

// The marks of `inlineText` that may open or close a span, as richMarkLimit counts them.
qsizetype spanMarks(QStringView inlineText);
// Whether a line of this class is shown as plain text: past richLineLimit or richMarkLimit.
bool showsAsPlainText(const LineClass& lineClass);

// A plain line in pieces of at most plainPieceLimit characters, each ending after the
// last space of its stretch when there is one (a surrogate pair is never split).
QList<QStringView> plainPieces(QStringView line);

// md4c's md_parse, replaceable in tests.
using ParseFunction = int (*)(const char*, unsigned, const MD_PARSER*, void*);

// The inline Markdown of one line as HTML whose every character of text is escaped:
// emphasis, strong, code and strikethrough as <i>, <b>, <code> and <s>; an image as its
// alt text; a link as <a> only for http, https, mailto and tessal://chat/ targets, else
// its label. What would start a block is shown as typed, leading spaces are kept, and a
// line md4c cannot parse is shown verbatim.
QString inlineHtml(QStringView line, ParseFunction parse = nullptr);

// Whether a link target may be opened: http, https, mailto, or a tessal://chat/ link.
bool isOpenableLink(QStringView target);

// Text with &, <, > and " written as entities.
QString escaped(QStringView text);

// A reply's display text as a screen reader says it, one line of text per shown line: no
// Markdown marks (fences, emphasis, heading and list markers, a link's target, a table's
// rules and bars, which separate its cells with ", "), code as its text, blank lines and
// thematic breaks left out, entities as their characters. A line shown as typed (too many
// marks for rich text) is said as typed.
QString spokenText(QStringView displayContent, ParseFunction parse = nullptr);

// The display text and segments of a reply that grows at its end. Each update reuses
// the work on the complete lines that the new text shares with the previous one, and
// re-reads only from the last of them. A reply that has ended lets go of that work
// (settle), so that its text is held once; should it grow again, the next update reads
// it from the start. A view that shows the segments alone may drop the display text too.
class Parse {
public:
    Parse();
    ~Parse();

    void update(const QString& content);
    // The text no longer grows: drops the work kept for the next update and the spare
    // room of the display text and the segments.
    void settle();
    // Settles and drops the display text; hasDisplayContent() still tells whether there is one.
    void dropDisplayContent();

    const QString& displayContent() const { return display_; }
    bool hasDisplayContent() const { return hasDisplay_; }
    const std::vector<Segment>& segments() const { return segments_; }
    // How many lines the last update read (for the streaming tests and the benchmark).
    int linesReadByLastUpdate() const { return linesRead_; }
    // Whether the parse keeps the work on complete lines for a next update.
    bool keepsWorkForGrowth() const { return committed_ != nullptr; }

private:
    QString content_;
    qsizetype committedLength_ = 0;
    std::unique_ptr<ParseState> committed_;
    QString display_;
    bool hasDisplay_ = false;
    std::vector<Segment> segments_;
    int linesRead_ = 0;
};

}  // namespace tessal::markdown

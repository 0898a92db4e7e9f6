/*
 * Splits message text into prose and code segments, classifies the prose lines and turns the
 * inline marks of a line into HTML or plain words. Parse::update passes each line to readLine,
 * which drops ending tool-call tags outside fences, adds the rest to the display text and gives
 * the same text to ParseState::splitLine for the segments. Block structure is decided here: md4c
 * sees one line at a time and is used for spans only, so whatever would start a block is escaped
 * first. inlineHtml and spokenText share that step but use different md4c callbacks.
 */
#include "Tessal/Transcript/TessalMarkdownText.h"

#include <md4c.h>

#include <QByteArray>
#include <QUrl>

#include "Platform/Immortal.h"

namespace tessal::markdown {
namespace {

// Both fences are three characters long, which the left(3) and mid(3) calls on fence lines rely
// on.
const QString& backticks = immortal<QString>(QStringLiteral("```"));
const QString& tildes = immortal<QString>(QStringLiteral("~~~"));

bool isSpaceOrTab(QChar character) { return character == u' ' || character == u'\t'; }

QStringView trimmedSpacesAndTabs(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isSpaceOrTab(text[begin])) ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// The text may be a buffer of several lines, so line feeds have to count as space too. Empty text
// is blank.
bool isBlank(QStringView text) {
    for (const QChar character : text) {
        if (!character.isSpace()) return false;
    }
    return true;
}

// The line without the tool-call tags that end it (a tag inside an inline code span,
// after an odd number of backticks, stays).
QStringView strippedOfToolCallTags(QStringView line) {
    static const auto& opening = immortal<QString>(QStringLiteral("<tool_call>"));
    static const auto& closing = immortal<QString>(QStringLiteral("</tool_call>"));
    // Each pass removes one tag, so "x <tool_call></tool_call>" loses both and ends as "x ". White
    // space after a tag goes with it, but a line without an ending tag is returned with its
    // trailing space intact.
    while (true) {
        QStringView rest = line;
        while (!rest.isEmpty() && rest.back().isSpace()) rest.chop(1);
        qsizetype start = -1;
        if (rest.endsWith(closing))
            start = rest.size() - closing.size();
        else if (rest.endsWith(opening))
            start = rest.size() - opening.size();
        if (start < 0) return line;
        if (line.left(start).count(u'`') % 2 != 0) return line;
        line = line.left(start);
    }
}

}  // namespace

// Wider than isSpaceOrTab: it also takes in the no-break space and other Unicode spaces. A fence
// indented by U+00A0 therefore starts a code segment in splitLine but does not switch the display
// fence in readLine. Line feeds are not included.
bool isHorizontalSpace(QChar character) { return character == u'\t' || character.category() == QChar::Separator_Space; }

QStringView trimmedHorizontally(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isHorizontalSpace(text[begin])) ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// Works character by character, so the "&" of an entity just written is not escaped again. Quotes
// are replaced as well because enterSpan puts the result inside href="...".
QString escaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar character : text) {
        switch (character.unicode()) {
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case u'"':
                out += QLatin1String("&quot;");
                break;
            default:
                out += character;
        }
    }
    return out;
}

// ---- Parse state ------------------------------------------------------------------

struct ParseState {
    // Display text (29.130's fence state; spaces and tabs are its trim).
    bool displayFence = false;
    QString displayMarker = backticks;
    QString display;
    int displayLines = 0;
    // Segments (29.101's fence state; horizontal white space is its trim).
    std::vector<Segment> segments;
    QString buffer;
    // Tells an empty buffer from one that holds a single empty line: "" followed by "x" has to
    // become "\nx", which the buffer's length alone could not show.
    int bufferLines = 0;
    bool inCode = false;
    QString marker;
    std::optional<QString> language;

    // Closes the current segment under the present inCode and language, so it must run before a
    // fence changes them. Blank segments are dropped, an empty code block included, and since the
    // id is the number of segments so far, the ids run from 0 without gaps.
    void flush() {
        if (bufferLines > 0 && !isBlank(buffer))
            segments.push_back(Segment{static_cast<int>(segments.size()), buffer, language, inCode});
        buffer.clear();
        bufferLines = 0;
    }

    // Takes one line without its line feed. Fence lines go into no segment. Inside code only the
    // marker that opened it counts, so "~~~" within a ``` block is code, while "```cpp" there
    // closes the block and its tag is ignored.
    void splitLine(QStringView line) {
        const QStringView trimmed = trimmedHorizontally(line);
        const bool isFence =
            inCode ? trimmed.startsWith(marker) : trimmed.startsWith(backticks) || trimmed.startsWith(tildes);
        if (!isFence) {
            if (bufferLines++ > 0) buffer += u'\n';
            buffer += line;
            return;
        }
        flush();
        if (inCode) {
            inCode = false;
            language.reset();
        } else {
            inCode = true;
            marker = trimmed.left(3).toString();
            const QStringView tag = trimmedHorizontally(trimmed.mid(3));
            language = tag.isEmpty() ? std::nullopt : std::optional<QString>(tag.toString());
        }
    }
};

Parse::Parse() = default;
Parse::~Parse() = default;

namespace {

// Advances the display text and the segments by one line. Each keeps its own fence state because
// they trim differently. Tags are looked for only outside a display fence, and the opening and
// closing fence lines are kept as they are.
void readLine(ParseState& state, QStringView line) {
    const QStringView trimmed = trimmedSpacesAndTabs(line);
    QStringView kept = line;
    if (!state.displayFence && (trimmed.startsWith(backticks) || trimmed.startsWith(tildes))) {
        state.displayFence = true;
        state.displayMarker = trimmed.left(3).toString();
    } else if (state.displayFence) {
        if (trimmed.startsWith(state.displayMarker)) state.displayFence = false;
    } else {
        kept = strippedOfToolCallTags(line);
        // A line that held nothing but tags disappears with its line feed: "a\n<tool_call>\nb"
        // shows as "a\nb". A line that was blank from the start is kept.
        if (trimmedSpacesAndTabs(kept).isEmpty() && !trimmed.isEmpty()) return;
    }
    if (state.displayLines++ > 0) state.display += u'\n';
    state.display += kept;
    state.splitLine(kept);
}

}  // namespace

void Parse::update(const QString& content) {
    // Work on complete lines is kept only while the text grows at its end.
    if (!committed_ || committedLength_ > content.size() ||
        QStringView(content).left(committedLength_) != QStringView(content_).left(committedLength_)) {
        committed_ = std::make_unique<ParseState>();
        committedLength_ = 0;
    }
    // Assigned only after the comparison above, which needs the previous text. The views below
    // point into this member.
    content_ = content;
    linesRead_ = 0;
    const QStringView text(content_);
    qsizetype start = committedLength_;
    for (qsizetype newline = text.indexOf(u'\n', start); newline >= 0; newline = text.indexOf(u'\n', start)) {
        readLine(*committed_, text.mid(start, newline - start));
        ++linesRead_;
        start = newline + 1;
    }
    committedLength_ = start;

    // The last line may still grow, so it is read into a copy and the committed state never
    // contains it. For "a\nb" the committed part ends at 2; when "a\nbc" follows, only "bc" is
    // read again. Flushing the copy also yields a code block whose closing fence has not arrived
    // yet.
    ParseState last = *committed_;
    readLine(last, text.mid(start));
    ++linesRead_;
    last.flush();
    display_ = std::move(last.display);
    hasDisplay_ = !display_.isEmpty();
    segments_ = std::move(last.segments);
}

// Display text and segments stay readable afterwards. With no committed state left, the next
// update() reads its text from the beginning. Calling this twice does nothing more.
void Parse::settle() {
    if (!committed_) return;
    // The committed state shares the text of all but the last segment; once it is gone,
    // each buffer is held once and shrinks in place.
    committed_.reset();
    committedLength_ = 0;
    content_ = QString();
    const auto shrink = [](QString& text) {
        if (text.capacity() > text.size()) text.squeeze();
    };
    shrink(display_);
    for (Segment& segment : segments_) shrink(segment.content);
}

// Releases the display text but keeps the segments, and hasDisplay_ still tells whether the last
// update had any.
void Parse::dropDisplayContent() {
    settle();
    display_ = QString();
}

// Applies the segment rules alone and strips no tags, so spokenText hands it display text that has
// already been through Parse. The text after the last line feed is read as a line too, even when
// it is empty.
std::vector<Segment> segments(QStringView text) {
    ParseState state;
    qsizetype start = 0;
    for (qsizetype newline = text.indexOf(u'\n'); newline >= 0; newline = text.indexOf(u'\n', start)) {
        state.splitLine(text.mid(start, newline - start));
        start = newline + 1;
    }
    state.splitLine(text.mid(start));
    state.flush();
    return std::move(state.segments);
}

QString displayContent(QStringView content) {
    Parse parse;
    parse.update(content.toString());
    return parse.displayContent();
}

// ---- Lines ------------------------------------------------------------------------

LineClass classifyLine(QStringView line) {
    // Marks count only with a space after them, so "#tag" and "#### x" are text. A lone "- " is
    // text as well, because trimming takes its space away. Text lines return the untrimmed line so
    // that inlineHtml can keep the indentation; the other kinds return what follows the mark.
    const QStringView trimmed = trimmedHorizontally(line);
    if (trimmed.isEmpty()) return {LineKind::blank, 0, {}};
    if (trimmed.startsWith(u"### ")) return {LineKind::heading, 3, trimmed.mid(4)};
    if (trimmed.startsWith(u"## ")) return {LineKind::heading, 2, trimmed.mid(3)};
    if (trimmed.startsWith(u"# ")) return {LineKind::heading, 1, trimmed.mid(2)};
    if (trimmed.startsWith(u"- ") || trimmed.startsWith(u"* ")) return {LineKind::bullet, 0, trimmed.mid(2)};
    if (trimmed.startsWith(u"> ")) return {LineKind::quote, 0, trimmed.mid(2)};
    return {LineKind::text, 0, line};
}

// Counts characters that could open or close a span, as a cheap measure taken before md4c runs:
// "**b**" gives 4, "_a_" gives 2 and "snake_case" gives 0.
qsizetype spanMarks(QStringView inlineText) {
    qsizetype marks = 0;
    for (qsizetype at = 0; at < inlineText.size(); ++at) {
        switch (inlineText[at].unicode()) {
            case u'*':
            case u'`':
            case u'~':
            case u'[':
            case u']':
                ++marks;
                break;
            case u'_':
                // Inside a word ("snake_case") it opens nothing.
                if (at == 0 || at + 1 == inlineText.size() || !inlineText[at - 1].isLetterOrNumber() ||
                    !inlineText[at + 1].isLetterOrNumber())
                    ++marks;
                break;
            default:
                break;
        }
    }
    return marks;
}

// A line exactly at either limit is still rich. The length is tested first, so the marks are
// counted only in lines within the length limit. Blank lines never become plain and so keep their
// kind.
bool showsAsPlainText(const LineClass& lineClass) {
    if (lineClass.kind == LineKind::blank) return false;
    return lineClass.inlineText.size() > richLineLimit || spanMarks(lineClass.inlineText) > richMarkLimit;
}

// The pieces joined together give the line back, none is longer than the limit, and there is
// always at least one, even for an empty line.
QList<QStringView> plainPieces(QStringView line) {
    QList<QStringView> pieces;
    while (line.size() > plainPieceLimit) {
        // The cut goes after the last space if that lies in the second half, else at the limit, or
        // one earlier so as not to split a surrogate pair. With a limit of 100, a space at 80 cuts
        // at 81, while a last space at 30 cuts at 100 or 99.
        qsizetype end = plainPieceLimit;
        const qsizetype space = line.left(end).lastIndexOf(u' ');
        if (space >= plainPieceLimit / 2)
            end = space + 1;
        else if (line[end - 1].isHighSurrogate())
            --end;
        pieces.append(line.left(end));
        line = line.mid(end);
    }
    pieces.append(line);
    return pieces;
}

// ---- Inline HTML ------------------------------------------------------------------

namespace {

QString decodedEntity(QStringView entity) {
    // "&name;", "&#123;" or "&#x1F;".
    if (entity.size() >= 4 && entity.startsWith(u"&#") && entity.endsWith(u';')) {
        bool ok = false;
        const bool hex = entity[2] == u'x' || entity[2] == u'X';
        // The counts leave out "&#" or "&#x" and the ";": "&#123;" reads three digits from 2 and
        // gives "{", "&#x1F;" reads "1F" from 3 and gives 31. Without digits, as in "&#x;", the
        // conversion fails and the replacement character is returned, as it is for zero,
        // surrogates and values beyond Unicode.
        const uint value = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return QString(QChar(0xFFFD));
        const char32_t codePoint = value;
        return QString::fromUcs4(&codePoint, 1);
    }
    static const std::pair<const char16_t*, char16_t> named[] = {
        {u"&amp;", u'&'},     {u"&lt;", u'<'},      {u"&gt;", u'>'},       {u"&quot;", u'"'},
        {u"&apos;", u'\''},   {u"&nbsp;", 0x00A0},  {u"&copy;", 0x00A9},   {u"&reg;", 0x00AE},
        {u"&mdash;", 0x2014}, {u"&ndash;", 0x2013}, {u"&hellip;", 0x2026}, {u"&trade;", 0x2122},
    };
    for (const auto& [name, character] : named) {
        if (entity == QStringView(name)) return QString(QChar(character));
    }
    // An unknown name stays as typed, so the caller must still escape the result for HTML.
    return entity.toString();
}

QString attributeText(const MD_ATTRIBUTE& attribute) {
    QString out;
    if (!attribute.text) return out;
    // md4c splits an attribute into parts whose offsets are in bytes and end with the total size,
    // which makes i + 1 readable for the last part. Decoding has to follow the split, since the
    // offsets do not fit a QString.
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET begin = attribute.substr_offsets[i];
        const MD_OFFSET end = attribute.substr_offsets[i + 1];
        const QString piece = QString::fromUtf8(attribute.text + begin, static_cast<qsizetype>(end - begin));
        switch (attribute.substr_types[i]) {
            case MD_TEXT_ENTITY:
                out += decodedEntity(piece);
                break;
            case MD_TEXT_NULLCHAR:
                out += QChar(0xFFFD);
                break;
            default:
                out += piece;
        }
    }
    return out;
}

// State shared by the md4c callbacks during one parse. Within an image, tags are held back but
// text is not, so its alternative text appears as plain words.
struct HtmlBuilder {
    QString html;
    int imageDepth = 0;
    // One entry per link being read, telling whether its <a> was written, so that leaveSpan writes
    // </a> only for those.
    std::vector<bool> openLinks;

    void tag(QLatin1String text) {
        if (imageDepth == 0) html += text;
    }
};

// A nonzero result from a callback would stop md4c, so blocks are passed over with 0 and their
// paragraph tags are left to the caller.
int enterBlock(MD_BLOCKTYPE, void*, void*) { return 0; }
int leaveBlock(MD_BLOCKTYPE, void*, void*) { return 0; }

int enterSpan(MD_SPANTYPE type, void* detail, void* data) {
    auto& builder = *static_cast<HtmlBuilder*>(data);
    switch (type) {
        case MD_SPAN_EM:
            builder.tag(QLatin1String("<i>"));
            break;
        case MD_SPAN_STRONG:
            builder.tag(QLatin1String("<b>"));
            break;
        case MD_SPAN_CODE:
            builder.tag(QLatin1String("<code>"));
            break;
        case MD_SPAN_DEL:
            builder.tag(QLatin1String("<s>"));
            break;
        case MD_SPAN_IMG:
            ++builder.imageDepth;
            break;
        case MD_SPAN_A: {
            const QString target = attributeText(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
            // A refused target leaves its label as ordinary text. The entry is pushed in both
            // cases to keep enter and leave in step.
            const bool open = builder.imageDepth == 0 && isOpenableLink(target);
            builder.openLinks.push_back(open);
            if (open) builder.html += QLatin1String("<a href=\"") + escaped(target) + QLatin1String("\">");
            break;
        }
        default:
            break;
    }
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void*, void* data) {
    auto& builder = *static_cast<HtmlBuilder*>(data);
    switch (type) {
        case MD_SPAN_EM:
            builder.tag(QLatin1String("</i>"));
            break;
        case MD_SPAN_STRONG:
            builder.tag(QLatin1String("</b>"));
            break;
        case MD_SPAN_CODE:
            builder.tag(QLatin1String("</code>"));
            break;
        case MD_SPAN_DEL:
            builder.tag(QLatin1String("</s>"));
            break;
        case MD_SPAN_IMG:
            --builder.imageDepth;
            break;
        case MD_SPAN_A:
            if (!builder.openLinks.empty()) {
                if (builder.openLinks.back()) builder.html += QLatin1String("</a>");
                builder.openLinks.pop_back();
            }
            break;
        default:
            break;
    }
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* characters, MD_SIZE size, void* data) {
    auto& builder = *static_cast<HtmlBuilder*>(data);
    const QString piece = QString::fromUtf8(characters, static_cast<qsizetype>(size));
    switch (type) {
        case MD_TEXT_NULLCHAR:
            builder.html += QChar(0xFFFD);
            break;
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            // The result belongs to one line, so a break becomes a space.
            builder.html += u' ';
            break;
        case MD_TEXT_ENTITY:
            // Decoded first and escaped afterwards: "&lt;" becomes "<" and then "&lt;" again, so
            // an entity cannot turn into a tag.
            builder.html += escaped(decodedEntity(piece));
            break;
        default:
            builder.html += escaped(piece);
            break;
    }
    return 0;
}

// "---", "* * *" or "___": a thematic break.
bool isThematicBreak(QStringView text) {
    // The text must not be empty, as its first character is read at once; both callers test that
    // beforehand.
    const QChar marker = text.front();
    int count = 0;
    for (const QChar character : text) {
        if (character == marker)
            ++count;
        else if (!isSpaceOrTab(character))
            return false;
    }
    return count >= 3;
}

// What would start a block, written so that md4c reads it as text: a backslash before
// the leading marker, or before the "[" of a link reference definition. "*" and "_"
// are escaped only where they start a list or a rule, since elsewhere they are emphasis.
QString asInlineSource(QStringView text) {
    if (text.isEmpty()) return {};
    const QChar first = text.front();
    const bool spaceAfter = text.size() == 1 || isSpaceOrTab(text[1]);
    // md4c drops the backslash and shows the mark itself. "* a" and "***" are escaped, while
    // "**a**" has neither a space after the first star nor only stars, so it stays bold.
    if (QStringView(u"#>-+=").contains(first) || (first == u'*' && (spaceAfter || isThematicBreak(text))) ||
        (first == u'_' && isThematicBreak(text)))
        return u'\\' + text.toString();
    // Covers ordered lists: "12. a" becomes "12\\. a", but "12 a" and "12" stay as they are.
    // isDigit() accepts digits of other scripts, hence the ASCII test.
    qsizetype digits = 0;
    while (digits < text.size() && digits < 10 && text[digits].isDigit() && text[digits].unicode() < 128) ++digits;
    if (digits > 0 && digits < text.size() && (text[digits] == u'.' || text[digits] == u')'))
        return text.left(digits).toString() + u'\\' + text.mid(digits).toString();
    if (first == u'[') {
        // "[a]: b" would be taken as a definition and vanish from the output, whereas "[a](b)"
        // must stay a link. An empty label, as in "[]:", is left alone.
        const qsizetype close = text.indexOf(u']');
        if (close > 1 && close + 1 < text.size() && text[close + 1] == u':') return u'\\' + text.toString();
    }
    return text.toString();
}

// The text of the spans alone: what a reader says of a line.
struct TextBuilder {
    QString text;
};

int plainText(MD_TEXTTYPE type, const MD_CHAR* characters, MD_SIZE size, void* data) {
    auto& builder = *static_cast<TextBuilder*>(data);
    const QString piece = QString::fromUtf8(characters, static_cast<qsizetype>(size));
    switch (type) {
        case MD_TEXT_NULLCHAR:
            builder.text += QChar(0xFFFD);
            break;
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            builder.text += u' ';
            break;
        case MD_TEXT_ENTITY:
            builder.text += decodedEntity(piece);
            break;
        default:
            // Unlike in the HTML callback, nothing is escaped, because the result is not read as
            // markup.
            builder.text += piece;
            break;
    }
    return 0;
}
// Ignoring spans drops their marks and link targets, while link labels and alternative texts still
// arrive through plainText.
int noSpan(MD_SPANTYPE, void*, void*) { return 0; }

// The inline text of `line` without its marks; the line as it stands when md4c cannot read it.
QString inlinePlainText(QStringView line, ParseFunction parse) {
    const QStringView body = trimmedHorizontally(line);
    if (body.isEmpty()) return {};
    const QByteArray source = asInlineSource(body).toUtf8();
    MD_PARSER parser{};
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_NOINDENTEDCODEBLOCKS | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = noSpan;
    parser.leave_span = noSpan;
    parser.text = plainText;
    TextBuilder builder;
    // A null `parse` stands for md_parse. Anything but 0 means failure, and the partly filled
    // builder is then discarded.
    if ((parse ? parse : md_parse)(source.constData(), static_cast<unsigned>(source.size()), &parser, &builder) != 0)
        return body.toString();
    return builder.text.trimmed();
}

// "|---|:--:|": a table's rule under its head.
bool isTableRule(QStringView text) {
    // The dash is required so that "| |" does not pass. "---" passes without a pipe.
    if (!text.contains(u'-')) return false;
    for (const QChar character : text)
        if (character != u'|' && character != u'-' && character != u':' && !isHorizontalSpace(character)) return false;
    return true;
}

// "| a | b |": the cells of a table's row, separated as a reader says a list.
QString tableRowText(QStringView row, ParseFunction parse) {
    QStringList cells;
    // The outer pipes yield empty pieces, so "| a | b |" splits into four and gives "a, b". Empty
    // cells leave no gap in the list.
    for (const QStringView cell : row.split(u'|')) {
        const QString text = inlinePlainText(cell, parse);
        if (!text.isEmpty()) cells.append(text);
    }
    return cells.join(QStringLiteral(", "));
}

}  // namespace

// Gives one line of speech for each line that has something to say. Code is said as written, apart
// from blank lines; prose loses its block marks through classifyLine and its inline marks through
// md4c, and table rules and thematic breaks are left out.
QString spokenText(QStringView displayContent, ParseFunction parse) {
    QStringList said;
    for (const Segment& segment : segments(displayContent)) {
        if (segment.isCode) {
            for (const QStringView line : QStringView(segment.content).split(u'\n'))
                if (!trimmedHorizontally(line).isEmpty()) said.append(line.toString());
            continue;
        }
        for (const QStringView line : QStringView(segment.content).split(u'\n')) {
            const LineClass lineClass = classifyLine(line);
            const QStringView text = trimmedHorizontally(lineClass.inlineText);
            if (lineClass.kind == LineKind::blank || text.isEmpty() || isTableRule(text)) continue;
            // "___" and "***" get this far because isTableRule wants a dash. The test on the first
            // character spares other lines the scan.
            if (lineClass.kind == LineKind::text && QStringView(u"-*_").contains(text.front()) && isThematicBreak(text))
                continue;
            // Lines over the rich text limits bypass md4c here too and are said with their inline
            // marks.
            if (showsAsPlainText(lineClass)) {
                said.append(text.toString());
                continue;
            }
            const QString plain = text.startsWith(u'|') ? tableRowText(text, parse) : inlinePlainText(text, parse);
            if (!plain.isEmpty()) said.append(plain);
        }
    }
    return said.join(u'\n');
}

bool isOpenableLink(QStringView target) {
    const QString lower = target.toString().toLower();
    const bool allowedScheme = lower.startsWith(u"http://") || lower.startsWith(u"https://") ||
                               lower.startsWith(u"mailto:") || lower.startsWith(u"tessal://chat/");
    if (!allowedScheme) return false;
    for (const QChar character : target) {
        // Tested on the raw text, before QUrl sees it, and isSpace() covers Unicode spaces as well
        // as the ASCII one.
        if (character.unicode() < 0x20 || character.unicode() == 0x7F || character.isSpace()) return false;
    }
    return QUrl(target.toString(), QUrl::StrictMode).isValid();
}

QString inlineHtml(QStringView line, ParseFunction parse) {
    qsizetype indent = 0;
    while (indent < line.size() && isHorizontalSpace(line[indent])) ++indent;
    // The indentation is set aside because md4c would drop it and asInlineSource judges a line by
    // its first character. A line of white space alone comes back as it is.
    const QString leading = line.left(indent).toString();
    const QStringView body = line.mid(indent);
    if (body.isEmpty()) return escaped(leading);

    const QByteArray source = asInlineSource(body).toUtf8();
    MD_PARSER parser{};
    // With NOHTML typed tags arrive as text and are escaped by the callback, and STRIKETHROUGH is
    // what makes md4c report MD_SPAN_DEL.
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_NOINDENTEDCODEBLOCKS | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;
    HtmlBuilder builder;
    const int result =
        (parse ? parse : md_parse)(source.constData(), static_cast<unsigned>(source.size()), &parser, &builder);
    // On failure the whole line is shown as typed, with its marks, and whatever the builder holds
    // is dropped.
    if (result != 0) return escaped(line);
    // md4c drops trailing spaces of a paragraph; keep the line as typed.
    qsizetype trailing = body.size();
    while (trailing > 0 && isHorizontalSpace(body[trailing - 1])) --trailing;
    // For "  **a** " the parts are two spaces, "<b>a</b>" and one space.
    return escaped(leading) + builder.html + escaped(body.mid(trailing));
}

}  // namespace tessal::markdown

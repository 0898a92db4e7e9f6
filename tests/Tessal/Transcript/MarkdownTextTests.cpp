/*
 * Pins down how a reply's Markdown becomes what a view shows and what a screen reader says. Tables
 * of cases drive the free functions of `markdown`, which split text into segments, drop tool-call
 * tags, classify lines, and build HTML, spoken text and plain pieces. The later tests feed growing
 * text to markdown::Parse and compare it with a parse from scratch, then watch the signals of
 * TessalMarkdownDocument's models, because a streamed reply must end up the same as a whole one
 * while touching few rows. Two limits, on a line's length and on its span marks, decide when a
 * line is shown without rich text.
 */
#include <gtest/gtest.h>
#include <md4c.h>

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Transcript/TessalMarkdownDocument.h"
#include "Tessal/Transcript/TessalMarkdownText.h"

// Readable failures for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tessal::test {
namespace {

using markdown::Segment;

// Ids number the segments that are kept, from 0: a text that opens with a fence has code 0, with
// no empty prose before it.
Segment prose(int id, const char* content) { return Segment{id, QString::fromUtf8(content), std::nullopt, false}; }
// Without a language the field is nullopt, not an empty string, and the comparison tells the two
// apart.
Segment code(int id, const char* content, std::optional<const char*> language = std::nullopt) {
    return Segment{id, QString::fromUtf8(content),
                   language ? std::optional<QString>(QString::fromUtf8(*language)) : std::nullopt, true};
}

struct SegmentCase {
    const char* name;
    const char* text;
    std::vector<Segment> expected;
};

class MarkdownSegments : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(MarkdownSegments, SplitsTheTextAsWritten) {
    EXPECT_EQ(markdown::segments(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Blank segments vanish, but a code block with content keeps its outer blank lines: the lines "",
// "x" and "" between two fences give "\nx\n". Three characters make the marker, so a fourth
// backtick is read as the language. A line that starts with the open fence's marker closes it even
// with text behind it, and that text is dropped: "```rest" leaves no trace of "rest". The first
// member of each case becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownSegments,
    ::testing::Values(
        SegmentCase{"ProseCodeProse",
                    "Intro\n```sh\necho hi\n```\nAfter",
                    {prose(0, "Intro"), code(1, "echo hi", "sh"), prose(2, "After")}},
        SegmentCase{"UnclosedFenceWithoutLanguage", "```\nline", {code(0, "line")}},
        SegmentCase{"OpenFenceWithBlankLinesOnly", "```\n\n  \n", {}},
        SegmentCase{"ProseThenLoneFence", "Hello\n```", {prose(0, "Hello")}},
        SegmentCase{"TildeFenceKeepsBackticks", "~~~\na\n```\nb\n~~~\nc", {code(0, "a\n```\nb"), prose(1, "c")}},
        SegmentCase{"BlankBlockAndBlankText", "```\n \n```\n\n\n", {}},
        SegmentCase{"IndentedFenceWithSpacedTag", "   ```  python  \nx\n```", {code(0, "x", "python")}},
        SegmentCase{"ThreeBlankLinesStayInProse", "a\n\n\n\nb", {prose(0, "a\n\n\n\nb")}},
        SegmentCase{"ClosingLineWithTagCloses", "```js\nx\n```rest\ny", {code(0, "x", "js"), prose(1, "y")}},
        SegmentCase{"HeadingInsideCodeIsCode", "```\n# not a heading\n```", {code(0, "# not a heading")}},
        SegmentCase{"FourBackticksGiveABacktickLanguage", "````\nx\n````", {code(0, "x", "`")}},
        SegmentCase{"CodeKeepsOuterBlankLines", "```\n\nx\n\n```", {code(0, "\nx\n")}},
        SegmentCase{"EmptyText", "", {}},
        SegmentCase{"NoBreakSpaceIsTrimmedAroundFences", "\u00a0```\u00a0go\u00a0\nx", {code(0, "x", "go")}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DisplayCase {
    const char* name;
    const char* content;
    const char* expected;
};

class MarkdownDisplayContent : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(MarkdownDisplayContent, StripsToolCallTagsOutsideCode) {
    EXPECT_EQ(markdown::displayContent(QString::fromUtf8(GetParam().content)), QString::fromUtf8(GetParam().expected));
}

// Only tags at the end of a line go, along with the spaces after them; the space before them
// stays, so "Done <tool_call></tool_call>  " gives "Done ". A line left with nothing by this
// disappears with its line break, while a line that was blank from the start stays. One backtick
// before the tag means an open code span and protects it; two close the span and do not. Inside a
// fence nothing is removed, and only the marker that opened the fence can close it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownDisplayContent,
    ::testing::Values(DisplayCase{"TagAtLineEnd", "Done <tool_call>", "Done "},
                      DisplayCase{"SeveralTags", "Done <tool_call></tool_call>  ", "Done "},
                      DisplayCase{"TagOnlyLineDisappears", "a\n<tool_call>\nb", "a\nb"},
                      DisplayCase{"BlankLineStays", "a\n\nb", "a\n\nb"},
                      DisplayCase{"OneBacktickKeepsTag", "use `x <tool_call>", "use `x <tool_call>"},
                      DisplayCase{"TwoBackticksRemoveTag", "use `x` <tool_call>", "use `x` "},
                      DisplayCase{"UpperCaseTagStays", "a <TOOL_CALL>", "a <TOOL_CALL>"},
                      DisplayCase{"TagFollowedByTextStays", "a <tool_call> b", "a <tool_call> b"},
                      DisplayCase{"TagInsideFenceStays", "```\n<tool_call>\n```", "```\n<tool_call>\n```"},
                      DisplayCase{"TildeFenceIgnoresBackticks", "~~~\n```\n<tool_call>\n~~~\nx <tool_call>",
                                  "~~~\n```\n<tool_call>\n~~~\nx "},
                      DisplayCase{"FenceWithLanguageOpens", "```sh\n<tool_call>\n```", "```sh\n<tool_call>\n```"},
                      DisplayCase{"IndentedClosingLineCloses", "```\nx\n   ```\n<tool_call>", "```\nx\n   ```"},
                      DisplayCase{"OnlyTags", "<tool_call>\n</tool_call>", ""},
                      // Only spaces and tabs are trimmed here: a no-break space before the marker opens no fence.
                      DisplayCase{"NoBreakSpaceOpensNoFence", "\u00a0```\n<tool_call>\nx", "\u00a0```\nx"},
                      DisplayCase{"TabIndentedFenceOpens", "\t```\n<tool_call>", "\t```\n<tool_call>"}),
    [](const auto& info) { return std::string(info.param.name); });

// `level` is 0 for everything but headings. `inlineText` loses the marker of a heading, bullet or
// quote; a line of kind text keeps every character, outer spaces included.
struct LineCase {
    const char* name;
    const char* line;
    markdown::LineKind kind;
    int level;
    const char* inlineText;
};

class MarkdownLineClasses : public ::testing::TestWithParam<LineCase> {};

TEST_P(MarkdownLineClasses, ClassifiesTheTrimmedLine) {
    const QString line = QString::fromUtf8(GetParam().line);
    const auto lineClass = markdown::classifyLine(line);
    EXPECT_EQ(lineClass.kind, GetParam().kind);
    EXPECT_EQ(lineClass.level, GetParam().level);
    EXPECT_EQ(lineClass.inlineText.toString(), QString::fromUtf8(GetParam().inlineText));
}

using markdown::LineKind;
// A marker counts only with a space and some content after it: "-x", "- " and "### " are all plain
// text. Headings stop at level 3, so "#### Four" keeps its hashes, and a numbered line has no kind
// of its own. A no-break space counts as blank here.
INSTANTIATE_TEST_SUITE_P(Cases, MarkdownLineClasses,
                         ::testing::Values(LineCase{"Empty", "", LineKind::blank, 0, ""},
                                           LineCase{"Spaces", " \t\u00a0", LineKind::blank, 0, ""},
                                           LineCase{"Heading3", "### Three", LineKind::heading, 3, "Three"},
                                           LineCase{"Heading2", "## Steps", LineKind::heading, 2, "Steps"},
                                           LineCase{"Heading1", "  # One", LineKind::heading, 1, "One"},
                                           LineCase{"FourHashes", "#### Four", LineKind::text, 0, "#### Four"},
                                           LineCase{"BareMarker", "### ", LineKind::text, 0, "### "},
                                           LineCase{"Bullet", "- item", LineKind::bullet, 0, "item"},
                                           LineCase{"StarBullet", "* item", LineKind::bullet, 0, "item"},
                                           LineCase{"IndentedBullet", "    - deep", LineKind::bullet, 0, "deep"},
                                           LineCase{"DashWithoutSpace", "-x", LineKind::text, 0, "-x"},
                                           LineCase{"BareBullet", "- ", LineKind::text, 0, "- "},
                                           LineCase{"Numbered", "1. first", LineKind::text, 0, "1. first"},
                                           LineCase{"Quote", "> said", LineKind::quote, 0, "said"},
                                           LineCase{"BareQuote", ">  ", LineKind::text, 0, ">  "},
                                           LineCase{"Text", "  plain  ", LineKind::text, 0, "  plain  "}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InlineCase {
    const char* name;
    const char* line;
    const char* html;
};

class MarkdownInlineHtml : public ::testing::TestWithParam<InlineCase> {};

TEST_P(MarkdownInlineHtml, BuildsEscapedSpans) {
    EXPECT_EQ(markdown::inlineHtml(QString::fromUtf8(GetParam().line)), QString::fromUtf8(GetParam().html));
}

// The function gets a single line, so anything Markdown would read as a block (a rule, heading,
// list number, quote, definition or indented code) has to come out as typed. Raw HTML is escaped,
// and an image leaves only its alternative text, so nothing is fetched. A link to a scheme that is
// not allowed keeps its label alone. Entities are resolved before that check: "&#106;avascript:x"
// is judged as "javascript:x".
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownInlineHtml,
    ::testing::Values(
        InlineCase{"Styles", "**b** *i* `c` ~~s~~", "<b>b</b> <i>i</i> <code>c</code> <s>s</s>"},
        InlineCase{"ImageIsItsAltText", "![x](http://127.0.0.1:9/x)", "x"},
        InlineCase{"RawHtmlIsText", "<img src=http://127.0.0.1:9/x>", "&lt;img src=http://127.0.0.1:9/x&gt;"},
        InlineCase{"FileLinkIsPlain", "[a](file:///etc/passwd)", "a"},
        InlineCase{"ScriptLinkIsPlain", "[a](javascript:x)", "a"},
        InlineCase{"EntityScriptLinkIsPlain", "[a](&#106;avascript:x)", "a"},
        InlineCase{"WebLink", "[a](https://e.org)", "<a href=\"https://e.org\">a</a>"},
        InlineCase{"MailLink", "[m](mailto:x@e.org)", "<a href=\"mailto:x@e.org\">m</a>"},
        InlineCase{"ChatLink", "[c](tessal://chat/ABC)", "<a href=\"tessal://chat/ABC\">c</a>"},
        InlineCase{"OtherTessalLinkIsPlain", "[c](tessal://settings)", "c"},
        InlineCase{"LinkTargetIsEscaped", "[a](https://e.org/?a=1&b=2)",
                   "<a href=\"https://e.org/?a=1&amp;b=2\">a</a>"},
        InlineCase{"StarRuleStaysVisible", "* * *", "* * *"}, InlineCase{"UnderscoreRuleStaysVisible", "___", "___"},
        InlineCase{"LeadingEmphasis", "_a_ and *b*", "<i>a</i> and <i>b</i>"},
        InlineCase{"AngleAutolink", "<https://e.org>", "<a href=\"https://e.org\">https://e.org</a>"},
        InlineCase{"NoPermissiveAutolink", "see https://e.org", "see https://e.org"},
        InlineCase{"NumberedStaysVisible", "1. x", "1. x"}, InlineCase{"ParenNumberedStaysVisible", "2) x", "2) x"},
        InlineCase{"LeadingSpacesStay", "    code-like", "    code-like"},
        InlineCase{"DefinitionStaysVisible", "[x]: y", "[x]: y"},
        InlineCase{"HashStaysVisible", "# not heading", "# not heading"}, InlineCase{"RuleStaysVisible", "---", "---"},
        InlineCase{"QuoteMarkerStaysVisible", ">x", "&gt;x"}, InlineCase{"PlusStaysVisible", "+ x", "+ x"},
        InlineCase{"EscapesMarkup", "R&D <b>", "R&amp;D &lt;b&gt;"}, InlineCase{"Entity", "&copy; &lt;", "\u00a9 &lt;"},
        InlineCase{"TrailingSpacesStay", "a  ", "a  "},
        InlineCase{"LinkInsideImageIsText", "![[l](https://e.org)](x)", "l"}),
    [](const auto& info) { return std::string(info.param.name); });

// Has the shape of md4c's md_parse() and reports failure without calling back once, to reach the
// path taken when a line cannot be parsed.
int failingParse(const char*, unsigned, const MD_PARSER*, void*) { return -1; }

TEST(MarkdownInlineHtmlFailure, ShowsTheLineVerbatim) {
    // Escaping still applies when the parse fails: the stars and leading spaces stay, but "<b>"
    // must not reach the view as a tag.
    EXPECT_EQ(markdown::inlineHtml(u"  **a** <b>", failingParse), QStringLiteral("  **a** &lt;b&gt;"));
}

// What a screen reader says of a reply: its words line by line, never its Markdown.
struct SpokenCase {
    const char* name;
    const char* text;
    const char* spoken;
};

class MarkdownSpokenText : public ::testing::TestWithParam<SpokenCase> {};

TEST_P(MarkdownSpokenText, SaysTheWordsWithoutTheirMarks) {
    EXPECT_EQ(markdown::spokenText(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().spoken));
}

// The result is plain text, so entities become characters and nothing is escaped. Blank lines and
// rules are left out, blank lines inside code too, though code keeps its indentation. A table row
// is read as its cells joined by ", ", and the row of dashes beneath the header is skipped: "| a |
// **b** |" becomes "a, b".
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownSpokenText,
    ::testing::Values(SpokenCase{"Emphasis", "Intro **Bold** and *it* ~~gone~~ `x`.", "Intro Bold and it gone x."},
                      SpokenCase{"HeadingBulletQuote", "## Steps\n\n- one\n* two\n> said", "Steps\none\ntwo\nsaid"},
                      SpokenCase{"CodeAsItsText", "Run:\n```python\nprint('hi')\n\n  x = 1\n```\nDone.",
                                 "Run:\nprint('hi')\n  x = 1\nDone."},
                      SpokenCase{"UnclosedFence", "```sh\necho hi", "echo hi"},
                      SpokenCase{"TableCellsWithoutRulesOrBars", "| a | **b** |\n|---|:--:|\n| 1 | 2 |", "a, b\n1, 2"},
                      SpokenCase{"LinkLabelAndImageAlt", "See [the docs](https://e.org) and ![a chart](x.png).",
                                 "See the docs and a chart."},
                      SpokenCase{"EntitiesAsCharacters", "R&amp;D &lt;b&gt; &copy;", "R&D <b> \u00a9"},
                      SpokenCase{"ThematicBreaksAndBlankLines", "a\n\n---\n***\n___\n\nb", "a\nb"},
                      SpokenCase{"WordsThatLookLikeARuleStay", "aaa\n-- x", "aaa\n-- x"},
                      SpokenCase{"NumberedListKeepsItsNumber", "1. first", "1. first"},
                      SpokenCase{"EmptyText", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownSpokenText, ALineMdCannotReadIsSaidAsItStands) {
    // The same input as in the HTML failure test, with two differences: the outer spaces are
    // trimmed and "<b>" stays unescaped, because this text is spoken, not rendered.
    EXPECT_EQ(markdown::spokenText(u"  **a** <b>", failingParse), QStringLiteral("**a** <b>"));
}

TEST(MarkdownSpokenText, ALinePastTheRichLimitIsSaidAsTyped) {
    // Each "a*" brings one mark, so the line has exactly one more than the limit allows.
    const QString line = QStringLiteral("a*").repeated(markdown::richMarkLimit + 1);
    EXPECT_EQ(markdown::spokenText(line), line);
}

// The scheme is compared without regard to case. An allowed scheme alone is not enough: "http:"
// has no target, an address with a space is refused, and a tessal link must lead to a chat.
TEST(MarkdownLinks, OpensOnlyTheAllowedSchemes) {
    for (const char* allowed : {"http://e.org", "HTTPS://e.org/x", "mailto:a@e.org", "tessal://chat/1"})
        EXPECT_TRUE(markdown::isOpenableLink(QString::fromUtf8(allowed))) << allowed;
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "tessal://other",
                                "ftp://e.org", "https://e.org/a b", "", "http:"})
        EXPECT_FALSE(markdown::isOpenableLink(QString::fromUtf8(refused))) << refused;
}

// A code span draws in the monospaced font on the code background; the text around it
// keeps the paragraph's font.
TEST(MarkdownLineHtml, DrawsCodeSpansMonospacedOnTheCodeBackground) {
    // Fonts and text documents need a GUI application to exist.
    ensureGuiApplication();
    QTextDocument document;
    document.setHtml(TessalMarkdownLines::lineHtml(u"run `ls -l` now"));
    // Counts the matches, so that the test cannot pass when no fragment holds the code span at
    // all.
    int codeFragments = 0;
    // A fragment is a run of text with one format, so the code span and the words on either side
    // come as separate fragments.
    for (auto fragment = document.begin().begin(); !fragment.atEnd(); ++fragment) {
        const QTextCharFormat format = fragment.fragment().charFormat();
        const bool code = fragment.fragment().text() == QStringLiteral("ls -l");
        codeFragments += code ? 1 : 0;
        // Compared with `code` to check both directions: the code span has the font and the other
        // fragments do not.
        EXPECT_EQ(format.font().families().contains(QStringLiteral("DejaVu Sans Mono")), code)
            << fragment.fragment().text().toStdString();
        if (code)
            EXPECT_EQ(format.background().color(), QColor(0x2d, 0x2d, 0x2d));
        else
            EXPECT_EQ(format.background().style(), Qt::NoBrush) << fragment.fragment().text().toStdString();
    }
    EXPECT_EQ(codeFragments, 1);
}

// ---- Lines too long for rich text ------------------------------------------------------

QString repeated(const char* unit, qsizetype count) { return QString::fromUtf8(unit).repeated(count); }

TEST(MarkdownPlainLines, OnlyALinePastTheLimitIsPlain) {
    // The limit itself is still rich; the first character past it makes the line plain.
    EXPECT_FALSE(markdown::showsAsPlainText(markdown::classifyLine(repeated("a", markdown::richLineLimit))));
    EXPECT_TRUE(markdown::showsAsPlainText(markdown::classifyLine(repeated("a", markdown::richLineLimit + 1))));
    // The marker does not count: the inline text does.
    EXPECT_FALSE(markdown::showsAsPlainText(
        markdown::classifyLine(QStringLiteral("- ") + repeated("a", markdown::richLineLimit))));
    // A line of spaces is blank and its inline text is empty, so its length does not matter.
    EXPECT_FALSE(markdown::showsAsPlainText(markdown::classifyLine(repeated(" ", 3 * markdown::richLineLimit))));
}

// A line of many spans within the length is plain past the marks a rich line may have:
// its spans, not its length, are what its layout costs.
TEST(MarkdownPlainLines, ALineOfTooManySpanMarksIsPlain) {
    // The third and second rows mark the edge: 250 times "*a*b" is 500 stars and still rich, one
    // star more is plain. In "`a` [b](x) ~~c~~ " the backticks give 2 marks, the brackets 2 and
    // the tildes 4, so 62 repeats make 496 and stay rich while 63 make 504 and do not.
    const struct {
        const char* name;
        QString line;
        bool plain;
    } rows[] = {
        {"a thousand emphasis pairs", repeated("*a", 1'000), true},
        {"250 spans, at the limit", repeated("*a*b", 250), false},
        {"one mark more", repeated("*a*b", 250) + u'*', true},
        {"code, links and strikes count", repeated("`a` [b](x) ~~c~~ ", 63), true},
        {"fewer of them do not", repeated("`a` [b](x) ~~c~~ ", 62), false},
        {"underscores inside words do not", repeated("snake_case_name ", 120), false},
        {"underscores around words do", repeated("_a_ ", 251), true},
    };
    for (const auto& row : rows) {
        // Rules out length as the reason for a plain line, so that each row tests the marks alone.
        ASSERT_LE(row.line.size(), markdown::richLineLimit) << row.name;
        EXPECT_EQ(markdown::showsAsPlainText(markdown::classifyLine(row.line)), row.plain) << row.name;
    }
    // Two underscores around "a", none for the one inside "b_c", four around "d" and two brackets:
    // 8.
    EXPECT_EQ(markdown::spanMarks(u"_a_ b_c __d__ [e]"), 8);
}

// Sizes are in UTF-16 units, as QString counts them; a character outside the basic plane takes
// two.
struct PieceCase {
    const char* name;
    QString line;
    std::vector<qsizetype> sizes;
};

class MarkdownPlainPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(MarkdownPlainPieces, SplitsAfterASpaceOrAtTheLimit) {
    const QString& line = GetParam().line;
    // The pieces are views into `line`, so the string must outlive them.
    const QList<QStringView> pieces = markdown::plainPieces(line);
    std::vector<qsizetype> sizes;
    QString joined;
    for (const QStringView piece : pieces) {
        sizes.push_back(piece.size());
        joined += piece;
    }
    EXPECT_EQ(sizes, GetParam().sizes);
    // Joining the pieces must give the line back: the space at a cut stays at the end of the piece
    // before it.
    EXPECT_EQ(joined, line);
}

// A piece holds at most 4,000 units. In "AfterTheLastSpace" the first cut falls after 800 words of
// five units, and the remaining 1,000 + 3,000 units fit one piece. In "SpaceTooEarlyIsIgnored" a
// cut after "a " would leave a piece of two, so the line is cut at the limit: 4,000 and 1,002. In
// the last case unit 4,000 would be the first half of a pair, so the cut moves back to 3,999 and
// both pairs, four units, follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownPlainPieces,
    ::testing::Values(PieceCase{"Short", QStringLiteral("abc"), {3}},
                      PieceCase{"NoSpace", repeated("[", 9'000), {4'000, 4'000, 1'000}},
                      PieceCase{"AfterTheLastSpace", repeated("word ", 1'000) + repeated("x", 3'000), {4'000, 4'000}},
                      PieceCase{"SpaceTooEarlyIsIgnored", QStringLiteral("a ") + repeated("x", 5'000), {4'000, 1'002}},
                      PieceCase{
                          "NeverSplitsASurrogatePair", repeated("x", 3'999) + repeated("\U0001F600", 2), {3'999, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rich line brings the 5 pixels between its lines that its view keeps, so that the view
// lays the line out once instead of again after setting them.
TEST(MarkdownLineHtml, CarriesTheLineSpacingOfItsView) {
    ensureGuiApplication();
    QTextDocument document;
    document.setHtml(TessalMarkdownLines::lineHtml(u"some **bold** and `code` words"));
    // With a single block, the format read below is that of the whole line.
    ASSERT_EQ(document.blockCount(), 1);
    const QTextBlockFormat format = document.begin().blockFormat();
    EXPECT_EQ(format.lineHeightType(), QTextBlockFormat::LineDistanceHeight);
    EXPECT_EQ(format.lineHeight(), 5);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("some bold and code words"));
}

TEST(MarkdownDocument, ALongLineIsPlainPiecesWithoutHtml) {
    const QString hostile = repeated("*a", 50'000);
    TessalMarkdownDocument document;
    document.setContent(QStringLiteral("**short**\n") + hostile);
    // The segments model hands out each prose segment's lines as a QObject pointer; the cast gives
    // null if the row has no such model, which must stop the test before it is used.
    auto* lines = qobject_cast<TessalMarkdownLines*>(
        document.segments()->data(document.segments()->index(0), TessalMarkdownSegments::LinesRole).value<QObject*>());
    ASSERT_NE(lines, nullptr);
    // One row for the short line, then 100,000 characters in pieces of 4,000: 1 + 25 = 26.
    ASSERT_EQ(lines->rowCount(), 26);
    EXPECT_FALSE(lines->data(lines->index(0), TessalMarkdownLines::IsPlainRole).toBool());
    EXPECT_TRUE(lines->data(lines->index(0), TessalMarkdownLines::HtmlRole).toString().contains(u"<b>short</b>"));
    QString joined;
    for (int row = 1; row < lines->rowCount(); ++row) {
        EXPECT_TRUE(lines->data(lines->index(row), TessalMarkdownLines::IsPlainRole).toBool());
        // A plain row carries no HTML, so a view has nothing costly to lay out by mistake.
        EXPECT_TRUE(lines->data(lines->index(row), TessalMarkdownLines::HtmlRole).toString().isEmpty());
        joined += lines->data(lines->index(row), TessalMarkdownLines::PlainTextRole).toString();
    }
    EXPECT_EQ(joined, hostile);

    // Growing past the limit turns the last row plain; shrinking back makes it rich again.
    document.setContent(QStringLiteral("**short**\nb"));
    // `lines` is still the same object: the segment stayed prose, so its model was updated in
    // place and the surplus rows were removed.
    ASSERT_EQ(lines->rowCount(), 2);
    EXPECT_FALSE(lines->data(lines->index(1), TessalMarkdownLines::IsPlainRole).toBool());
    EXPECT_TRUE(lines->data(lines->index(1), TessalMarkdownLines::HtmlRole).toString().contains(u">b<"));
}

// ---- Incremental parse and the models -------------------------------------------------

TEST(MarkdownParse, GivesTheSameResultAsAFreshParseAtEveryLength) {
    // Mixes tags, both kinds of fence and several line kinds, so that cutting it at every length
    // leaves half-typed markers and tags, whose meaning changes when the next characters arrive.
    const QString reply = QStringLiteral(
        "## Steps\n- one <tool_call>\n- two\n\n```sh\necho hi\n<tool_call>\n```\nDone. `x` "
        "</tool_call>\n~~~\ny\n~~~\n> end");
    markdown::Parse streamed;
    // Runs from the empty text to the whole reply, both included. The assertions stop at the first
    // length that differs and print it.
    for (qsizetype length = 0; length <= reply.size(); ++length) {
        const QString prefix = reply.left(length);
        streamed.update(prefix);
        markdown::Parse fresh;
        fresh.update(prefix);
        ASSERT_EQ(streamed.displayContent(), fresh.displayContent()) << length;
        ASSERT_EQ(streamed.segments(), fresh.segments()) << length;
        // Segments are cut from the text without its tags, so the one-shot function must agree
        // when given that display text.
        ASSERT_EQ(streamed.segments(), markdown::segments(fresh.displayContent())) << length;
    }
}

TEST(MarkdownParse, ReadsOnlyFromTheLastCompleteLine) {
    QString reply;
    for (int i = 0; i < 200; ++i) reply += QStringLiteral("line %1\n").arg(i);
    markdown::Parse parse;
    parse.update(reply);
    // The 200 lines each end in a line break, which leaves an empty line after the last one: 201.
    EXPECT_EQ(parse.linesReadByLastUpdate(), 201);
    parse.update(reply + QStringLiteral("tail"));
    // All 200 complete lines are kept from before; only the unfinished last line, now "tail", is
    // read.
    EXPECT_EQ(parse.linesReadByLastUpdate(), 1);
    parse.update(reply + QStringLiteral("tail more\nnext"));
    // "tail" had no line break yet, so it is read again as "tail more", and "next" is new.
    EXPECT_EQ(parse.linesReadByLastUpdate(), 2);
    // A text that is not a continuation is read afresh.
    parse.update(QStringLiteral("other"));
    EXPECT_EQ(parse.displayContent(), QStringLiteral("other"));
}

TEST(MarkdownParse, ASettledParseKeepsNoWorkAndReadsTheTextAfreshWhenItGrowsAgain) {
    const QString reply = QStringLiteral("Intro <tool_call>\n```sh\necho hi\n");
    const QString more = reply + QStringLiteral("```\nDone\n- next");
    markdown::Parse parse;
    parse.update(reply);
    EXPECT_TRUE(parse.keepsWorkForGrowth());
    const QString display = parse.displayContent();
    const std::vector<markdown::Segment> segments = parse.segments();
    // Settling gives up what is needed to continue from the last line, but not the results, which
    // must equal the copies taken above.
    parse.settle();
    EXPECT_FALSE(parse.keepsWorkForGrowth());
    EXPECT_EQ(parse.displayContent(), display);
    EXPECT_EQ(parse.segments(), segments);

    // The reply grows again (a live reply once more): read from its start, then again only
    // from its last line.
    parse.update(more);
    EXPECT_TRUE(parse.keepsWorkForGrowth());
    // The whole text counts again, not just what was added: the intro, the opening fence, "echo
    // hi", the closing fence, "Done" and "- next".
    EXPECT_EQ(parse.linesReadByLastUpdate(), 6);
    markdown::Parse fresh;
    fresh.update(more);
    EXPECT_EQ(parse.displayContent(), fresh.displayContent());
    EXPECT_EQ(parse.segments(), fresh.segments());
    parse.update(more + QStringLiteral(" and last"));
    EXPECT_EQ(parse.linesReadByLastUpdate(), 1);

    // A view of the segments alone drops the display text and still knows it has one.
    parse.dropDisplayContent();
    // Dropping the display text also ends the ability to continue, as settling does.
    EXPECT_FALSE(parse.keepsWorkForGrowth());
    EXPECT_TRUE(parse.displayContent().isEmpty());
    EXPECT_TRUE(parse.hasDisplayContent());
    // Only the number is compared: the last segment has since gained " and last", which `fresh`
    // never read.
    EXPECT_EQ(parse.segments().size(), fresh.segments().size());
    // The content is not empty, but nothing of it is left to display, and that is what
    // hasDisplayContent() must remember.
    markdown::Parse onlyTags;
    onlyTags.update(QStringLiteral("<tool_call>"));
    onlyTags.dropDisplayContent();
    EXPECT_FALSE(onlyTags.hasDisplayContent());
}

TEST(MarkdownDocument, StreamingChangesOnlyTheLastLineRow) {
    TessalMarkdownDocument document;
    document.setContent(QStringLiteral("## Steps\n- one\n- tw"));
    auto* segments = document.segments();
    ASSERT_EQ(segments->rowCount(), 1);
    auto* lines = qobject_cast<TessalMarkdownLines*>(
        segments->data(segments->index(0), TessalMarkdownSegments::LinesRole).value<QObject*>());
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->rowCount(), 3);

    // Created after the first content, so the counts cover only the updates below. They add up
    // over the test unless cleared.
    QSignalSpy segmentChanges(segments, &QAbstractItemModel::dataChanged);
    QSignalSpy segmentInserts(segments, &QAbstractItemModel::rowsInserted);
    QSignalSpy lineChanges(lines, &QAbstractItemModel::dataChanged);
    QSignalSpy lineInserts(lines, &QAbstractItemModel::rowsInserted);
    document.setContent(QStringLiteral("## Steps\n- one\n- two"));
    ASSERT_EQ(lineChanges.size(), 1);
    // The first argument of dataChanged is the first changed index; row 2 is the line that grew
    // from "tw" to "two".
    EXPECT_EQ(lineChanges[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(lineInserts.size(), 0);
    // A prose segment's growth is announced by its lines model alone; a signal here as well would
    // make views refresh the whole segment.
    EXPECT_EQ(segmentChanges.size(), 0);
    EXPECT_EQ(lines->data(lines->index(2), TessalMarkdownLines::HtmlRole).toString().contains(QStringLiteral(">two<")),
              true);

    document.setContent(QStringLiteral("## Steps\n- one\n- two\n"));
    // Still the one change from before: the line break leaves "two" as it was and only adds an
    // empty row after it.
    EXPECT_EQ(lineChanges.size(), 1);
    EXPECT_EQ(lineInserts.size(), 1);

    // A code block after the prose is a new row; the prose row stays the same object.
    document.setContent(QStringLiteral("## Steps\n- one\n- two\n```sh\necho"));
    EXPECT_EQ(segmentInserts.size(), 1);
    ASSERT_EQ(segments->rowCount(), 2);
    // A view bound to the lines model keeps its rows only if the same object stays in place.
    EXPECT_EQ(segments->data(segments->index(0), TessalMarkdownSegments::LinesRole).value<QObject*>(), lines);
    EXPECT_EQ(segments->data(segments->index(1), TessalMarkdownSegments::CodeRole).toString(), QStringLiteral("echo"));
    EXPECT_EQ(segments->data(segments->index(1), TessalMarkdownSegments::LanguageRole).toString(),
              QStringLiteral("sh"));
    // Starts the count afresh, so that the next check covers just the growth of the code block.
    segmentChanges.clear();
    document.setContent(QStringLiteral("## Steps\n- one\n- two\n```sh\necho hi"));
    // Code has no lines model, so its growth is a change of its own row, and of that row only.
    ASSERT_EQ(segmentChanges.size(), 1);
    EXPECT_EQ(segmentChanges[0][0].toModelIndex().row(), 1);
}

TEST(MarkdownDocument, AnnouncesTheDisplayTextOnlyWhenItChanges) {
    TessalMarkdownDocument document;
    QSignalSpy display(&document, &TessalMarkdownDocument::displayContentChanged);
    document.setContent(QStringLiteral("a <tool_call>"));
    EXPECT_EQ(document.displayContent(), QStringLiteral("a "));
    EXPECT_EQ(display.size(), 1);
    document.setContent(QStringLiteral("a <tool_call> "));
    // The added space follows the tag and is removed with it, so the display text is still "a "
    // and the total stays at one signal.
    EXPECT_EQ(display.size(), 1);
}

TEST(MarkdownDocument, ASegmentThatBecomesCodeGetsANewRow) {
    TessalMarkdownDocument document;
    // Two backticks are prose; the third turns the same segment into a fence. The row count stays
    // 1, so only the roles show that the row's kind has changed.
    document.setContent(QStringLiteral("``"));
    auto* segments = document.segments();
    ASSERT_EQ(segments->rowCount(), 1);
    EXPECT_FALSE(segments->data(segments->index(0), TessalMarkdownSegments::IsCodeRole).toBool());
    document.setContent(QStringLiteral("```\nx"));
    ASSERT_EQ(segments->rowCount(), 1);
    EXPECT_TRUE(segments->data(segments->index(0), TessalMarkdownSegments::IsCodeRole).toBool());
    // Nothing follows the marker on its line, so the block has no language.
    EXPECT_FALSE(segments->data(segments->index(0), TessalMarkdownSegments::HasLanguageRole).toBool());
}

}  // namespace
}  // namespace tessal::test

/*
 * Exercises the models and rules behind the inspector and activity panel without loading any view.
 * The file rows and terminal lines are list models, so the tests watch their signals as well as
 * their contents: changes must arrive as row insertions and removals, since a reset would make a
 * view drop its state. The activity panel's rules are free functions, checked through tables of
 * inputs and expected answers. Small helpers build file lists and selections, so each case states
 * only what matters to it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Workspace/TessalActivityPanelState.h"
#include "Tessal/Workspace/TessalProjectFileRows.h"
#include "Tessal/Workspace/TessalTerminalLines.h"

// The inspector's file rows and symbols, the filter behind them, the command output's
// rows, and the activity panel's section, following and liveness rules.

namespace tessal::workspace {
namespace {

// Makes entries from paths alone; the second value is the same for each, so the tests can tell
// files apart by path only.
std::vector<DevelopmentFile> files(std::initializer_list<const char*> paths) {
    std::vector<DevelopmentFile> result;
    for (const char* path : paths) result.push_back({path, 1});
    return result;
}

std::vector<std::string> paths(const TessalProjectFileRows& rows) {
    std::vector<std::string> result;
    for (const auto& file : rows.files()) result.push_back(file.path);
    return result;
}

// Only the exact lower-case suffix counts: intro.md gets the document symbol, while notes.MD falls
// through to the general code symbol, as main.cpp does.
TEST(FileIcon, MatchesSuffixesCaseSensitively) {
    EXPECT_STREQ(fileIcon("App.swift"), "swift");
    EXPECT_STREQ(fileIcon("config.yml"), "curlybraces");
    EXPECT_STREQ(fileIcon("a.json"), "curlybraces");
    EXPECT_STREQ(fileIcon("Cargo.toml"), "curlybraces");
    EXPECT_STREQ(fileIcon("intro.md"), "doc.text");
    EXPECT_STREQ(fileIcon("notes.MD"), "chevron.left.forwardslash.chevron.right");
    EXPECT_STREQ(fileIcon("main.cpp"), "chevron.left.forwardslash.chevron.right");
}

TEST(FileRows, ANewListIsAppliedAsRemovalsAndInsertionsNeverAReset) {
    tessal::test::ensureGuiApplication();
    TessalProjectFileRows rows;
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    rows.setFiles(files({"README.md", "docs/guide/intro.md", "src/main.cpp"}));
    // Three signals for three neighbouring rows: each row is announced by itself and not as one
    // range.
    EXPECT_EQ(inserted.count(), 3);
    // Narrowed by a search: two removals, nothing inserted.
    rows.setFiles(files({"docs/guide/intro.md"}));
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(paths(rows), (std::vector<std::string>{"docs/guide/intro.md"}));
    // Widened again: the rows come back in their places.
    rows.setFiles(files({"README.md", "docs/guide/intro.md", "out.txt", "src/main.cpp"}));
    EXPECT_EQ(paths(rows), (std::vector<std::string>{"README.md", "docs/guide/intro.md", "out.txt", "src/main.cpp"}));
    // A moved file is taken out and put in again.
    rows.setFiles(files({"src/main.cpp", "README.md"}));
    // The order is now reversed against the previous list, so at least one of the two kept files
    // has to leave its row and be inserted again.
    EXPECT_EQ(paths(rows), (std::vector<std::string>{"src/main.cpp", "README.md"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(rows.data(rows.index(0), TessalProjectFileRows::NameRole).toString(), QStringLiteral("main.cpp"));
    // The path is shown only where it adds something to the name: src/main.cpp lies in a folder,
    // README.md at the top does not.
    EXPECT_TRUE(rows.data(rows.index(0), TessalProjectFileRows::ShowsPathRole).toBool());
    EXPECT_FALSE(rows.data(rows.index(1), TessalProjectFileRows::ShowsPathRole).toBool());
}

// A name with a direction override or control codes shows them as escapes, as the
// approval alert does; the path the row opens stays as it is.
TEST(FileRows, NamesShowTheirHiddenCharactersAsEscapes) {
    tessal::test::ensureGuiApplication();
    TessalProjectFileRows rows;
    rows.setFiles(files({"src/evil\u202Egnp.exe", "a\x1b\x07\nb"}));
    const auto role = [&](int row, int role) { return rows.data(rows.index(row), role).toString(); };
    EXPECT_EQ(role(0, TessalProjectFileRows::ShownNameRole), QStringLiteral("evil\\u{202E}gnp.exe"));
    EXPECT_EQ(role(0, TessalProjectFileRows::ShownPathRole), QStringLiteral("src/evil\\u{202E}gnp.exe"));
    EXPECT_EQ(role(0, TessalProjectFileRows::PathRole), QStringLiteral("src/evil\u202Egnp.exe"));
    EXPECT_EQ(role(1, TessalProjectFileRows::ShownNameRole), QStringLiteral("a\\u{1B}\\u{7}\\u{A}b"));
}

// The first two identifiers are new on each call, so two selections of the same message still
// differ in them. The cases below that expect the section to stay therefore also show that these
// two are not compared.
TessalTrackingSelection selection(const Uuid& message, std::optional<Uuid> entry = std::nullopt) {
    return {Uuid::random(), Uuid::random(), message, std::nullopt, entry};
}

// The helper list stays only if it was showing, the message is the same before and after, and no
// entry is named. Any other change, including to or from no selection, turns to activity.
TEST(ActivityPanelRules, ANewReplyOrAnEntryShowsActivityElseTheSectionStays) {
    const Uuid message = Uuid::random();
    const Uuid other = Uuid::random();
    struct Case {
        const char* name;
        std::optional<TessalTrackingSelection> before;
        std::optional<TessalTrackingSelection> after;
        bool shows;
        bool expected;
    };
    const Case cases[] = {
        {"AnotherReply", selection(message), selection(other), true, false},
        {"FromNothing", std::nullopt, selection(message), true, false},
        {"ToNothing", selection(message), std::nullopt, true, false},
        {"AnEntryOfTheSameReply", selection(message), selection(message, Uuid::random()), true, false},
        {"BackKeepsTheHelperList", selection(message), selection(message), true, true},
        {"BackKeepsActivity", selection(message), selection(message), false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(showsSubagentsAfter(c.before, c.after, c.shows), c.expected) << c.name;
}

// A selection that names just the message does not stop the following; naming an entry does, as
// scrolling to the end would carry the reader away from it.
TEST(ActivityPanelRules, FollowsTheEndOnlyWhileWorkingWithoutANamedEntry) {
    using State = ResponseActivity::State;
    const Uuid message = Uuid::random();
    EXPECT_TRUE(followsEnd(State::working, std::nullopt));
    EXPECT_TRUE(followsEnd(State::working, selection(message)));
    EXPECT_FALSE(followsEnd(State::working, selection(message, Uuid::random())));
    for (const auto state : {State::completed, State::stopped, State::failed})
        EXPECT_FALSE(followsEnd(state, selection(message)));
}

// Starts from the one combination that is live and then breaks one condition at a time, so each is
// shown to matter by itself.
TEST(ActivityPanelRules, TheHeaderIsLiveOnlyWhileEverythingHolds) {
    using State = ResponseActivity::State;
    EXPECT_TRUE(isHeaderLive(State::working, true, true, true));
    EXPECT_FALSE(isHeaderLive(State::completed, true, true, true));
    EXPECT_FALSE(isHeaderLive(State::working, false, true, true));
    EXPECT_FALSE(isHeaderLive(State::working, true, false, true));
    EXPECT_FALSE(isHeaderLive(State::working, true, true, false)) << "a run that is gone";
}

TEST(TerminalLines, ChunksContinueTheLastLineAndAddRowsWithoutAReset) {
    TessalTerminalLines lines;
    QSignalSpy resets(&lines, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&lines, &QAbstractItemModel::rowsInserted);
    EXPECT_TRUE(lines.isEmpty());
    for (const char* chunk : {"$ make", "\ncc a.c", " -o a\n", "\x1b[31merror\r\n", ""}) lines.append(chunk);
    EXPECT_EQ(lines.text(), QStringLiteral("$ make\ncc a.c -o a\n\x1b[31merror\r\n"));
    // Three line feeds make four rows, the last one empty because the text ends in a line feed.
    // The empty chunk adds nothing.
    EXPECT_EQ(lines.count(), 4);
    // The error row is also 11 characters long if its escape sequence and carriage return are
    // counted, and it does not displace the earlier row.
    EXPECT_EQ(lines.longestLine(), QStringLiteral("cc a.c -o a")) << "a line that grew across chunks";
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 4) << "the first row, then one for each line feed";
}

TEST(TerminalLines, ATrimReplacesTheFrontWhereverTheCutFalls) {
    struct Case {
        const char* name;
        int characters;
        const char* replacement;
        const char* expected;
    };
    // Counts are in characters of the 8-character text "ab\ncd\nef", line feeds included. Dropping
    // 4 removes "ab\nc", so the replacement "[x]\n" is followed by "d\nef". Dropping 2 leaves the
    // line feed in front, which then ends the replacement's own line. A count beyond the end drops
    // everything.
    const Case cases[] = {
        {"at a line's end", 2, "[x]", "[x]\ncd\nef"},
        {"after a line feed", 3, "[x]\n", "[x]\ncd\nef"},
        {"inside a line", 4, "[x]\n", "[x]\nd\nef"},
        {"nothing dropped", 0, "[x]\n", "[x]\nab\ncd\nef"},
        {"everything dropped", 8, "[x]\n", "[x]\n"},
        {"more than there is", 20, "R", "R"},
        {"only dropped", 3, "", "cd\nef"},
    };
    for (const auto& row : cases) {
        TessalTerminalLines lines;
        lines.reset(QStringLiteral("ab\ncd\nef"));
        lines.replaceFront(row.characters, QString::fromUtf8(row.replacement));
        EXPECT_EQ(lines.text(), QString::fromUtf8(row.expected)) << row.name;
        // The rows are rebuilt to match the text: one more than its line feeds, so "[x]\n" alone
        // makes two.
        EXPECT_EQ(lines.count(), static_cast<int>(QString::fromUtf8(row.expected).count(u'\n')) + 1) << row.name;
    }
    // Empty text is the exception to that count, with no row at all instead of one empty row.
    TessalTerminalLines empty;
    empty.reset({});
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.count(), 0);
}

// What a selection across rows copies, dragged either way and past the text's ends.
TEST(TerminalLines, ASelectionAcrossRowsCopiesItsText) {
    struct Case {
        const char* name;
        int fromRow, fromColumn, toRow, toColumn;
        const char* expected;
    };
    // The end column is exclusive: columns 1 to 3 of "sound" give "ou". Ends given in reverse
    // order are swapped first. A column past the line stops at its end, a row past the last takes
    // the rest of the text, and a negative row starts at the beginning.
    const Case cases[] = {
        {"inside one row", 1, 1, 1, 3, "ou"},
        {"across three rows", 0, 2, 2, 2, "ng\nsound\nli"},
        {"dragged upwards", 2, 2, 0, 2, "ng\nsound\nli"},
        {"whole rows", 0, 0, 2, 99, "long\nsound\nline"},
        {"past the last row", 1, 0, 7, 0, "sound\nline"},
        {"before the first", -3, -1, 0, 2, "lo"},
    };
    TessalTerminalLines lines;
    lines.reset(QStringLiteral("long\nsound\nline"));
    for (const auto& row : cases)
        EXPECT_EQ(lines.textBetween(row.fromRow, row.fromColumn, row.toRow, row.toColumn),
                  QString::fromUtf8(row.expected))
            << row.name;
    // With no rows there is nothing to clamp to, so any range gives an empty string.
    EXPECT_EQ(TessalTerminalLines().textBetween(0, 0, 3, 3), QString());
}

}  // namespace
}  // namespace tessal::workspace

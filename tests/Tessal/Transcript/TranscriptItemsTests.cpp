#include <gtest/gtest.h>
#include <malloc.h>

#include <QSignalSpy>
#include <QStandardItemModel>

#include "Tessal/Transcript/TessalTranscriptItems.h"

namespace tessal::test {
namespace {

enum SourceRole { IdRole = Qt::UserRole + 1, RoleRole, ContentRole, LiveRole, TitleRole, FilenameRole, DateRole };

// A message list that, like the application's, makes each message's text anew when read.
class MessageList : public QStandardItemModel {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant value = QStandardItemModel::data(index, role);
        if (role != ContentRole || value.isNull()) return value;
        const QString text = value.toString();
        return QString(text.constData(), text.size());
    }
};

// A message list as the transcript reads it, and the rows made from it.
class TranscriptItems : public ::testing::Test {
protected:
    void SetUp() override {
        messages.setItemRoleNames({{IdRole, "messageID"},
                                   {RoleRole, "role"},
                                   {ContentRole, "content"},
                                   {LiveRole, "isResponseActivityLive"},
                                   {TitleRole, "latestActivityTitle"},
                                   {FilenameRole, "developmentTaskFilename"},
                                   {DateRole, "taskStartDate"}});
        items.setSource(&messages);
    }
    QStandardItem* add(const QString& role, const QString& content, bool live = false, const QString& title = {},
                       int at = -1) {
        auto* item = new QStandardItem;
        item->setData(QStringLiteral("M%1").arg(messages.rowCount()), IdRole);
        item->setData(role, RoleRole);
        item->setData(content, ContentRole);
        item->setData(live, LiveRole);
        item->setData(title, TitleRole);
        if (at < 0)
            messages.appendRow(item);
        else
            messages.insertRow(at, item);
        return item;
    }
    QString value(int row, int role) const { return items.data(items.index(row), role).toString(); }
    // Each row as kind, gap and (for lines) the line kind.
    QStringList rows() const {
        QStringList result;
        for (int row = 0; row < items.rowCount(); ++row) {
            QString text = value(row, TessalTranscriptItems::KindRole) + QLatin1Char(' ') +
                           value(row, TessalTranscriptItems::GapAboveRole);
            if (value(row, TessalTranscriptItems::KindRole) == QStringLiteral("line"))
                text += QLatin1Char(' ') + value(row, TessalTranscriptItems::LineKindRole);
            result << text;
        }
        return result;
    }

    MessageList messages;
    TessalTranscriptItems items;
};

// A settled reply's head and copy rows carry its words as a screen reader says them, its
// Markdown left out; the copy itself takes the display text. A live reply's carry none.
TEST_F(TranscriptItems, ASettledReplysHeadAndCopyRowsCarryItsSpokenWords) {
    add(QStringLiteral("user"), QStringLiteral("**Hi**"));
    add(QStringLiteral("assistant"), QStringLiteral("Some **Bold**\n\n| a | b |\n|---|---|\n```python\nx = 1\n```"));
    add(QStringLiteral("assistant"), QStringLiteral("*live*"), true);
    const QStringList spoken = [&] {
        QStringList texts;
        for (int row = 0; row < items.rowCount(); ++row)
            texts << value(row, TessalTranscriptItems::KindRole) + QLatin1Char(':') +
                         value(row, TessalTranscriptItems::ReplyTextRole);
        return texts;
    }();
    EXPECT_EQ(spoken, (QStringList{"head:", "head:Some Bold\na, b\nx = 1", "line:", "line:", "line:", "line:", "code:",
                                   "end:Some Bold\na, b\nx = 1", "head:", "line:"}));
    EXPECT_EQ(items.displayContentAt(1),
              QStringLiteral("Some **Bold**\n\n| a | b |\n|---|---|\n```python\nx = 1\n```"));
}

TEST_F(TranscriptItems, LaysOutHeadsLinesCodeAndCopyRows) {
    add(QStringLiteral("user"), QStringLiteral("Show me"));
    add(QStringLiteral("assistant"), QStringLiteral("## Steps\n- one\n\n```sh\necho\n```\nDone"), false,
        QStringLiteral("Ready"));
    add(QStringLiteral("assistant"), QString(), true);
    add(QStringLiteral("assistant"), QStringLiteral("<tool_call>"));
    EXPECT_EQ(rows(), (QStringList{
                          "head 0",                                                       // the user's bubble
                          "head 28", "line 18 heading", "line 7 bullet", "line 7 blank",  // activity, then prose
                          "code 15", "line 15 text", "end 18",                            // code, prose, copy
                          "head 28", "line 0 text",  // loading line, and the room for the first words
                          "head 28",                 // only a tag: nothing more
                      }));
    EXPECT_EQ(items.data(items.index(8), TessalTranscriptItems::ShowsLoadingLineRole).toBool(), true);
    EXPECT_EQ(value(5, TessalTranscriptItems::CodeRole), QStringLiteral("echo"));
    EXPECT_EQ(value(5, TessalTranscriptItems::LanguageRole), QStringLiteral("sh"));
    EXPECT_EQ(value(0, TessalTranscriptItems::ContentRole), QStringLiteral("Show me"));
    EXPECT_EQ(items.displayContentAt(7), QStringLiteral("## Steps\n- one\n\n```sh\necho\n```\nDone"));
    EXPECT_TRUE(value(2, TessalTranscriptItems::HtmlRole).contains(QStringLiteral(">Steps<")));
}

TEST_F(TranscriptItems, StreamingChangesOnlyTheLastLineRow) {
    add(QStringLiteral("user"), QStringLiteral("Go"));
    QStandardItem* reply = add(QStringLiteral("assistant"), QStringLiteral("## Steps\n- one\n- tw"), true);
    ASSERT_EQ(items.rowCount(), 5);
    QSignalSpy changes(&items, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&items, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&items, &QAbstractItemModel::rowsRemoved);
    QSignalSpy last(&items, &TessalTranscriptItems::lastMessageChanged);

    reply->setData(QStringLiteral("## Steps\n- one\n- two"), ContentRole);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 4);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(last.size(), 1);
    EXPECT_TRUE(value(4, TessalTranscriptItems::HtmlRole).contains(QStringLiteral(">two<")));

    // A new line and a code block are inserted after the rows that stay.
    reply->setData(QStringLiteral("## Steps\n- one\n- two\n```sh\necho"), ContentRole);
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 5);
    EXPECT_EQ(value(5, TessalTranscriptItems::KindRole), QStringLiteral("code"));
    changes.clear();
    reply->setData(QStringLiteral("## Steps\n- one\n- two\n```sh\necho hi"), ContentRole);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 5);
    EXPECT_EQ(removals.size(), 0);

    // The end of the reply brings its copy row, and its text to its head.
    EXPECT_TRUE(value(1, TessalTranscriptItems::ContentRole).isEmpty());
    reply->setData(false, LiveRole);
    EXPECT_EQ(value(items.rowCount() - 1, TessalTranscriptItems::KindRole), QStringLiteral("end"));
    EXPECT_EQ(removals.size(), 0);
    EXPECT_EQ(value(1, TessalTranscriptItems::ContentRole), QStringLiteral("## Steps\n- one\n- two\n```sh\necho hi"));
}

// A live reply's first line has its row from the start, empty, so that the first words
// fill it instead of waiting for a row to be built; it goes if the reply ends without text.
TEST_F(TranscriptItems, TheFirstWordsFillTheRowKeptForThem) {
    add(QStringLiteral("user"), QStringLiteral("Go"));
    QStandardItem* reply = add(QStringLiteral("assistant"), QString(), true, QStringLiteral("Preparing"));
    ASSERT_EQ(rows(), (QStringList{"head 0", "head 28", "line 0 text"}));
    EXPECT_TRUE(value(2, TessalTranscriptItems::HtmlRole).isEmpty());
    EXPECT_TRUE(value(2, TessalTranscriptItems::PlainTextRole).isEmpty());
    EXPECT_FALSE(items.data(items.index(1), TessalTranscriptItems::HasContentRole).toBool());
    QSignalSpy changes(&items, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&items, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&items, &QAbstractItemModel::rowsRemoved);

    reply->setData(QStringLiteral("First"), ContentRole);
    EXPECT_EQ(rows(), (QStringList{"head 0", "head 28", "line 18 text"}));
    // The head learns that the text began (its line says the reply is being written),
    // though not the text itself while it streams.
    EXPECT_TRUE(items.data(items.index(1), TessalTranscriptItems::HasContentRole).toBool());
    EXPECT_TRUE(value(1, TessalTranscriptItems::ContentRole).isEmpty());
    EXPECT_EQ(changes.front()[0].toModelIndex().row(), 1);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(removals.size(), 0);
    ASSERT_GE(changes.size(), 1);
    EXPECT_EQ(changes.back()[0].toModelIndex().row(), 2);
    EXPECT_TRUE(value(2, TessalTranscriptItems::HtmlRole).contains(QStringLiteral("First")));

    // A message put before a live reply (a steering update) comes before that row's words
    // for a screen reader too: the row is built again after it.
    QStandardItem* live = add(QStringLiteral("assistant"), QString(), true, QStringLiteral("Working"));
    const int liveHead = items.rowCount() - 2;
    inserts.clear();
    removals.clear();
    add(QStringLiteral("user"), QStringLiteral("Also this"), false, {}, messages.rowCount() - 1);
    ASSERT_EQ(removals.size(), 1);
    EXPECT_EQ(removals[0][1].toInt(), liveHead + 2);
    ASSERT_EQ(inserts.size(), 2);
    EXPECT_EQ(inserts[1][1].toInt(), liveHead + 2);
    EXPECT_EQ(value(liveHead + 1, TessalTranscriptItems::KindRole), QStringLiteral("head"));
    EXPECT_EQ(value(liveHead + 2, TessalTranscriptItems::KindRole), QStringLiteral("line"));
    live->setData(false, LiveRole);

    // Words that begin with code take the row's place; a reply that ends without text has
    // only its head.
    QStandardItem* other = add(QStringLiteral("assistant"), QString(), true, QStringLiteral("Preparing"));
    other->setData(QStringLiteral("```sh\necho"), ContentRole);
    EXPECT_EQ(value(items.rowCount() - 1, TessalTranscriptItems::KindRole), QStringLiteral("code"));
    QStandardItem* stopped = add(QStringLiteral("assistant"), QString(), true);
    stopped->setData(false, LiveRole);
    EXPECT_EQ(value(items.rowCount() - 1, TessalTranscriptItems::KindRole), QStringLiteral("head"));
}

// A line of 49,000 emphasis pairs would take the rich-text layout seconds: it comes as
// plain pieces (rows of their own, no HTML) holding the line as typed.
TEST_F(TranscriptItems, ALineTooLongForRichTextIsPlainPieces) {
    const QString hostile = QStringLiteral("*a").repeated(49'000);
    QStandardItem* reply = add(QStringLiteral("assistant"), QStringLiteral("**a**"), true);
    ASSERT_EQ(rows(), (QStringList{"head 0", "line 0 text"}));
    EXPECT_FALSE(items.data(items.index(1), TessalTranscriptItems::IsPlainRole).toBool());

    // Streamed past the limit: the rich row gives way to the pieces.
    reply->setData(QStringLiteral("**a**\n") + hostile, ContentRole);
    ASSERT_EQ(items.rowCount(), 2 + 25);
    QString joined;
    for (int row = 2; row < items.rowCount(); ++row) {
        EXPECT_TRUE(items.data(items.index(row), TessalTranscriptItems::IsPlainRole).toBool()) << row;
        EXPECT_TRUE(value(row, TessalTranscriptItems::HtmlRole).isEmpty()) << row;
        EXPECT_EQ(value(row, TessalTranscriptItems::GapAboveRole).toInt(), row == 2 ? 7 : 0) << row;
        joined += value(row, TessalTranscriptItems::PlainTextRole);
    }
    EXPECT_EQ(joined, hostile);

    // More text changes only the last piece.
    QSignalSpy changes(&items, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&items, &QAbstractItemModel::rowsInserted);
    reply->setData(QStringLiteral("**a**\n") + hostile + QStringLiteral("*b"), ContentRole);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), items.rowCount() - 1);
    EXPECT_EQ(inserts.size(), 0);
}

// A run's start or end reports the live flag of every message: only the reply whose flag
// moved changes its rows; the other messages keep theirs untouched.
TEST_F(TranscriptItems, TheLiveFlagMovesOnlyTheMessagesWhoseFlagChanged) {
    add(QStringLiteral("user"), QStringLiteral("Go"));
    add(QStringLiteral("assistant"), QStringLiteral("Done"), false, QStringLiteral("Ready"));
    add(QStringLiteral("user"), QStringLiteral("Again"));
    QStandardItem* reply = add(QStringLiteral("assistant"), QStringLiteral("Part"), true, QStringLiteral("Writing"));
    ASSERT_EQ(rows(),
              (QStringList{"head 0", "head 28", "line 18 text", "end 18", "head 28", "head 28", "line 18 text"}));
    QSignalSpy changes(&items, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&items, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&items, &QAbstractItemModel::rowsRemoved);
    const QModelIndex first = messages.index(0, 0);
    const QModelIndex last = messages.index(messages.rowCount() - 1, 0);

    emit messages.dataChanged(first, last, {LiveRole});
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(removals.size(), 0);

    // The reply's run ends: its head changes and its copy row comes, nothing else moves.
    messages.blockSignals(true);
    reply->setData(false, LiveRole);
    messages.blockSignals(false);
    emit messages.dataChanged(first, last, {LiveRole});
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 5);
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 7);
    EXPECT_EQ(removals.size(), 0);
    EXPECT_EQ(value(5, TessalTranscriptItems::ContentRole), QStringLiteral("Part"));
    EXPECT_EQ(value(7, TessalTranscriptItems::KindRole), QStringLiteral("end"));
}

// A change names the roles it moves, so that the views re-read only those: the first words
// move the head's text and loading line and the line's text, not the head's images or date;
// a change that names no role moves every role; one that no row shows moves none.
TEST_F(TranscriptItems, AChangeReportsOnlyTheRolesItMoves) {
    using Items = TessalTranscriptItems;
    add(QStringLiteral("user"), QStringLiteral("Go"));
    QStandardItem* reply = add(QStringLiteral("assistant"), QString(), true, QStringLiteral("Preparing"));
    ASSERT_EQ(rows(), (QStringList{"head 0", "head 28", "line 0 text"}));
    const struct {
        const char* name;
        QString content;
        QString title;
        QList<int> sourceRoles;
        // Row and the roles it reports, in order; an empty list is every role.
        std::vector<std::pair<int, QList<int>>> reported;
    } cases[] = {
        {"the first words",
         QStringLiteral("First"),
         QStringLiteral("Writing"),
         {ContentRole, Qt::DisplayRole, TitleRole},
         {{1,
           {Items::ContentRole, Items::HasContentRole, Items::ShowsLoadingLineRole, Items::ReplyTextRole,
            Items::ActivityTitleRole}},
          {2, {Items::GapAboveRole, Items::HtmlRole, Items::PlainTextRole, Items::LineKindRole, Items::LevelRole}}}},
        {"more words", QStringLiteral("First words"), QStringLiteral("Writing"), {ContentRole}, {{2, {}}}},
        {"a new step",
         QStringLiteral("First words"),
         QStringLiteral("Checking"),
         {TitleRole},
         {{1, {Items::ActivityTitleRole, Items::ShowsLoadingLineRole}}}},
        {"a date",
         QStringLiteral("First words"),
         QStringLiteral("Checking"),
         {DateRole},
         {{1, {Items::TaskStartDateRole}}}},
        {"a role no row shows", QStringLiteral("First words"), QStringLiteral("Checking"), {Qt::UserRole + 50}, {}},
        {"every role", QStringLiteral("First words"), QStringLiteral("Checking"), {}, {{1, {}}}},
    };
    for (const auto& row : cases) {
        messages.blockSignals(true);
        reply->setData(row.content, ContentRole);
        reply->setData(row.title, TitleRole);
        messages.blockSignals(false);
        QSignalSpy changes(&items, &QAbstractItemModel::dataChanged);
        emit messages.dataChanged(messages.index(1, 0), messages.index(1, 0), row.sourceRoles);
        std::vector<std::pair<int, QList<int>>> reported;
        for (const auto& change : changes) {
            EXPECT_EQ(change[0].toModelIndex(), change[1].toModelIndex()) << row.name;
            reported.emplace_back(change[0].toModelIndex().row(), change[2].value<QList<int>>());
        }
        // "more words" changes the line alone, whose roles are the line's.
        if (std::string(row.name) == "more words") {
            ASSERT_EQ(reported.size(), 1u) << row.name;
            EXPECT_EQ(reported[0].first, 2) << row.name;
            EXPECT_TRUE(reported[0].second.contains(Items::HtmlRole)) << row.name;
            continue;
        }
        EXPECT_EQ(reported, row.reported) << row.name;
    }
    EXPECT_TRUE(items.data(items.index(1), Items::HasContentRole).toBool());
    EXPECT_EQ(value(1, Items::ActivityTitleRole), QStringLiteral("Checking"));
    EXPECT_TRUE(value(2, Items::HtmlRole).contains(QStringLiteral("First words")));
}

// A task's date reaches only the heads: the replies keep their line and copy rows as they
// were, however many messages the change names.
TEST_F(TranscriptItems, AChangeOnlyTheHeadsReadChangesOnlyTheHeadRows) {
    add(QStringLiteral("user"), QStringLiteral("Go"));
    add(QStringLiteral("assistant"), QStringLiteral("Done\nand more"), false, QStringLiteral("Ready"));
    add(QStringLiteral("user"), QStringLiteral("Again"));
    ASSERT_EQ(rows(), (QStringList{"head 0", "head 28", "line 18 text", "line 7 text", "end 18", "head 28"}));
    QSignalSpy changes(&items, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&items, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&items, &QAbstractItemModel::rowsRemoved);

    emit messages.dataChanged(messages.index(0, 0), messages.index(2, 0), {DateRole});
    QList<int> changed;
    for (const auto& change : changes) {
        EXPECT_EQ(change[0].toModelIndex(), change[1].toModelIndex());
        changed << change[0].toModelIndex().row();
    }
    EXPECT_EQ(changed, (QList<int>{0, 1, 5}));
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(removals.size(), 0);
    EXPECT_EQ(rows(), (QStringList{"head 0", "head 28", "line 18 text", "line 7 text", "end 18", "head 28"}));
}

TEST_F(TranscriptItems, FollowsInsertionsAndRemovalsOfMessages) {
    add(QStringLiteral("assistant"), QStringLiteral("a\nb"));
    add(QStringLiteral("user"), QStringLiteral("first"), false, {}, 0);
    EXPECT_EQ(rows(), (QStringList{"head 0", "head 28", "line 0 text", "line 7 text", "end 18"}));
    messages.removeRow(0);
    EXPECT_EQ(rows(), (QStringList{"head 0", "line 0 text", "line 7 text", "end 18"}));
    messages.clear();
    EXPECT_EQ(items.rowCount(), 0);
    EXPECT_EQ(items.displayContentAt(0), QString());
}

// The bytes the main heap and the large blocks hold now.
std::size_t heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST_F(TranscriptItems, ASettledReplyHoldsItsTextOnceBesidesItsDisplayText) {
    // 2,000 prose lines, code blocks among them, and a line too long for rich text.
    QString reply;
    for (int line = 0; line < 2'000; ++line) {
        reply += QStringLiteral("Line %1 ").arg(line) + QString(480, u'x') + u'\n';
        if (line % 100 == 99) reply += QStringLiteral("```cpp\n") + QString(480, u'c') + QStringLiteral("\n```\n");
    }
    reply += QString(3 * markdown::plainPieceLimit, u'y');
    const std::size_t textBytes = static_cast<std::size_t>(reply.size()) * sizeof(QChar);
    const std::size_t before = heapBytes();
    QStandardItem* message = add(QStringLiteral("assistant"), reply);
    const std::size_t held = heapBytes() - before;
    // The segments, which the rows share: a copy of the message's text, of its display text,
    // of its lines or of the parse's work would take the text's size again at least.
    EXPECT_LT(held, textBytes * 3 / 2) << double(held) / textBytes;
    EXPECT_EQ(value(items.rowCount() - 2, TessalTranscriptItems::PlainTextRole),
              QString(markdown::plainPieceLimit, u'y'));
    EXPECT_EQ(items.displayContentAt(0), reply);
    EXPECT_EQ(value(0, TessalTranscriptItems::ContentRole), reply);
    EXPECT_TRUE(items.data(items.index(0), TessalTranscriptItems::HasContentRole).toBool());

    // An edit that keeps the text's length is seen all the same.
    QString edited = reply;
    edited[1] = u'a';
    message->setData(edited, ContentRole);
    EXPECT_EQ(items.displayContentAt(0), edited);
    EXPECT_EQ(value(0, TessalTranscriptItems::ContentRole), edited);
    EXPECT_TRUE(value(1, TessalTranscriptItems::HtmlRole).contains(QStringLiteral("Lane 0")));
}

TEST_F(TranscriptItems, ASettledReplyThatGoesLiveAgainGrowsFromItsWholeText) {
    const QString text = QStringLiteral("First <tool_call>\n```sh\necho\n```\nDone");
    QStandardItem* reply = add(QStringLiteral("assistant"), text);
    EXPECT_EQ(items.displayContentAt(1), QStringLiteral("First \n```sh\necho\n```\nDone"));
    reply->setData(true, LiveRole);
    EXPECT_EQ(items.displayContentAt(1), QStringLiteral("First \n```sh\necho\n```\nDone"));
    reply->setData(text + QStringLiteral(" and more\n- next"), ContentRole);
    EXPECT_EQ(items.displayContentAt(1), QStringLiteral("First \n```sh\necho\n```\nDone and more\n- next"));
    reply->setData(false, LiveRole);
    const QStringList grown = rows();
    TessalTranscriptItems fresh;
    fresh.setSource(&messages);
    ASSERT_EQ(fresh.rowCount(), items.rowCount());
    for (int row = 0; row < items.rowCount(); ++row) {
        for (const int role : {TessalTranscriptItems::KindRole, TessalTranscriptItems::HtmlRole,
                               TessalTranscriptItems::CodeRole, TessalTranscriptItems::ContentRole})
            EXPECT_EQ(value(row, role), fresh.data(fresh.index(row), role).toString()) << row;
    }
    EXPECT_EQ(grown, (QStringList{"head 0", "line 0 text", "code 15", "line 15 text", "line 7 bullet", "end 18"}));
    EXPECT_EQ(items.displayContentAt(5), fresh.displayContentAt(5));
}

}  // namespace
}  // namespace tessal::test

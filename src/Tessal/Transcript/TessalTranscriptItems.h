#pragma once

// The transcript's list rows: for each message of a message list, a head row (its
// timestamp, and the user bubble or the reply's activity line), then for a reply one row
// per prose line and per code block, and a closing row with its copy button. The list
// view builds only the rows near the screen, so a long reply costs only its visible
// lines; a streamed reply changes only its last rows, and a live reply without text has
// an empty line row that its first words fill. A single message outside a list uses
// MessageView and TessalMarkdownDocument instead.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "Tessal/Transcript/TessalMarkdownText.h"

namespace tessal {

class TessalTranscriptItems : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(TranscriptItems)
    // The messages: rows with the roles messageID, role, content, isResponseActivityLive,
    // latestActivityTitle, developmentTaskFilename and, optionally, taskStartDate.
    Q_PROPERTY(QAbstractItemModel* source READ source WRITE setSource NOTIFY sourceChanged)
public:
    // kind: "head", "line", "code" or "end". gapAbove: the space above the row's content.
    // Head and end rows: the message's roles, plus showsLoadingLine. Line rows: lineKind,
    // level, html, and isPlain with plainText for a line too long for rich text (shown as
    // typed, in pieces of a row each). Code rows: code, language, hasLanguage.
    enum Role {
        KindRole = Qt::UserRole + 1,
        GapAboveRole,
        MessageIDRole,
        MessageRoleRole,
        ContentRole,
        IsStreamingRole,
        ActivityTitleRole,
        FilenameRole,
        TaskStartDateRole,
        ShowsLoadingLineRole,
        LineKindRole,
        LevelRole,
        HtmlRole,
        CodeRole,
        LanguageRole,
        HasLanguageRole,
        // Head rows: the reply's ResponseActivity (a QVariant), invalid without one.
        ActivityRole,
        ImagesRole,
        IsPlainRole,
        PlainTextRole,
        // Head rows of user messages: the names of the folders that went with it.
        FoldersRole,
        // Head rows: whether the reply's text has begun, also while it streams (whose
        // text the head never gets).
        HasContentRole,
        // Head and end rows of a settled reply: its text as a screen reader says it
        // (markdown::spokenText), which tells one reply from another; empty otherwise.
        ReplyTextRole,
    };

    explicit TessalTranscriptItems(QObject* parent = nullptr);
    ~TessalTranscriptItems() override;

    QAbstractItemModel* source() const { return source_; }
    void setSource(QAbstractItemModel* source);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The display text of the message that owns `row`, as it stands now.
    Q_INVOKABLE QString displayContentAt(int row) const;
    // The id of the last message, empty without one: a new one is a new reply or a send.
    Q_INVOKABLE QString lastMessageID() const;

signals:
    void sourceChanged();
    // The last message changed (its text, its activity or its state), or a message was
    // added at the end.
    void lastMessageChanged();

private:
    enum class Kind { head, line, code, end };
    // A line of a segment's text, which it shares rather than copies.
    struct TextSpan {
        QString text;
        qsizetype from = 0;
        qsizetype length = 0;

        // `line`, a view into `text`.
        static TextSpan of(const QString& text, QStringView line) {
            return {text, line.data() - text.constData(), line.size()};
        }
        QStringView view() const { return QStringView(text).mid(from, length); }
        operator QStringView() const { return view(); }
        bool isEmpty() const { return length == 0; }
        bool operator==(const TextSpan& other) const { return view() == other.view(); }
    };
    struct Item {
        Kind kind = Kind::head;
        int segment = -1;
        int line = -1;
        // Line rows: the piece of a plain line.
        int part = 0;
        bool plain = false;
        int gapAbove = 0;
        // Line rows: the source line (or piece), its class; the HTML is made when first read.
        TextSpan source;
        markdown::LineKind lineKind = markdown::LineKind::text;
        int level = 0;
        mutable std::optional<QString> html;
        // Code rows.
        QString code;
        std::optional<QString> language;

        bool sameKey(const Item& other) const {
            return kind == other.kind && segment == other.segment && line == other.line && part == other.part &&
                   plain == other.plain;
        }
    };
    struct Message;

    void reset();
    void sourceRowsInserted(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceDataChanged(int first, int last, const QList<int>& roles);
    std::vector<Item> buildItems(int messageIndex, Message& message, const std::vector<Item>& previous);
    void updateOffsets(std::size_t from);
    std::pair<int, int> locate(int row) const;
    QVariant sourceData(int messageIndex, const QByteArray& role) const;
    void findSourceRoles();
    // The head roles a change of the source's `roles` moves, so that a streamed reply's
    // head re-reads its activity and text, not its images and date; every role for an
    // unnamed change.
    QList<int> headRoles(const QList<int>& roles) const;

    QPointer<QAbstractItemModel> source_;
    std::vector<std::unique_ptr<Message>> messages_;
    // The first row of each message, and one more entry for the row count.
    std::vector<int> offsets_{0};
    QHash<QByteArray, int> sourceRoles_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace tessal

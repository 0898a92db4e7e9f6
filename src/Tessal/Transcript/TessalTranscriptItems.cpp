/*
 * Turns a list of messages into a flat list of rows: a head for each message, then for a reply its
 * lines and code blocks and, once it has settled with something to show, an end row. The handlers
 * of the source's signals pass touched messages through buildItems, announce the difference and
 * refresh the offsets, from which locate() finds what data() answers for. Kept messages must stand
 * in the source's order, one per source row, because sourceData reads the source by message index.
 * Rows and offsets have to change together between a begin and an end call, since rowCount() reads
 * the offsets.
 */
#include "Tessal/Transcript/TessalTranscriptItems.h"

#include <algorithm>
#include <array>

#include "Tessal/Transcript/TessalMarkdownDocument.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

namespace tessal {
namespace {

// The transcript's spacing: between messages, between a reply's activity line, its text
// and its copy button, between segments, and between the lines of a segment.
constexpr int messageGap = 28;
constexpr int partGap = 18;
constexpr int segmentGap = 15;
constexpr int lineGap = 7;

}  // namespace

// The state of one source row as the last buildItems left it. Its items begin with the head, so a
// message never has zero rows; the offsets therefore rise strictly, which locate() relies on.
struct TessalTranscriptItems::Message {
    bool isUser = false;
    bool streaming = false;
    bool hasActivity = false;
    bool showsLoading = false;
    // The text of a user's message or of a live reply. A settled reply's text is read from
    // the source when asked, which holds it already; its length and hash tell a change.
    QString content;
    qsizetype contentLength = 0;
    std::size_t contentHash = 0;
    // Whether the last build found another text than the one before.
    bool contentChanged = false;

    bool hasContent() const { return contentLength > 0; }
    // The length is compared first, so a text of another length is never hashed. Empty text
    // matches by length alone: a new message thus already holds the empty text, and buildItems has
    // to test for a missing parse as well as for a change.
    bool holds(const QString& text) const {
        if (text.size() != contentLength) return false;
        if (text.isEmpty()) return true;
        return content.isNull() ? qHash(text) == contentHash : text == content;
    }
    // Needs contentChanged set for the same text beforehand. It returns early if the text is the
    // same and already stored in the wanted form. When a live reply "Hi" settles unchanged, the
    // form differs: the string is dropped, its hash is taken and the length stays 2.
    void keep(const QString& text, bool whole) {
        if (!contentChanged && content.isNull() != whole) return;
        content = whole ? text : QString();
        contentHash = whole ? 0 : qHash(text);
        contentLength = text.size();
    }
    // Null for a user's message, whose text is not parsed here; displayContentAt tests for that.
    std::unique_ptr<markdown::Parse> parse;
    std::vector<Item> items;
};

TessalTranscriptItems::TessalTranscriptItems(QObject* parent) : QAbstractListModel(parent) {}

TessalTranscriptItems::~TessalTranscriptItems() = default;

void TessalTranscriptItems::setSource(QAbstractItemModel* source) {
    if (source == source_) return;
    // The old source's signals have to stop before the rows are built from the new one, or its row
    // numbers would be applied to the wrong messages.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source_) {
        // Messages are kept by position alone, so a reordered source cannot be matched with them;
        // layout changes and moves build everything again, as a reset does.
        connections_.push_back(connect(source_, &QAbstractItemModel::modelReset, this, &TessalTranscriptItems::reset));
        connections_.push_back(
            connect(source_, &QAbstractItemModel::layoutChanged, this, &TessalTranscriptItems::reset));
        connections_.push_back(connect(source_, &QAbstractItemModel::rowsMoved, this, &TessalTranscriptItems::reset));
        connections_.push_back(connect(source_, &QAbstractItemModel::rowsInserted, this,
                                       [this](const QModelIndex& parent, int first, int last) {
                                           // Messages are top-level rows; a change below one of
                                           // them has row numbers that would not fit here.
                                           if (!parent.isValid()) sourceRowsInserted(first, last);
                                       }));
        connections_.push_back(connect(source_, &QAbstractItemModel::rowsRemoved, this,
                                       [this](const QModelIndex& parent, int first, int last) {
                                           if (!parent.isValid()) sourceRowsRemoved(first, last);
                                       }));
        connections_.push_back(
            connect(source_, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                        if (!topLeft.parent().isValid()) sourceDataChanged(topLeft.row(), bottomRight.row(), roles);
                    }));
        connections_.push_back(connect(source_, &QObject::destroyed, this, [this] { reset(); }));
    }
    reset();
    emit sourceChanged();
}

// Turns the source's role table around, from name to number. It has to run before buildItems:
// without the names a message would read as a reply with no text.
void TessalTranscriptItems::findSourceRoles() {
    sourceRoles_.clear();
    if (!source_) return;
    const QHash<int, QByteArray> names = source_->roleNames();
    for (auto it = names.begin(); it != names.end(); ++it) sourceRoles_.insert(it.value(), it.key());
}

// Translates changed source roles into those a head row reports. An empty list means every role,
// as in dataChanged, and is passed on as such. Named roles that show nowhere give an empty list
// too, so the caller has to tell the two cases apart by its own list.
QList<int> TessalTranscriptItems::headRoles(const QList<int>& roles) const {
    if (roles.isEmpty()) return {};
    // What each source role shows as: the text, the live flag, the sender and the activity
    // title are what the rows are built from, so a change of any of them may move the
    // derived roles too (the loading line, whether the text has begun).
    struct Shown {
        const char* source;
        std::initializer_list<int> roles;
    };
    // The entry of the text has to stay first, since the display role below takes shown[0].
    static const Shown shown[] = {
        {"content", {ContentRole, HasContentRole, ShowsLoadingLineRole, ReplyTextRole}},
        {"isResponseActivityLive", {IsStreamingRole, ContentRole, ShowsLoadingLineRole, ReplyTextRole}},
        {"role", {MessageRoleRole, ContentRole, ShowsLoadingLineRole, ReplyTextRole}},
        {"latestActivityTitle", {ActivityTitleRole, ShowsLoadingLineRole}},
        {"messageID", {MessageIDRole}},
        {"developmentTaskFilename", {FilenameRole}},
        {"taskStartDate", {TaskStartDateRole}},
        {"activity", {ActivityRole}},
        {"images", {ImagesRole}},
        {"folders", {FoldersRole}},
    };
    QList<int> result;
    // Keeps each role once. When "content" and then "isResponseActivityLive" changed, the first
    // adds four roles and the second only IsStreamingRole, as its other three are there already.
    const auto add = [&result](std::initializer_list<int> some) {
        for (const int role : some)
            if (!result.contains(role)) result.push_back(role);
    };
    for (const int role : roles) {
        // The display text is the text.
        if (role == Qt::DisplayRole) add(shown[0].roles);
        for (const Shown& entry : shown)
            if (sourceRoles_.value(entry.source, -1) == role) add(entry.roles);
    }
    return result;
}

// An unknown role name or an absent source gives an invalid QVariant, which the callers'
// toString() and toBool() turn into an empty text or false.
QVariant TessalTranscriptItems::sourceData(int messageIndex, const QByteArray& role) const {
    const auto found = sourceRoles_.find(role);
    if (!source_ || found == sourceRoles_.end()) return {};
    return source_->data(source_->index(messageIndex, 0), found.value());
}

void TessalTranscriptItems::reset() {
    beginResetModel();
    messages_.clear();
    findSourceRoles();
    const int count = source_ ? source_->rowCount() : 0;
    for (int row = 0; row < count; ++row) {
        auto message = std::make_unique<Message>();
        message->items = buildItems(row, *message, {});
        messages_.push_back(std::move(message));
    }
    // Also needed with no messages: it leaves the single offset 0, from which rowCount() reads 0.
    updateOffsets(0);
    endResetModel();
    emit lastMessageChanged();
}

// Reads the message afresh and returns its new rows, but leaves message.items as it was so that
// the caller can compare the two. The flags, the kept text and the parse do change here, so old
// flags must be copied before the call. The previous rows serve only to carry finished HTML over.
std::vector<TessalTranscriptItems::Item> TessalTranscriptItems::buildItems(int messageIndex, Message& message,
                                                                           const std::vector<Item>& previous) {
    message.isUser = sourceData(messageIndex, "role").toString() == QStringLiteral("user");
    message.streaming = sourceData(messageIndex, "isResponseActivityLive").toBool();
    message.hasActivity = !sourceData(messageIndex, "latestActivityTitle").toString().isEmpty();
    const QString content = sourceData(messageIndex, "content").toString();
    // Has to come before keep(), which overwrites what holds() compares with.
    message.contentChanged = !message.holds(content);
    message.showsLoading = !message.isUser && content.isEmpty() && message.streaming && !message.hasActivity;

    std::vector<Item> items;
    items.push_back(Item{});
    if (message.isUser) {
        message.keep(content, true);
        message.parse.reset();
        return items;
    }
    // A settled reply that goes live again is read afresh, since its parse kept no work.
    if (!message.parse || message.contentChanged || (message.streaming && !message.parse->keepsWorkForGrowth())) {
        if (!message.parse) message.parse = std::make_unique<markdown::Parse>();
        message.parse->update(content);
    }
    message.keep(content, message.streaming);
    // A settled reply's rows share its segments; its display text is made again for a copy.
    if (!message.streaming) message.parse->dropDisplayContent();
    // With nothing to show, a settled reply ends here with its head alone and gets no end row; a
    // live one has exactly two rows, the shape sourceRowsInserted looks for.
    if (message.showsLoading || !message.parse->hasDisplayContent()) {
        // A live reply keeps an empty row for its first line, built with the reply: its first
        // words then only fill the row instead of waiting for one to be built.
        if (message.streaming) {
            Item first;
            first.kind = Kind::line;
            // These are the numbers that the first line of a reply beginning with text gets below,
            // so that the two can be matched by key.
            first.segment = 0;
            first.line = 0;
            items.push_back(std::move(first));
        }
        return items;
    }

    // The gap for the next segment's first row. A reply with an activity title, a text of two
    // ordinary lines and a code block gets 18 and 7 for the lines, 15 for the code and 18 for the
    // end row. Without the title the first line gets 0.
    int gap = message.hasActivity ? partGap : 0;
    const std::vector<markdown::Segment>& segments = message.parse->segments();
    for (std::size_t segment = 0; segment < segments.size(); ++segment) {
        const markdown::Segment& source = segments[segment];
        if (source.isCode) {
            Item item;
            item.kind = Kind::code;
            item.segment = static_cast<int>(segment);
            item.gapAbove = gap;
            item.code = source.content;
            item.language = source.language;
            items.push_back(std::move(item));
        } else {
            // The split keeps empty parts, so blank lines count and a line's number is its place
            // in the segment's text.
            const QList<QStringView> lines = QStringView(source.content).split(u'\n');
            for (qsizetype line = 0; line < lines.size(); ++line) {
                const markdown::LineClass lineClass = markdown::classifyLine(lines[line]);
                if (markdown::showsAsPlainText(lineClass)) {
                    const QList<QStringView> pieces = markdown::plainPieces(lines[line]);
                    for (qsizetype part = 0; part < pieces.size(); ++part) {
                        Item item;
                        item.kind = Kind::line;
                        item.segment = static_cast<int>(segment);
                        item.line = static_cast<int>(line);
                        item.part = static_cast<int>(part);
                        item.plain = true;
                        // The pieces of one line share its line number and must look unbroken, so
                        // only the first has a gap: a segment's second line in three pieces gets
                        // 7, 0 and 0.
                        item.gapAbove = part > 0 ? 0 : line == 0 ? gap : lineGap;
                        item.source = TextSpan::of(source.content, pieces[part]);
                        items.push_back(std::move(item));
                    }
                    continue;
                }
                Item item;
                item.kind = Kind::line;
                item.segment = static_cast<int>(segment);
                item.line = static_cast<int>(line);
                item.gapAbove = line == 0 ? gap : lineGap;
                item.source = TextSpan::of(source.content, lines[line]);
                item.lineKind = lineClass.kind;
                item.level = lineClass.level;
                // An unchanged line keeps its HTML.
                const std::size_t position = items.size();
                if (position < previous.size() && previous[position].sameKey(item) &&
                    previous[position].source == item.source)
                    item.html = previous[position].html;
                items.push_back(std::move(item));
            }
        }
        gap = segmentGap;
    }
    // While the reply is live there is no end row. The change that settles it therefore inserts
    // one after the lines, and going live again removes it.
    if (!message.streaming) {
        Item end;
        end.kind = Kind::end;
        end.gapAbove = partGap;
        items.push_back(std::move(end));
    }
    return items;
}

// Running totals: entry n is the first row of message n, and one extra entry at the end holds the
// row count. Messages with 1, 4 and 1 rows give 0, 1, 5, 6. Entries up to and including `from`
// must already be right, as the sums go on from there.
void TessalTranscriptItems::updateOffsets(std::size_t from) {
    offsets_.resize(messages_.size() + 1);
    offsets_[0] = 0;
    for (std::size_t message = from; message < messages_.size(); ++message)
        offsets_[message + 1] = offsets_[message] + static_cast<int>(messages_[message]->items.size());
}

// Finds the first offset beyond the row; the message is the one before it. With offsets 0, 1, 5,
// 6, row 3 stops at 5, which gives message 1 and item 3 - 1 = 2. The row must lie within
// rowCount(), or the message index would be past the end.
std::pair<int, int> TessalTranscriptItems::locate(int row) const {
    const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), row);
    const int message = static_cast<int>(after - offsets_.begin()) - 1;
    return {message, row - offsets_[static_cast<std::size_t>(message)]};
}

void TessalTranscriptItems::sourceRowsInserted(int first, int last) {
    // A position beyond the kept messages means that they no longer match the source, so all are
    // built again.
    if (first < 0 || first > static_cast<int>(messages_.size())) {
        reset();
        return;
    }
    findSourceRoles();
    // The new messages are built before anything is announced, because beginInsertRows needs the
    // number of rows they make.
    std::vector<std::unique_ptr<Message>> added;
    int rows = 0;
    for (int row = first; row <= last; ++row) {
        auto message = std::make_unique<Message>();
        message->items = buildItems(row, *message, {});
        rows += static_cast<int>(message->items.size());
        added.push_back(std::move(message));
    }
    // Valid for an append as well: the extra last offset is the row just past the end.
    const int firstRow = offsets_[static_cast<std::size_t>(first)];
    beginInsertRows({}, firstRow, firstRow + rows - 1);
    messages_.insert(messages_.begin() + first, std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
    updateOffsets(static_cast<std::size_t>(first));
    endInsertRows();
    // A live reply's kept first-line row was built before the messages now above it: it is
    // built again after them, so that a screen reader, which reads the rows in the order
    // they were built, reads the reply's words after them too.
    if (static_cast<std::size_t>(last + 1) < messages_.size()) {
        Message& next = *messages_[static_cast<std::size_t>(last + 1)];
        if (next.streaming && next.items.size() == 2 && next.items[1].kind == Kind::line &&
            next.items[1].source.isEmpty()) {
            const int row = offsets_[static_cast<std::size_t>(last + 1)] + 1;
            Item kept = std::move(next.items[1]);
            // Taking the row out and putting it back are announced as two changes, so that a view
            // gives up the old delegate and builds another. The offsets are refreshed in between
            // because rowCount() has to agree with each signal.
            beginRemoveRows({}, row, row);
            next.items.pop_back();
            updateOffsets(static_cast<std::size_t>(last + 1));
            endRemoveRows();
            beginInsertRows({}, row, row);
            next.items.push_back(std::move(kept));
            updateOffsets(static_cast<std::size_t>(last + 1));
            endInsertRows();
        }
    }
    // The message that was first now has a gap above it.
    if (first == 0 && static_cast<std::size_t>(last + 1) < messages_.size()) {
        const QModelIndex head = index(offsets_[static_cast<std::size_t>(last + 1)]);
        emit dataChanged(head, head, {GapAboveRole});
    }
    if (static_cast<std::size_t>(last + 1) == messages_.size()) emit lastMessageChanged();
}

void TessalTranscriptItems::sourceRowsRemoved(int first, int last) {
    if (first < 0 || last >= static_cast<int>(messages_.size())) {
        reset();
        return;
    }
    // The row range is read from the offsets while they still include the removed messages. With
    // offsets 0, 1, 5, 6, removing message 1 announces rows 1 to 4.
    beginRemoveRows({}, offsets_[static_cast<std::size_t>(first)], offsets_[static_cast<std::size_t>(last + 1)] - 1);
    messages_.erase(messages_.begin() + first, messages_.begin() + last + 1);
    updateOffsets(static_cast<std::size_t>(first));
    endRemoveRows();
    // The message now at the top loses the gap above it. Nothing stored changes, since data()
    // works that gap out from the message index, but views have to be told to read it again.
    if (first == 0 && !messages_.empty()) {
        const QModelIndex head = index(0);
        emit dataChanged(head, head, {GapAboveRole});
    }
    // After the erase, `first` equals the size only if the removed messages reached the end of the
    // list.
    if (static_cast<std::size_t>(first) == messages_.size()) emit lastMessageChanged();
}

// Does as little as the roles allow: a change that only heads show reports those heads, a change
// of the live flag alone skips messages whose flag is the same, and the rest are rebuilt and
// compared row by row.
void TessalTranscriptItems::sourceDataChanged(int first, int last, const QList<int>& roles) {
    const int contentRole = sourceRoles_.value("content", -1);
    const bool contentOnly = TessalConversationMessagesModel::onlyTextChanged(roles, contentRole);
    // The live flag alone (a run's start or end reports it for every message) moves only the
    // messages whose streaming it changed; the others keep their rows, however long the chat.
    const int liveRole = sourceRoles_.value("isResponseActivityLive", -1);
    const bool livenessOnly =
        !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [liveRole](int role) { return role == liveRole; });
    // With no messages kept this makes `last` -1: the loops do not run, and the test for last >= 0
    // further down keeps lastMessageChanged from being emitted for an empty list.
    last = std::min(last, static_cast<int>(messages_.size()) - 1);
    // Roles that none of a message's rows but its head reads (its date, its images, its
    // activity) change that head alone; the message keeps its rows and their layout.
    const std::array<int, 4> builtFrom{contentRole, liveRole, sourceRoles_.value("role", -1),
                                       sourceRoles_.value("latestActivityTitle", -1)};
    const bool headOnly = !roles.isEmpty() && std::none_of(roles.begin(), roles.end(), [&builtFrom](int role) {
        return role == Qt::DisplayRole || std::find(builtFrom.begin(), builtFrom.end(), role) != builtFrom.end();
    });
    // The roles the heads report: every one for a change that names none.
    const QList<int> changedHeadRoles = headRoles(roles);
    if (headOnly) {
        // A change of roles no row shows (a message's detail line) moves no row.
        for (int index = std::max(first, 0); index <= last && (roles.isEmpty() || !changedHeadRoles.isEmpty());
             ++index) {
            const QModelIndex head = this->index(offsets_[static_cast<std::size_t>(index)]);
            // The list is not empty here, which matters because an empty one would tell views that
            // every role changed.
            emit dataChanged(head, head, changedHeadRoles);
        }
        if (last >= 0 && static_cast<std::size_t>(last + 1) == messages_.size()) emit lastMessageChanged();
        return;
    }
    for (int index = std::max(first, 0); index <= last; ++index) {
        Message& message = *messages_[static_cast<std::size_t>(index)];
        if (livenessOnly && sourceData(index, "isResponseActivityLive").toBool() == message.streaming) continue;
        // Copied now because buildItems overwrites them.
        const bool wasStreaming = message.streaming;
        const bool hadActivity = message.hasActivity;
        const bool showedLoading = message.showsLoading;
        const bool hadContent = message.hasContent();
        std::vector<Item> now = buildItems(index, message, message.items);
        // Keeps the head still while a live reply merely grows. Its first words, from "" to "Hi",
        // change hasContent() and so report the head; from "Hi" to "Hi there" none of these
        // conditions holds and only the line reports.
        const bool headChanged = !contentOnly || message.isUser || wasStreaming != message.streaming ||
                                 hadActivity != message.hasActivity || showedLoading != message.showsLoading ||
                                 hadContent != message.hasContent() || (!message.streaming && message.contentChanged);

        // Rows keep their delegates while their position in the message stays: only the
        // rows whose text changed report a change; rows after the first that moved are
        // removed and inserted again.
        std::vector<Item>& items = message.items;
        const int base = offsets_[static_cast<std::size_t>(index)];
        // Counts the leading rows whose keys match. If a reply had a head and two lines and now
        // has a third line, three rows are shared and one is inserted; of the shared lines, one
        // reports only if its text or gap differs.
        std::size_t shared = 0;
        while (shared < items.size() && shared < now.size() && items[shared].sameKey(now[shared])) ++shared;
        for (std::size_t row = 0; row < shared; ++row) {
            Item& before = items[row];
            Item& after = now[row];
            bool changed = false;
            // The roles of the row that moved; every one when empty.
            QList<int> changedRoles;
            switch (after.kind) {
                case Kind::head:
                    changed = headChanged;
                    changedRoles = changedHeadRoles;
                    break;
                case Kind::line:
                    changed = before.source != after.source || before.gapAbove != after.gapAbove;
                    changedRoles = {GapAboveRole, HtmlRole, PlainTextRole, LineKindRole, LevelRole};
                    break;
                case Kind::code:
                    changed = before.code != after.code || before.language != after.language ||
                              before.gapAbove != after.gapAbove;
                    changedRoles = {GapAboveRole, CodeRole, LanguageRole, HasLanguageRole};
                    break;
                case Kind::end:
                    // A settled reply's new text changes what its button copies and says.
                    changed = !contentOnly || (!message.streaming && message.contentChanged);
                    break;
            }
            // The new row has to be in place before the signal, since a view may call data() while
            // handling it; the comparisons above have to come earlier, as the move replaces the
            // old row.
            before = std::move(after);
            if (changed) {
                const QModelIndex changedIndex = this->index(base + static_cast<int>(row));
                emit dataChanged(changedIndex, changedIndex, changedRoles);
            }
        }
        // The surplus old rows go before the new ones come, each step with its own refresh of the
        // offsets. `base` stays right throughout, because only offsets after this message shift.
        if (items.size() > shared) {
            beginRemoveRows({}, base + static_cast<int>(shared), base + static_cast<int>(items.size()) - 1);
            items.resize(shared);
            updateOffsets(static_cast<std::size_t>(index));
            endRemoveRows();
        }
        if (now.size() > shared) {
            beginInsertRows({}, base + static_cast<int>(shared), base + static_cast<int>(now.size()) - 1);
            items.insert(items.end(), std::make_move_iterator(now.begin() + static_cast<std::ptrdiff_t>(shared)),
                         std::make_move_iterator(now.end()));
            updateOffsets(static_cast<std::size_t>(index));
            endInsertRows();
        }
    }
    if (last >= 0 && static_cast<std::size_t>(last + 1) == messages_.size()) emit lastMessageChanged();
}

int TessalTranscriptItems::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : offsets_.back(); }

// Many roles describe the whole message and answer the same on each of its rows; the others depend
// on the item. An index out of range gives an invalid value before locate() is reached.
QVariant TessalTranscriptItems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const auto [messageIndex, itemIndex] = locate(index.row());
    const Message& message = *messages_[static_cast<std::size_t>(messageIndex)];
    const Item& item = message.items[static_cast<std::size_t>(itemIndex)];
    switch (role) {
        case KindRole:
            switch (item.kind) {
                case Kind::head:
                    return QStringLiteral("head");
                case Kind::line:
                    return QStringLiteral("line");
                case Kind::code:
                    return QStringLiteral("code");
                case Kind::end:
                    return QStringLiteral("end");
            }
            return {};
        case GapAboveRole:
            // A head's gap follows from its place in the list: 0 for the first message, 28 for the
            // others.
            return item.kind == Kind::head ? (messageIndex > 0 ? messageGap : 0) : item.gapAbove;
        case MessageIDRole:
            return sourceData(messageIndex, "messageID");
        case MessageRoleRole:
            return sourceData(messageIndex, "role");
        case ContentRole:
            // A settled reply's text reaches its head for the activity summary, which
            // compares it with the last explanation; a streaming one's never, so that no
            // token changes the head row.
            if (!message.isUser && message.streaming) return QString();
            return message.content.isNull() ? sourceData(messageIndex, "content").toString() : message.content;
        case IsStreamingRole:
            return message.streaming;
        case ReplyTextRole:
            // The spoken text is made from the whole reply on each request, so it is given just to
            // the two kinds of row that stand for the whole reply.
            if (message.isUser || message.streaming || (item.kind != Kind::head && item.kind != Kind::end))
                return QString();
            return markdown::spokenText(markdown::displayContent(
                message.content.isNull() ? sourceData(messageIndex, "content").toString() : message.content));
        case ActivityTitleRole:
            return sourceData(messageIndex, "latestActivityTitle").toString();
        case FilenameRole:
            return sourceData(messageIndex, "developmentTaskFilename").toString();
        case TaskStartDateRole:
            return sourceData(messageIndex, "taskStartDate");
        case ActivityRole:
            return sourceData(messageIndex, "activity");
        case ImagesRole:
            return item.kind == Kind::head ? sourceData(messageIndex, "images") : QVariant();
        case FoldersRole:
            return item.kind == Kind::head ? sourceData(messageIndex, "folders") : QVariant();
        case ShowsLoadingLineRole:
            return message.showsLoading;
        case HasContentRole:
            return message.hasContent();
        case LineKindRole:
            return TessalMarkdownLines::kindName(item.lineKind);
        case LevelRole:
            return item.level;
        case HtmlRole:
            if (item.kind != Kind::line || item.plain || item.lineKind == markdown::LineKind::blank ||
                item.source.isEmpty())
                return QString();
            // The HTML is made when a row first asks for it and then kept in the item, so lines
            // that are never shown cost nothing. A row whose text changes is replaced by a new
            // item without HTML, so it cannot show an old one.
            if (!item.html) item.html = TessalMarkdownLines::lineHtml(markdown::classifyLine(item.source).inlineText);
            return *item.html;
        case IsPlainRole:
            return item.plain;
        case PlainTextRole:
            return item.plain ? item.source.view().toString() : QString();
        case CodeRole:
            return item.code;
        case LanguageRole:
            return item.language.value_or(QString());
        case HasLanguageRole:
            // Tells a code block without a language from one whose language is an empty string;
            // LanguageRole gives an empty string for both.
            return item.language.has_value();
        default:
            return {};
    }
}

// The names delegates bind to. Some differ from the source's: "latestActivityTitle" becomes
// "activityTitle" here, and "isResponseActivityLive" becomes "isStreaming".
QHash<int, QByteArray> TessalTranscriptItems::roleNames() const {
    return {{KindRole, "kind"},
            {GapAboveRole, "gapAbove"},
            {MessageIDRole, "messageID"},
            {MessageRoleRole, "role"},
            {ContentRole, "content"},
            {IsStreamingRole, "isStreaming"},
            {ActivityTitleRole, "activityTitle"},
            {FilenameRole, "developmentTaskFilename"},
            {TaskStartDateRole, "taskStartDate"},
            {ShowsLoadingLineRole, "showsLoadingLine"},
            {HasContentRole, "hasContent"},
            {LineKindRole, "lineKind"},
            {LevelRole, "level"},
            {HtmlRole, "html"},
            {CodeRole, "code"},
            {LanguageRole, "language"},
            {HasLanguageRole, "hasLanguage"},
            {ActivityRole, "activity"},
            {ImagesRole, "images"},
            {IsPlainRole, "isPlain"},
            {PlainTextRole, "plainText"},
            {FoldersRole, "folders"},
            {ReplyTextRole, "replyText"}};
}

// Read from the source at each call, not stored. lastMessageChanged also follows other changes to
// the last message, so the ID may be the same as before.
QString TessalTranscriptItems::lastMessageID() const {
    if (messages_.empty()) return {};
    return sourceData(static_cast<int>(messages_.size()) - 1, "messageID").toString();
}

// Gives the text of the whole message that the row belongs to, whichever of its rows is asked. A
// live reply's parse still has that text; a settled one's was dropped in buildItems, so it is made
// again from the source. A row out of range gives an empty string.
QString TessalTranscriptItems::displayContentAt(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const int messageIndex = locate(row).first;
    const Message& message = *messages_[static_cast<std::size_t>(messageIndex)];
    if (message.isUser) return message.content;
    if (!message.parse) return {};
    if (message.streaming) return message.parse->displayContent();
    return markdown::displayContent(sourceData(messageIndex, "content").toString());
}

}  // namespace tessal

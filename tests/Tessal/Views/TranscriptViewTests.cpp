#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string_view>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Transcript/TessalLinkOpener.h"
#include "TessalApp/Basics/TessalAppText.h"

// The transcript's views offscreen over a stand-in message list: what streaming keeps,
// what copying puts on the clipboard, how the transcript follows a live reply, the
// column and bubble widths, and the task attachment's sheet and save.

namespace tessal::test {
namespace {

// The rows of a view's content item seen so far, from its rows at the start.
class SeenRows {
public:
    explicit SeenRows(QQuickItem* content) {
        for (QQuickItem* row : content->childItems()) isNew(row);
    }
    // Whether `row` is not a live one of those seen (a new row may take a destroyed one's
    // address); it is seen from now on.
    bool isNew(QQuickItem* row) {
        if (std::find(known_.begin(), known_.end(), row) != known_.end()) return false;
        known_.emplace_back(row);
        return true;
    }

private:
    std::vector<QPointer<QQuickItem>> known_;
};

QString transcriptFixture(const char* name) {
    return QUrl::fromLocalFile(QString::fromStdString((fixturesDirectory() / "qml" / name).string())).toString();
}

// Every visible item named `objectName` below `root`, in tree order.
void collectNamed(QQuickItem* root, const QString& objectName, std::vector<QQuickItem*>& found) {
    if (!root) return;
    if (root->objectName() == objectName && root->isVisible()) found.push_back(root);
    for (QQuickItem* child : root->childItems()) collectNamed(child, objectName, found);
}

std::vector<QQuickItem*> allNamed(QQuickItem* root, const char* objectName) {
    std::vector<QQuickItem*> found;
    collectNamed(root, QString::fromLatin1(objectName), found);
    return found;
}

// How many pixels of `a` differ from `b` by more than half a channel's range: a text's
// antialiasing, drawn into a picture instead of the window, differs by less.
int farPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    int far = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                          std::abs(qAlpha(p) - qAlpha(q))}) > 128)
                ++far;
        }
    return far;
}

void call(QObject* object, const char* method, const QVariant& argument) {
    EXPECT_TRUE(QMetaObject::invokeMethod(object, method, Q_ARG(QVariant, argument))) << method;
}

void addMessage(QObject* fixture, const QString& role, const QString& content, bool live = false,
                const QString& title = {}, const QString& taskStart = {}) {
    call(fixture, "add",
         QVariantMap{{"role", role}, {"content", content}, {"live", live}, {"title", title}, {"taskStart", taskStart}});
}

class TranscriptViews : public ::testing::Test {
protected:
    QQuickItem* load(const QString& url, const QVariantMap& properties = {}) {
        QQuickItem* item = views.load(url, properties);
        if (item) EXPECT_TRUE(ViewHarness::render(*item->window()));
        return item;
    }
    // Lets queued work, layout and two frames happen.
    static void settle(QQuickItem* item) {
        for (int frame = 0; frame < 2; ++frame) {
            processEventsFor(20);
            EXPECT_TRUE(ViewHarness::render(*item->window()));
        }
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(TranscriptViews, SegmentAndLineDelegatesKeepTheirIdentityWhileTextIsAppended) {
    QQuickItem* fixture = load(transcriptFixture("MarkdownFixture.qml"));
    ASSERT_NE(fixture, nullptr);
    fixture->setProperty("content", QStringLiteral("## Steps\n- one\n- tw"));
    settle(fixture);
    // The delegates are held by pointers that drop a destroyed one, whose address a new
    // delegate may take, and read as they are now.
    const auto held = [](const std::vector<QQuickItem*>& items) {
        return std::vector<QPointer<QQuickItem>>(items.begin(), items.end());
    };
    const auto now = [](const std::vector<QPointer<QQuickItem>>& items) {
        return std::vector<QQuickItem*>(items.begin(), items.end());
    };
    const auto lines = held(allNamed(fixture, "markdownLineText"));
    ASSERT_EQ(lines.size(), 3u);

    fixture->setProperty("content", QStringLiteral("## Steps\n- one\n- two\n```sh\necho"));
    settle(fixture);
    const auto later = allNamed(fixture, "markdownLineText");
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later, now(lines));
    const auto blocks = held(allNamed(fixture, "codeText"));
    ASSERT_EQ(blocks.size(), 1u);

    fixture->setProperty("content", QStringLiteral("## Steps\n- one\n- two\n```sh\necho hi\n```\nDone"));
    settle(fixture);
    EXPECT_EQ(allNamed(fixture, "codeText"), now(blocks));
    ASSERT_TRUE(blocks[0]) << "the code block was made anew";
    EXPECT_EQ(blocks[0]->property("text").toString(), QStringLiteral("echo hi"));
    const auto all = allNamed(fixture, "markdownLineText");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), all.begin()));
    EXPECT_EQ(allNamed(fixture, "codeLanguage").at(0)->property("text").toString(), QStringLiteral("SH"));
}

TEST_F(TranscriptViews, CopyPutsTheExactCodeOnTheClipboardAndTheLabelReturns) {
    const QString code = QStringLiteral("\n  a\tb\n\n");
    QQuickItem* block = load(QStringLiteral("qrc:/Tessal/qml/Transcript/CodeBlock.qml"),
                             {{"code", code}, {"language", QStringLiteral("c++17")}, {"width", 500}});
    ASSERT_NE(block, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QObject* button = findNamed(block, QStringLiteral("codeCopyButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(accessibleText(button, QAccessible::Name), QStringLiteral("Copy"));
    EXPECT_EQ(findNamed(block, QStringLiteral("codeLanguage"))->property("text").toString(), QStringLiteral("C++17"));

    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_TRUE(block->property("copied").toBool());
    EXPECT_EQ(accessibleText(button, QAccessible::Name), QStringLiteral("Copied"));
    // A second press while it shows copies again but does not extend the confirmation: its
    // timer runs on, never restarted, and the label returns when it fires.
    QObject* reset = findNamed(block, QStringLiteral("codeCopiedReset"));
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->property("running").toBool());
    QSignalSpy restarts(reset, SIGNAL(runningChanged()));
    QSignalSpy fired(reset, SIGNAL(triggered()));
    QGuiApplication::clipboard()->setText(QStringLiteral("between"));
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_TRUE(block->property("copied").toBool());
    EXPECT_EQ(restarts.count(), 0);
    // Only the timer's own end matters, however late a loaded machine runs it.
    EXPECT_TRUE(processEventsUntil([&] { return fired.count() > 0; }, 20'000));
    EXPECT_EQ(restarts.count(), 1);
    EXPECT_FALSE(block->property("copied").toBool());
    EXPECT_EQ(accessibleText(button, QAccessible::Name), QStringLiteral("Copy"));
}

// A screen reader says a code block's code: the text is named by it, as a line of prose
// is, not by the language the header says already.
TEST_F(TranscriptViews, ACodeBlocksTextIsOnTheBusAsItsCode) {
    const QString code = QStringLiteral("print('hi')\nx = 1");
    QQuickItem* block = load(QStringLiteral("qrc:/Tessal/qml/Transcript/CodeBlock.qml"),
                             {{"code", code}, {"language", QStringLiteral("python")}, {"width", 500}});
    ASSERT_NE(block, nullptr);
    QObject* text = findNamed(block, QStringLiteral("codeText"));
    ASSERT_NE(text, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(text);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), code);
}

// A thumbnail's name is said once, by its button: the file name drawn under it is not
// said again.
TEST_F(TranscriptViews, APicturesNameIsSaidOnce) {
    QQuickItem* strip = load(
        QStringLiteral("qrc:/Tessal/qml/Attachments/ScreenshotAttachmentsStrip.qml"),
        {{"images", QVariantList{QVariantMap{{"id", QStringLiteral("A1")}, {"name", QStringLiteral("harbour-1.png")}}}},
         {"width", 400}});
    ASSERT_NE(strip, nullptr);
    settle(strip);
    QStringList names;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node) return;
        if (node->text(QAccessible::Name).contains(QStringLiteral("harbour-1.png")))
            names << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(strip->window()));
    EXPECT_EQ(names, QStringList{QStringLiteral("Preview harbour-1.png")});
}

TEST_F(TranscriptViews, ALongCodeLineScrollsInsteadOfWrapping) {
    QQuickItem* block =
        load(QStringLiteral("qrc:/Tessal/qml/Transcript/CodeBlock.qml"),
             {{"code", QString(400, QChar(u'x'))}, {"language", QStringLiteral("txt")}, {"width", 500}});
    ASSERT_NE(block, nullptr);
    block->setWidth(500);
    settle(block);
    auto* scroller = qobject_cast<QQuickItem*>(findNamed(block, QStringLiteral("codeScroller")));
    ASSERT_NE(scroller, nullptr);
    EXPECT_GT(scroller->property("contentWidth").toReal(), 500);
    EXPECT_EQ(scroller->width(), 500);
    EXPECT_EQ(findNamed(block, QStringLiteral("codeText"))->property("lineCount").toInt(), 1);
    EXPECT_TRUE(qobject_cast<QQuickItem*>(findNamed(block, QStringLiteral("codeScrollBar")))->isVisible());
}

TEST_F(TranscriptViews, CodeThatFitsShowsNoScrollBar) {
    QQuickItem* block = load(QStringLiteral("qrc:/Tessal/qml/Transcript/CodeBlock.qml"),
                             {{"code", QStringLiteral("print('hello')")}, {"language", QStringLiteral("py")}});
    ASSERT_NE(block, nullptr);
    block->setWidth(500);
    settle(block);
    auto* bar = qobject_cast<QQuickItem*>(findNamed(block, QStringLiteral("codeScrollBar")));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Made narrower than its line, the block shows the bar.
    block->setWidth(60);
    settle(block);
    EXPECT_TRUE(bar->isVisible());
}

// Opened as its Loader's first view over a long chat, the transcript builds each row at
// most once on its way to the end: placed from its first layout, inside its own
// completion, it was moved back to its first row and placed again, building rows each time.
TEST_F(TranscriptViews, ALongChatOpenedFirstBuildsEachRowOnceOnItsWayToTheEnd) {
    QQuickItem* fixture = load(transcriptFixture("TranscriptFixture.qml"));
    ASSERT_NE(fixture, nullptr);
    fixture->window()->resize(1200, 500);
    fixture->setSize(QSizeF(1200, 500));
    for (int i = 0; i < 300; ++i) {
        addMessage(fixture, QStringLiteral("user"), QStringLiteral("Question %1").arg(i));
        addMessage(fixture, QStringLiteral("assistant"),
                   QStringLiteral("Answer %1\n\nin\n\nfour\n\nparagraphs").arg(i));
    }
    // Every row the view takes in, from the moment the Loader places the view (before the
    // view completes).
    QQuickItem* loader = nullptr;
    for (QQuickItem* child : fixture->childItems())
        if (child->inherits("QQuickLoader")) loader = child;
    ASSERT_NE(loader, nullptr);
    std::map<int, int> builds;
    QQuickItem* view = nullptr;
    // Seen rows by pointers that drop a destroyed row, whose address a new row may take.
    std::vector<QPointer<QQuickItem>> rows;
    QObject watcher;
    QObject::connect(loader, &QQuickItem::childrenChanged, &watcher, [&] {
        if (view || loader->childItems().empty()) return;
        view = loader->childItems().front();
        auto* content = view->property("contentItem").value<QQuickItem*>();
        QObject::connect(content, &QQuickItem::childrenChanged, &watcher, [&, content] {
            const QList<QQuickItem*> now = content->childItems();
            for (QQuickItem* row : now)
                if (std::find(rows.begin(), rows.end(), row) == rows.end() && row->property("kind").isValid())
                    ++builds[row->property("index").toInt()];
            rows.assign(now.begin(), now.end());
        });
    });
    fixture->setProperty("shown", true);
    settle(fixture);
    settle(fixture);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->property("atYEnd").toBool());
    ASSERT_FALSE(builds.empty());
    EXPECT_GT(builds.rbegin()->first, view->property("count").toInt() - 5) << "the last rows were built";
    for (const auto& [index, times] : builds) EXPECT_EQ(times, 1) << "row " << index;
}

// The transcript's accessible children come in the drawn order, as its rows are drawn:
// opened at the end of a chat, the view makes the rows above the screen last, and a
// screen reader (and Tab) met a reply's lines after its Copy response and another reply's
// rows in between.
TEST_F(TranscriptViews, TheAccessibleChildrenComeInTheDrawnOrder) {
    QQuickItem* fixture = load(transcriptFixture("TranscriptFixture.qml"));
    ASSERT_NE(fixture, nullptr);
    fixture->window()->resize(1200, 500);
    fixture->setSize(QSizeF(1200, 500));
    for (int i = 0; i < 20; ++i) {
        addMessage(fixture, QStringLiteral("user"), QStringLiteral("Question %1").arg(i));
        addMessage(fixture, QStringLiteral("assistant"), QStringLiteral("Answer %1\n\n- one\n- two\n- three").arg(i));
    }
    fixture->setProperty("shown", true);
    settle(fixture);
    settle(fixture);
    auto* transcript = qvariant_cast<QQuickItem*>(fixture->property("transcript"));
    ASSERT_NE(transcript, nullptr);
    auto* content = transcript->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    // The row of the list that holds each accessible child, by its index.
    const auto rowIndexOf = [content](QObject* object) {
        for (auto* item = qobject_cast<QQuickItem*>(object); item; item = item->parentItem())
            if (item->parentItem() == content)
                return item->property("index").isValid() ? item->property("index").toInt() : -1;
        return -1;
    };
    const auto drawnInOrder = [&](const char* when) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(transcript);
        ASSERT_NE(list, nullptr);
        std::vector<int> rows;
        for (int i = 0; i < list->childCount(); ++i)
            if (QAccessibleInterface* child = list->child(i); child && rowIndexOf(child->object()) >= 0)
                rows.push_back(rowIndexOf(child->object()));
        ASSERT_GT(rows.size(), 10u) << when;
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << when << ": " << ::testing::PrintToString(rows);
    };
    drawnInOrder("opened at the end");
    // Scrolled up, the rows made above come before the ones already there.
    transcript->setProperty("following", false);
    transcript->setProperty("contentY", transcript->property("contentY").toReal() - 1500);
    settle(fixture);
    settle(fixture);
    drawnInOrder("scrolled up");
}

class TranscriptFollowing : public TranscriptViews {
protected:
    void SetUp() override {
        fixture = load(transcriptFixture("TranscriptFixture.qml"));
        ASSERT_NE(fixture, nullptr);
        fixture->window()->resize(1200, 500);
        fixture->setSize(QSizeF(1200, 500));
        for (int i = 0; i < 30; ++i) {
            addMessage(fixture, QStringLiteral("user"), QStringLiteral("Question %1").arg(i));
            addMessage(fixture, QStringLiteral("assistant"), QStringLiteral("Answer %1\n\nwith two paragraphs").arg(i));
        }
        fixture->setProperty("shown", true);
        settle(fixture);
        transcript = qvariant_cast<QQuickItem*>(fixture->property("transcript"));
        ASSERT_NE(transcript, nullptr);
        settle(fixture);
    }
    // The chat's top, where the user scrolled (the view no longer following the end); its contentY.
    qreal standAtTheTop() {
        settle(fixture);
        transcript->setProperty("following", false);
        QMetaObject::invokeMethod(transcript, "positionViewAtBeginning");
        settle(fixture);
        settle(fixture);
        return transcript->property("contentY").toReal();
    }
    // Whether the view stands at its end as each frame's scene is synchronised, noted in `seen`.
    void noteAtEndWhenSynced(std::vector<bool>& seen) {
        QObject::connect(
            fixture->window(), &QQuickWindow::beforeSynchronizing, transcript,
            [this, &seen] { seen.push_back(transcript->property("atYEnd").toBool()); }, Qt::DirectConnection);
    }
    bool atEndQuietly() const { return transcript->property("atYEnd").toBool(); }
    bool atEnd() const {
        const bool end = transcript->property("atYEnd").toBool();
        if (!end)
            std::cerr << "contentY " << transcript->property("contentY").toReal() << " contentHeight "
                      << transcript->property("contentHeight").toReal() << " height " << transcript->height()
                      << " originY " << transcript->property("originY").toReal() << "\n";
        return end;
    }
    // As the user would: a flick towards the top.
    void scrollUp() {
        const qreal before = transcript->property("contentY").toReal();
        QMetaObject::invokeMethod(transcript, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 4000));
        ASSERT_TRUE(processEventsUntil([this] { return !transcript->property("moving").toBool(); }));
        settle(fixture);
        ASSERT_LT(transcript->property("contentY").toReal(), before);
        ASSERT_FALSE(transcript->property("atYEnd").toBool());
    }

    QQuickItem* fixture = nullptr;
    QQuickItem* transcript = nullptr;
};

// Opened at its end, the transcript keeps a screen of rows either side again: it does
// without them only until it is placed.
TEST_F(TranscriptFollowing, OpensAtTheEndWithAScreenOfRowsEitherSide) {
    EXPECT_TRUE(atEnd());
    EXPECT_EQ(transcript->property("cacheBuffer").toInt(), static_cast<int>(transcript->height()));
}

TEST_F(TranscriptFollowing, FollowsTheEndWhileTheResponseIsLiveAndNotAfterwards) {
    addMessage(fixture, QStringLiteral("assistant"), QString(), true);
    fixture->setProperty("latestResponseLive", true);
    settle(fixture);
    EXPECT_TRUE(atEnd());
    QString reply;
    qreal away = 0;
    for (int piece = 0; piece < 20; ++piece) {
        // The user scrolled up: the pieces leave the view there, until End brings it back
        // to the end, which it follows again.
        if (piece == 10) {
            scrollUp();
            away = transcript->property("contentY").toReal();
        }
        if (piece == 15) {
            transcript->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(fixture->window(), Qt::Key_End);
        }
        reply += QStringLiteral("line %1 of a reply that grows\n\n").arg(piece);
        call(fixture, "setLastContent", reply);
        settle(fixture);
        if (piece >= 10 && piece < 15)
            EXPECT_EQ(transcript->property("contentY").toReal(), away) << piece;
        else
            EXPECT_TRUE(atEnd()) << piece;
    }
    fixture->setProperty("latestResponseLive", false);
    call(fixture, "setLastLive", false);
    settle(fixture);
    scrollUp();
    const qreal top = transcript->property("contentY").toReal();
    call(fixture, "setLastContent", reply + QStringLiteral("more"));
    settle(fixture);
    EXPECT_EQ(transcript->property("contentY").toReal(), top);
}

// The frame drawn right after a piece, with no turn of the event loop before it, already
// shows the end: the view is placed inside that frame's layout, not a turn later.
TEST_F(TranscriptFollowing, TheFrameThatDrawsANewLineDrawsItInView) {
    addMessage(fixture, QStringLiteral("assistant"), QString(), true);
    fixture->setProperty("latestResponseLive", true);
    settle(fixture);
    ASSERT_TRUE(atEnd());
    QQuickWindow* window = fixture->window();
    std::vector<bool> atEndWhenSynced;
    noteAtEndWhenSynced(atEndWhenSynced);
    QString reply;
    for (int piece = 0; piece < 5; ++piece) {
        reply += QStringLiteral("line %1 of a reply that grows\n\n").arg(piece);
        call(fixture, "setLastContent", reply);
        atEndWhenSynced.clear();
        window->grabWindow();
        ASSERT_FALSE(atEndWhenSynced.empty()) << piece;
        EXPECT_TRUE(atEndWhenSynced.front()) << piece;
        settle(fixture);
    }
}

// The same in a long chat of rows of many heights, whose guessed height swings as rows are
// built: the reply's first words grow its last row, and the frame after them shows them, the
// end read from where the rows really end once they are laid out.
TEST_F(TranscriptFollowing, TheFirstWordsOfAReplyInALongChatAreInViewInTheFrameAfterThem) {
    for (int i = 0; i < 400; ++i) {
        QString reply = QStringLiteral("Reply %1").arg(i);
        const int lines = i % 7 == 0 ? 60 : i % 3;
        for (int line = 0; line < lines; ++line) reply += QStringLiteral("\n\nline %1 of a longer reply").arg(line);
        if (i % 5 == 0) reply += QStringLiteral("\n\n```sh\necho one\necho two\necho three\n```\n\nafter the code");
        addMessage(fixture, QStringLiteral("user"), QStringLiteral("Question %1").arg(i));
        addMessage(fixture, QStringLiteral("assistant"), reply);
    }
    settle(fixture);
    QQuickWindow* window = fixture->window();
    std::vector<bool> atEndWhenSynced;
    noteAtEndWhenSynced(atEndWhenSynced);
    for (int send = 0; send < 6; ++send) {
        addMessage(fixture, QStringLiteral("user"), QStringLiteral("And %1?").arg(send));
        addMessage(fixture, QStringLiteral("assistant"), QString(), true);
        fixture->setProperty("latestResponseLive", true);
        settle(fixture);
        settle(fixture);
        ASSERT_TRUE(atEnd()) << send;
        call(fixture, "setLastContent", QStringLiteral("First words of reply %1").arg(send));
        atEndWhenSynced.clear();
        window->grabWindow();
        ASSERT_FALSE(atEndWhenSynced.empty()) << send;
        EXPECT_TRUE(atEndWhenSynced.front()) << send;
        fixture->setProperty("latestResponseLive", false);
        call(fixture, "setLastLive", false);
        settle(fixture);
    }
}

TEST_F(TranscriptFollowing, KeepsTheLineRowsOfAStreamedReplyAndBuildsOnlyWhatIsNearTheScreen) {
    addMessage(fixture, QStringLiteral("assistant"), QStringLiteral("## Steps\n- one\n- tw"), true);
    fixture->setProperty("latestResponseLive", true);
    settle(fixture);
    const auto named = [this](const char* name) {
        std::vector<QQuickItem*> found = allNamed(fixture, name);
        std::sort(found.begin(), found.end());
        return found;
    };
    // The rows on screen; those kept beyond it may be dropped as the end moves down.
    auto before = named("markdownLineText");
    const QRectF screen = transcript->mapRectToScene(QRectF(0, 0, transcript->width(), transcript->height()));
    std::erase_if(before, [&screen](QQuickItem* row) {
        return !screen.intersects(row->mapRectToScene(QRectF(0, 0, row->width(), row->height())));
    });
    ASSERT_FALSE(before.empty());
    call(fixture, "setLastContent", QStringLiteral("## Steps\n- one\n- two\n```sh\necho"));
    settle(fixture);
    const auto after = named("markdownLineText");
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    const auto blocks = named("codeText");
    ASSERT_EQ(blocks.size(), 1u);
    call(fixture, "setLastContent", QStringLiteral("## Steps\n- one\n- two\n```sh\necho hi\n```\nDone"));
    settle(fixture);
    EXPECT_EQ(named("codeText"), blocks);
    EXPECT_TRUE(atEnd());

    // A long reply: only the rows near the view exist.
    QString reply;
    for (int line = 0; line < 2000; ++line) reply += QStringLiteral("line %1\n").arg(line);
    call(fixture, "setLastContent", reply);
    settle(fixture);
    EXPECT_TRUE(atEnd());
    EXPECT_LT(allNamed(fixture, "markdownLineText").size(), 200u);
}

// A fast wheel's clicks come several in one millisecond: each scrolls its own lines, and
// the view stops following the end; a click down at the end moves nothing and keeps it.
TEST_F(TranscriptFollowing, EveryClickOfAFastWheelScrollsItsLines) {
    ASSERT_TRUE(atEnd());
    const qreal before = transcript->property("contentY").toReal();
    const QPointF at = transcript->mapToScene(QPointF(transcript->width() / 2, transcript->height() / 2));
    const auto click = [&](int angle) {
        QWheelEvent event(at, fixture->window()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setTimestamp(1000);
        QCoreApplication::sendEvent(fixture->window(), &event);
    };
    click(-120);
    settle(fixture);
    EXPECT_EQ(transcript->property("contentY").toReal(), before);
    EXPECT_TRUE(transcript->property("following").toBool());
    // The lines move by the wheel's distance. contentY also moves with the origin when rows
    // above are built on the way, and a row further down moves when a row above it settles
    // its height late, so the row at the top of the view is what is measured, to within a
    // pixel or two (a lost click would be short by a whole click's lines).
    auto* content = transcript->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    const qreal top = before + 1;
    QPointer<QQuickItem> row;
    for (QQuickItem* child : content->childItems())
        if (child->isVisible() && child->y() <= top && top < child->y() + child->height()) row = child;
    ASSERT_NE(row, nullptr);
    const qreal rowBefore = row->mapToScene(QPointF()).y();
    const auto moved = [&] { return row ? row->mapToScene(QPointF()).y() - rowBefore : 0.0; };
    for (int clicks = 0; clicks < 3; ++clicks) click(120);
    const qreal distance = 3 * QGuiApplication::styleHints()->wheelScrollLines() * 24;
    EXPECT_TRUE(processEventsUntil([&] { return moved() >= distance - 2; })) << moved();
    settle(fixture);
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(moved(), distance, 2);
    EXPECT_FALSE(transcript->property("following").toBool());
}

// A frame with no time since the last moves nothing and keeps the wheel's distance, which
// the next frame works off.
TEST_F(TranscriptFollowing, AWheelStepOfNoTimeKeepsTheDistanceForTheNextFrame) {
    ASSERT_TRUE(atEnd());
    const qreal before = transcript->property("contentY").toReal();
    EXPECT_TRUE(QMetaObject::invokeMethod(transcript, "wheelBy", Q_ARG(QVariant, 120), Q_ARG(QVariant, 0)));
    const qreal distance = transcript->property("wheelDistance").toReal();
    ASSERT_GT(distance, 1);
    EXPECT_TRUE(QMetaObject::invokeMethod(transcript, "wheelStep", Q_ARG(QVariant, 0.0)));
    EXPECT_EQ(transcript->property("wheelDistance").toReal(), distance);
    EXPECT_EQ(transcript->property("contentY").toReal(), before);
    EXPECT_TRUE(QMetaObject::invokeMethod(transcript, "wheelStep", Q_ARG(QVariant, 1.0)));
    EXPECT_EQ(transcript->property("wheelDistance").toReal(), 0);
    EXPECT_NEAR(transcript->property("contentY").toReal(), before - distance, 0.5);
}

// A placing at the end still to come from the layout (a streamed line) does not take the
// view back once the wheel has moved it: the first step of the turn stays where it went.
TEST_F(TranscriptFollowing, AWheelTurnedWhileTheEndIsStillToBePlacedKeepsItsFirstStep) {
    ASSERT_TRUE(atEnd());
    const qreal before = transcript->property("contentY").toReal();
    EXPECT_TRUE(QMetaObject::invokeMethod(transcript, "followEnd"));
    EXPECT_TRUE(QMetaObject::invokeMethod(transcript, "wheelBy", Q_ARG(QVariant, 360), Q_ARG(QVariant, 0)));
    EXPECT_TRUE(QMetaObject::invokeMethod(transcript, "wheelStep", Q_ARG(QVariant, 0.001)));
    const qreal stepped = transcript->property("contentY").toReal();
    ASSERT_LT(stepped, before);
    // Only the deferred work, no frame: the wheel's later steps would move it on.
    transcript->setProperty("wheelDistance", 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(transcript->property("contentY").toReal(), stepped);
    EXPECT_FALSE(transcript->property("following").toBool());
}

// Stepped by a wheel turned towards the top, frame after frame, with what it makes
// asynchronously built between the steps as the application builds it, the transcript
// has the rows above the screen built ahead, not only each row as it comes into view.
TEST_F(TranscriptFollowing, AWheelTurnedUpHasTheRowsAboveTheScreenBuiltAhead) {
    ASSERT_TRUE(atEnd());
    QQmlIncubationController betweenSteps;
    views.engine().setIncubationController(&betweenSteps);
    const qreal start = transcript->property("contentY").toReal();
    for (int step = 0; step < 200 && transcript->property("contentY").toReal() > start - 3 * transcript->height();
         ++step) {
        while (betweenSteps.incubatingObjectCount() > 0) betweenSteps.incubateFor(5);
        EXPECT_TRUE(QMetaObject::invokeMethod(transcript, "wheelBy", Q_ARG(QVariant, 360), Q_ARG(QVariant, 0)));
        EXPECT_TRUE(QMetaObject::invokeMethod(transcript, "wheelStep", Q_ARG(QVariant, 0.015)));
    }
    while (betweenSteps.incubatingObjectCount() > 0) betweenSteps.incubateFor(5);
    ASSERT_LT(transcript->property("contentY").toReal(), start - 3 * transcript->height());
    ASSERT_FALSE(transcript->property("atYBeginning").toBool());
    // How much of the screen's height above it the built rows fill.
    const qreal top = transcript->mapToScene(QPointF(0, 0)).y();
    qreal filled = 0;
    for (const char* name : {"messageView", "markdownLineText"})
        for (QQuickItem* row : allNamed(fixture, name)) {
            const qreal bottom = row->mapToScene(QPointF(0, row->height())).y();
            if (bottom <= top && bottom > top - transcript->height()) filled += row->height();
        }
    EXPECT_GT(filled, transcript->height() / 4);
    views.engine().setIncubationController(nullptr);
}

TEST_F(TranscriptFollowing, ShowsTheEndOfANewlySelectedConversation) {
    scrollUp();
    transcript->setProperty("conversationID", QStringLiteral("C2"));
    settle(fixture);
    EXPECT_TRUE(atEnd());
}

// The keyboard in the transcript: from the list itself, a button in a reply or a line of
// text that a click gave the focus, the keys move the view as a reader's do; keys that mean
// something where the focus is keep that meaning and move nothing.
struct ScrollKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* focus;  // "list", "button" or "text"
    enum Move { lineUp, lineDown, pageUp, pageDown, top, end, none } move;
};

class TranscriptScrolling : public TranscriptFollowing {
protected:
    // Three screens above the end, no longer following it, as a user's scroll leaves it.
    void standMidway() {
        transcript->setProperty("following", false);
        const qreal y = transcript->property("contentY").toReal();
        transcript->setProperty("contentY", y - 3 * transcript->height());
        settle(fixture);
        settle(fixture);
        ASSERT_FALSE(transcript->property("atYEnd").toBool());
        ASSERT_FALSE(transcript->property("atYBeginning").toBool());
    }
    // The first visible item named `name` wholly inside the view.
    QQuickItem* inView(const char* name) const {
        const QRectF shown = transcript->mapRectToScene(QRectF(0, 0, transcript->width(), transcript->height()));
        for (QQuickItem* item : allNamed(fixture, name))
            if (shown.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())))) return item;
        return nullptr;
    }
    // The transcript's row across the middle of the view.
    QQuickItem* middleRow() const {
        auto* content = transcript->property("contentItem").value<QQuickItem*>();
        const qreal middle = transcript->property("contentY").toReal() + transcript->height() / 2;
        for (QQuickItem* child : content->childItems())
            if (child->isVisible() && child->property("kind").isValid() && child->y() <= middle &&
                middle < child->y() + child->height())
                return child;
        return nullptr;
    }
    bool settled() const {
        return transcript->property("wheelDistance").toReal() == 0 && !transcript->property("moving").toBool();
    }
};

class TranscriptKeys : public TranscriptScrolling, public ::testing::WithParamInterface<ScrollKey> {};

TEST_P(TranscriptKeys, MoveTheViewAsAReadersKeysDo) {
    const ScrollKey& key = GetParam();
    standMidway();
    QQuickItem* focus = transcript;
    if (std::string_view(key.focus) == "button") focus = inView("copyResponseButton");
    if (std::string_view(key.focus) == "text") focus = inView("markdownLineText");
    ASSERT_NE(focus, nullptr);
    // A click gives a button or a line of text the focus.
    focus->forceActiveFocus(focus == transcript ? Qt::TabFocusReason : Qt::MouseFocusReason);
    ASSERT_TRUE(focus->hasActiveFocus());
    settle(fixture);
    QPointer<QQuickItem> row = middleRow();
    ASSERT_NE(row, nullptr);
    const qreal rowBefore = row->mapToScene(QPointF()).y();
    const qreal contentBefore = transcript->property("contentY").toReal();

    QTest::keyClick(fixture->window(), key.key, key.modifiers);
    EXPECT_TRUE(processEventsUntil([this] { return settled(); }));
    settle(fixture);

    const qreal height = transcript->height();
    // How far the view moved down the chat, read off a row that stayed (the origin moves
    // when the rows above are built on the way).
    const auto moved = [&] { return row ? rowBefore - row->mapToScene(QPointF()).y() : 0.0; };
    switch (key.move) {
        case ScrollKey::lineDown:
        case ScrollKey::lineUp: {
            ASSERT_NE(row, nullptr);
            const qreal distance = key.move == ScrollKey::lineDown ? moved() : -moved();
            EXPECT_GE(distance, 20);
            EXPECT_LE(distance, 60);
            break;
        }
        case ScrollKey::pageDown:
        case ScrollKey::pageUp: {
            ASSERT_NE(row, nullptr);
            const qreal distance = key.move == ScrollKey::pageDown ? moved() : -moved();
            EXPECT_GE(distance, height * 0.75);
            EXPECT_LE(distance, height);
            break;
        }
        case ScrollKey::top:
            EXPECT_TRUE(transcript->property("atYBeginning").toBool());
            break;
        case ScrollKey::end:
            EXPECT_TRUE(atEnd());
            // The end followed again, as after a scroll there.
            EXPECT_TRUE(transcript->property("following").toBool());
            break;
        case ScrollKey::none:
            EXPECT_EQ(transcript->property("contentY").toReal(), contentBefore);
            break;
    }
    if (key.move != ScrollKey::none && key.move != ScrollKey::end)
        EXPECT_FALSE(transcript->property("following").toBool());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TranscriptKeys,
    ::testing::Values(ScrollKey{"DownOnTheList", Qt::Key_Down, Qt::NoModifier, "list", ScrollKey::lineDown},
                      ScrollKey{"UpOnTheList", Qt::Key_Up, Qt::NoModifier, "list", ScrollKey::lineUp},
                      ScrollKey{"PageDownOnTheList", Qt::Key_PageDown, Qt::NoModifier, "list", ScrollKey::pageDown},
                      ScrollKey{"PageUpOnTheList", Qt::Key_PageUp, Qt::NoModifier, "list", ScrollKey::pageUp},
                      ScrollKey{"SpaceOnTheList", Qt::Key_Space, Qt::NoModifier, "list", ScrollKey::pageDown},
                      ScrollKey{"ShiftSpaceOnTheList", Qt::Key_Space, Qt::ShiftModifier, "list", ScrollKey::pageUp},
                      ScrollKey{"HomeOnTheList", Qt::Key_Home, Qt::NoModifier, "list", ScrollKey::top},
                      ScrollKey{"CtrlHomeOnTheList", Qt::Key_Home, Qt::ControlModifier, "list", ScrollKey::top},
                      ScrollKey{"EndOnTheList", Qt::Key_End, Qt::NoModifier, "list", ScrollKey::end},
                      ScrollKey{"CtrlEndOnTheList", Qt::Key_End, Qt::ControlModifier, "list", ScrollKey::end},
                      ScrollKey{"LeftOnTheList", Qt::Key_Left, Qt::NoModifier, "list", ScrollKey::none},
                      ScrollKey{"ShiftDownOnTheList", Qt::Key_Down, Qt::ShiftModifier, "list", ScrollKey::none},
                      ScrollKey{"AltPageDownOnTheList", Qt::Key_PageDown, Qt::AltModifier, "list", ScrollKey::none},
                      ScrollKey{"DownOnAButton", Qt::Key_Down, Qt::NoModifier, "button", ScrollKey::lineDown},
                      ScrollKey{"PageUpOnAButton", Qt::Key_PageUp, Qt::NoModifier, "button", ScrollKey::pageUp},
                      ScrollKey{"CtrlHomeOnAButton", Qt::Key_Home, Qt::ControlModifier, "button", ScrollKey::top},
                      ScrollKey{"EndOnAButton", Qt::Key_End, Qt::NoModifier, "button", ScrollKey::end},
                      // Space presses the button.
                      ScrollKey{"SpaceOnAButton", Qt::Key_Space, Qt::NoModifier, "button", ScrollKey::none},
                      ScrollKey{"UpInText", Qt::Key_Up, Qt::NoModifier, "text", ScrollKey::lineUp},
                      ScrollKey{"PageDownInText", Qt::Key_PageDown, Qt::NoModifier, "text", ScrollKey::pageDown},
                      ScrollKey{"HomeInText", Qt::Key_Home, Qt::NoModifier, "text", ScrollKey::top},
                      ScrollKey{"CtrlEndInText", Qt::Key_End, Qt::ControlModifier, "text", ScrollKey::end},
                      // Select all and copy are the text's own.
                      ScrollKey{"CtrlAInText", Qt::Key_A, Qt::ControlModifier, "text", ScrollKey::none},
                      ScrollKey{"CtrlCInText", Qt::Key_C, Qt::ControlModifier, "text", ScrollKey::none}),
    [](const ::testing::TestParamInfo<ScrollKey>& info) { return std::string(info.param.name); });

// While a reply streams, every way of leaving the end leaves the view where the user put it:
// the lines under the reader stay as the pieces come, until a way back to the end, after
// which the view follows the end again.
struct AwayAndBack {
    const char* name;
    enum Away { pageUpTwice, upArrow, wheelUp, scrollBarDrag, scrollBarTrackPress, home, flick } away;
    // scrollBarHeldAtTheEnd: dragged to the end and held there while pieces come, then let go.
    enum Back { end, ctrlEnd, wheelDown, pageDowns, scrollBarToEnd, scrollBarHeldAtTheEnd } back;
};

class TranscriptReading : public TranscriptScrolling {
protected:
    void SetUp() override {
        TranscriptScrolling::SetUp();
        if (HasFatalFailure()) return;
        for (int line = 0; line < 40; ++line) reply += QStringLiteral("line %1 of a reply that grows\n\n").arg(line);
        addMessage(fixture, QStringLiteral("assistant"), reply, true);
        fixture->setProperty("latestResponseLive", true);
        settle(fixture);
        settle(fixture);
        ASSERT_TRUE(atEnd());
        transcript->forceActiveFocus(Qt::TabFocusReason);
    }
    void addPiece() {
        reply += QStringLiteral("piece %1 of the reply, which goes on\n\n").arg(++pieces);
        call(fixture, "setLastContent", reply);
        settle(fixture);
        // The deferred placings (after a frame, or later) have their turn.
        processEventsFor(30);
        settle(fixture);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(fixture->window(), key, modifiers);
        EXPECT_TRUE(processEventsUntil([this] { return settled(); }));
        settle(fixture);
    }
    void wheel(int angle) {
        const QPointF at = transcript->mapToScene(QPointF(transcript->width() / 2, transcript->height() / 2));
        QWheelEvent event(at, fixture->window()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(fixture->window(), &event);
        EXPECT_TRUE(processEventsUntil([this] { return settled(); }));
        settle(fixture);
    }
    QQuickItem* scrollBar() const {
        return qobject_cast<QQuickItem*>(findNamed(transcript, QStringLiteral("transcriptScrollBar")));
    }
    // Drags the scroll bar's handle by `distance` pixels (down when positive) and, after
    // `piecesWhileHeld` pieces of the reply have come and a move by `thenBy` pixels more, lets
    // it go.
    void dragScrollBar(qreal distance, int piecesWhileHeld = 0, qreal thenBy = 0) {
        QQuickItem* bar = scrollBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        const qreal handle = (bar->property("position").toReal() + bar->property("size").toReal() / 2) * bar->height();
        const QPointF from = bar->mapToScene(QPointF(bar->width() / 2, handle));
        QTest::mousePress(fixture->window(), Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int step = 1; step <= 8; ++step) {
            QTest::mouseMove(fixture->window(), (from + QPointF(0, distance * step / 8)).toPoint());
            processEventsFor(5);
        }
        for (int piece = 0; piece < piecesWhileHeld; ++piece) addPiece();
        for (int step = 1; step <= 8 && thenBy != 0; ++step) {
            QTest::mouseMove(fixture->window(), (from + QPointF(0, distance + thenBy * step / 8)).toPoint());
            processEventsFor(5);
        }
        QTest::mouseRelease(fixture->window(), Qt::LeftButton, Qt::NoModifier,
                            (from + QPointF(0, distance + thenBy)).toPoint());
        settle(fixture);
    }
    // A click on the scroll bar's track near its top, above the handle.
    void clickScrollBarTrack() {
        QQuickItem* bar = scrollBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        ASSERT_GT(bar->property("position").toReal(), 0.2);
        const QPoint at = bar->mapToScene(QPointF(bar->width() / 2, bar->height() * 0.05)).toPoint();
        QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier, at);
        settle(fixture);
    }

    QString reply;
    int pieces = 0;
};

class TranscriptAwayFromTheEnd : public TranscriptReading, public ::testing::WithParamInterface<AwayAndBack> {};

TEST_P(TranscriptAwayFromTheEnd, StaysWhereTheUserPutItUntilTheyReturn) {
    const AwayAndBack& road = GetParam();
    switch (road.away) {
        case AwayAndBack::pageUpTwice:
            key(Qt::Key_PageUp);
            key(Qt::Key_PageUp);
            break;
        case AwayAndBack::upArrow:
            key(Qt::Key_Up);
            break;
        case AwayAndBack::wheelUp:
            wheel(120);
            break;
        case AwayAndBack::scrollBarDrag:
            dragScrollBar(-transcript->height() / 4);
            break;
        case AwayAndBack::scrollBarTrackPress:
            clickScrollBarTrack();
            break;
        case AwayAndBack::home:
            key(Qt::Key_Home);
            break;
        case AwayAndBack::flick:
            scrollUp();
            break;
    }
    ASSERT_FALSE(atEndQuietly());
    EXPECT_FALSE(transcript->property("following").toBool());
    QPointer<QQuickItem> row = middleRow();
    ASSERT_NE(row, nullptr);
    const qreal rowBefore = row->mapToScene(QPointF()).y();
    for (int piece = 0; piece < 6; ++piece) {
        addPiece();
        ASSERT_NE(row, nullptr) << piece;
        EXPECT_NEAR(row->mapToScene(QPointF()).y(), rowBefore, 2) << piece;
        EXPECT_FALSE(transcript->property("following").toBool()) << piece;
        EXPECT_TRUE(allNamed(transcript, "transcriptStill").empty()) << piece;
    }

    switch (road.back) {
        case AwayAndBack::end:
            key(Qt::Key_End);
            break;
        case AwayAndBack::ctrlEnd:
            key(Qt::Key_End, Qt::ControlModifier);
            break;
        case AwayAndBack::wheelDown:
            for (int click = 0; click < 200 && !atEndQuietly(); ++click) wheel(-120);
            break;
        case AwayAndBack::pageDowns:
            for (int page = 0; page < 60 && !atEndQuietly(); ++page) key(Qt::Key_PageDown);
            break;
        case AwayAndBack::scrollBarToEnd:
            dragScrollBar(transcript->height() * 2);
            break;
        case AwayAndBack::scrollBarHeldAtTheEnd:
            dragScrollBar(transcript->height() * 2, 4);
            break;
    }
    ASSERT_TRUE(atEnd());
    EXPECT_TRUE(transcript->property("following").toBool());
    for (int piece = 0; piece < 3; ++piece) {
        addPiece();
        EXPECT_TRUE(atEnd()) << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TranscriptAwayFromTheEnd,
    ::testing::Values(AwayAndBack{"PageUpTwiceThenEnd", AwayAndBack::pageUpTwice, AwayAndBack::end},
                      AwayAndBack{"UpThenWheelDown", AwayAndBack::upArrow, AwayAndBack::wheelDown},
                      AwayAndBack{"WheelUpThenPageDowns", AwayAndBack::wheelUp, AwayAndBack::pageDowns},
                      AwayAndBack{"ScrollBarThenCtrlEnd", AwayAndBack::scrollBarDrag, AwayAndBack::ctrlEnd},
                      AwayAndBack{"HomeThenEnd", AwayAndBack::home, AwayAndBack::end},
                      AwayAndBack{"FlickThenScrollBarToEnd", AwayAndBack::flick, AwayAndBack::scrollBarToEnd},
                      AwayAndBack{"PageUpTwiceThenWheelDown", AwayAndBack::pageUpTwice, AwayAndBack::wheelDown},
                      AwayAndBack{"WheelUpThenScrollBarToEnd", AwayAndBack::wheelUp, AwayAndBack::scrollBarToEnd},
                      AwayAndBack{"PageUpTwiceThenScrollBarHeldAtTheEnd", AwayAndBack::pageUpTwice,
                                  AwayAndBack::scrollBarHeldAtTheEnd},
                      AwayAndBack{"ScrollBarThenScrollBarHeldAtTheEnd", AwayAndBack::scrollBarDrag,
                                  AwayAndBack::scrollBarHeldAtTheEnd},
                      AwayAndBack{"ScrollBarTrackThenEnd", AwayAndBack::scrollBarTrackPress, AwayAndBack::end}),
    [](const ::testing::TestParamInfo<AwayAndBack>& info) { return std::string(info.param.name); });

// The scroll bar's handle pressed while the view follows the end, and held unmoved while
// pieces come: the view stays under the hand, and follows the end again once let go.
TEST_F(TranscriptReading, AScrollBarHeldAtTheEndFollowsItOnceLetGo) {
    const qreal before = transcript->property("contentY").toReal();
    dragScrollBar(0, 4);
    EXPECT_GT(transcript->property("contentY").toReal(), before);
    EXPECT_TRUE(atEnd());
    EXPECT_TRUE(transcript->property("following").toBool());
    addPiece();
    EXPECT_TRUE(atEnd());
}

// Held at the end while pieces come and then taken up before it is let go, the bar leaves
// the view where the hand put it.
TEST_F(TranscriptReading, AScrollBarTakenUpFromTheEndWhileHeldStaysWhereLetGo) {
    dragScrollBar(0, 3, -transcript->height() / 4);
    ASSERT_FALSE(atEndQuietly());
    EXPECT_FALSE(transcript->property("following").toBool());
    QPointer<QQuickItem> row = middleRow();
    ASSERT_NE(row, nullptr);
    const qreal rowBefore = row->mapToScene(QPointF()).y();
    addPiece();
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->mapToScene(QPointF()).y(), rowBefore, 2);
}

// A new reply after the user scrolled away (a send) still brings the end into view.
TEST_F(TranscriptReading, ANewReplyAfterAScrollAwayShowsTheEnd) {
    key(Qt::Key_PageUp);
    ASSERT_FALSE(atEndQuietly());
    fixture->setProperty("latestResponseLive", false);
    call(fixture, "setLastLive", false);
    settle(fixture);
    addMessage(fixture, QStringLiteral("user"), QStringLiteral("And then?"));
    addMessage(fixture, QStringLiteral("assistant"), QString(), true);
    fixture->setProperty("latestResponseLive", true);
    for (int frame = 0; frame < 4; ++frame) settle(fixture);
    EXPECT_TRUE(atEnd());
    EXPECT_TRUE(transcript->property("following").toBool());
    reply = QString();
    addPiece();
    EXPECT_TRUE(atEnd());
}

// A window made smaller (or larger) while the view follows a live reply keeps its end in
// view at once, before the next piece: in a chat whose rows are all built, where nothing
// but the view's height changes.
TEST_F(TranscriptViews, AResizeWhileFollowingKeepsTheEndInView) {
    QQuickItem* fixture = load(transcriptFixture("TranscriptFixture.qml"));
    ASSERT_NE(fixture, nullptr);
    fixture->window()->resize(1200, 500);
    fixture->setSize(QSizeF(1200, 500));
    addMessage(fixture, QStringLiteral("user"), QStringLiteral("A question"));
    QString reply;
    for (int line = 0; line < 4; ++line) reply += QStringLiteral("line %1 of a reply\n\n").arg(line);
    addMessage(fixture, QStringLiteral("assistant"), reply, true);
    fixture->setProperty("latestResponseLive", true);
    fixture->setProperty("shown", true);
    settle(fixture);
    QPointer<QQuickItem> transcript = qvariant_cast<QQuickItem*>(fixture->property("transcript"));
    ASSERT_NE(transcript, nullptr);
    for (int line = 4; line < 9; ++line) {
        reply += QStringLiteral("line %1 of a reply\n\n").arg(line);
        call(fixture, "setLastContent", reply);
        settle(fixture);
    }
    ASSERT_GT(transcript->property("contentHeight").toReal(), 300);
    ASSERT_LT(transcript->property("contentHeight").toReal(), 500);
    const auto atEnd = [&] {
        const qreal end = transcript->property("originY").toReal() +
                          std::max<qreal>(0, transcript->property("contentHeight").toReal() - transcript->height());
        return std::abs(transcript->property("contentY").toReal() - end) <= 1;
    };
    ASSERT_TRUE(atEnd());
    for (const QSize size : {QSize(1200, 260), QSize(1200, 200), QSize(700, 220), QSize(1200, 240)}) {
        fixture->window()->resize(size);
        fixture->setSize(QSizeF(size));
        settle(fixture);
        ASSERT_NE(transcript, nullptr);
        EXPECT_TRUE(atEnd()) << size.width() << "x" << size.height() << ": contentY "
                             << transcript->property("contentY").toReal() << " of "
                             << transcript->property("contentHeight").toReal();
        EXPECT_TRUE(transcript->property("following").toBool());
    }
    // Away from the end, a resize leaves the view away from it.
    transcript->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(fixture->window(), Qt::Key_Home);
    settle(fixture);
    ASSERT_TRUE(transcript->property("atYBeginning").toBool());
    fixture->window()->resize(1200, 300);
    fixture->setSize(QSizeF(1200, 300));
    settle(fixture);
    EXPECT_TRUE(transcript->property("atYBeginning").toBool());
    EXPECT_FALSE(transcript->property("following").toBool());
}

// Select all in a line of text selects its text and scrolls nothing.
TEST_F(TranscriptKeys, SelectAllInALineOfTextSelectsIt) {
    standMidway();
    QQuickItem* text = inView("markdownLineText");
    ASSERT_NE(text, nullptr);
    text->forceActiveFocus(Qt::MouseFocusReason);
    const qreal before = transcript->property("contentY").toReal();
    QTest::keyClick(fixture->window(), Qt::Key_A, Qt::ControlModifier);
    settle(fixture);
    EXPECT_FALSE(text->property("selectedText").toString().isEmpty());
    EXPECT_EQ(transcript->property("contentY").toReal(), before);
}

// A click on the transcript's margin gives the list the focus, so that its keys work.
TEST_F(TranscriptKeys, AClickOnTheMarginGivesTheListTheFocus) {
    standMidway();
    const QPointF margin = transcript->mapToScene(QPointF(10, transcript->height() / 2));
    QTest::mouseClick(fixture->window(), Qt::LeftButton, Qt::NoModifier, margin.toPoint());
    settle(fixture);
    EXPECT_TRUE(transcript->hasActiveFocus());
    const qreal before = transcript->property("contentY").toReal();
    QTest::keyClick(fixture->window(), Qt::Key_PageUp);
    EXPECT_TRUE(processEventsUntil([this] { return settled(); }));
    EXPECT_LT(transcript->property("contentY").toReal(), before - transcript->height() / 2);
}

// A drag over a line of text still selects it: the click that gives the list the keyboard
// takes nothing from the text under the pointer.
TEST_F(TranscriptKeys, ADragOverALineOfTextSelectsIt) {
    standMidway();
    QQuickItem* text = inView("markdownLineText");
    ASSERT_NE(text, nullptr);
    const QPointF from = text->mapToScene(QPointF(1, text->height() / 2));
    const QPointF to = text->mapToScene(QPointF(std::min<qreal>(text->width(), 80), text->height() / 2));
    const qreal before = transcript->property("contentY").toReal();
    QTest::mousePress(fixture->window(), Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(fixture->window(), (from + (to - from) * step / 8).toPoint());
    QTest::mouseRelease(fixture->window(), Qt::LeftButton, Qt::NoModifier, to.toPoint());
    settle(fixture);
    EXPECT_FALSE(text->property("selectedText").toString().isEmpty());
    EXPECT_TRUE(text->hasActiveFocus());
    EXPECT_EQ(transcript->property("contentY").toReal(), before);
}

// Tab and Shift+Tab through the replies' buttons from the chat's top: each button that
// takes the focus is scrolled into view, wholly, as it takes it.
TEST_F(TranscriptKeys, AFocusedButtonIsScrolledIntoView) {
    transcript->setProperty("following", false);
    QMetaObject::invokeMethod(transcript, "positionViewAtBeginning");
    settle(fixture);
    settle(fixture);
    ASSERT_TRUE(transcript->property("atYBeginning").toBool());
    transcript->forceActiveFocus(Qt::TabFocusReason);
    const qreal start = transcript->property("contentY").toReal();
    const QRectF shown = transcript->mapRectToScene(QRectF(0, 0, transcript->width(), transcript->height()));
    int buttons = 0;
    for (const Qt::KeyboardModifiers direction :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)})
        for (int step = 0; step < 12; ++step) {
            QTest::keyClick(fixture->window(), Qt::Key_Tab, direction);
            settle(fixture);
            QQuickItem* focused = fixture->window()->activeFocusItem();
            ASSERT_NE(focused, nullptr);
            if (!transcript->isAncestorOf(focused)) break;
            ++buttons;
            const QRectF drawn = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(drawn))
                << step << " " << focused->objectName().toStdString() << " at " << drawn.y();
        }
    EXPECT_GT(buttons, 12);
    // The buttons further down were reached by moving the view.
    EXPECT_NE(transcript->property("contentY").toReal(), start);
}

// A send while the view stands at the chat's top, in a chat whose last replies are far
// taller than its first: the view goes to the end at once, building only the rows it
// shows there (and those it keeps either side), none that it drops again on the way.
TEST_F(TranscriptFollowing, ASendFromTheTopBuildsOnlyTheRowsAtTheEnd) {
    QString tall;
    for (int line = 0; line < 30; ++line) tall += QStringLiteral("line %1 of a long reply\n\n").arg(line);
    for (int i = 0; i < 60; ++i) {
        addMessage(fixture, QStringLiteral("user"), QStringLiteral("More %1").arg(i));
        addMessage(fixture, QStringLiteral("assistant"), i < 30 ? QStringLiteral("Reply %1").arg(i) : tall);
    }
    settle(fixture);
    transcript->setProperty("following", false);
    QMetaObject::invokeMethod(transcript, "positionViewAtBeginning");
    settle(fixture);
    settle(fixture);
    ASSERT_TRUE(transcript->property("atYBeginning").toBool())
        << transcript->property("contentY").toReal() << " " << transcript->property("originY").toReal();
    auto* content = transcript->property("contentItem").value<QQuickItem*>();
    SeenRows seen(content);
    std::vector<QPointer<QQuickItem>> built;
    QObject watcher;
    QObject::connect(content, &QQuickItem::childrenChanged, &watcher, [&] {
        for (QQuickItem* row : content->childItems())
            if (seen.isNew(row) && row->property("kind").isValid()) built.emplace_back(row);
    });
    // Each move of the view by more than a screen on the way (its content item moves with it).
    int jumps = 0;
    qreal lastY = content->y();
    QObject::connect(content, &QQuickItem::yChanged, &watcher, [&] {
        if (std::abs(content->y() - lastY) > transcript->height()) ++jumps;
        lastY = content->y();
    });
    // The rows beyond the screen built between the frames, as the application builds them.
    QQmlIncubationController betweenFrames;
    views.engine().setIncubationController(&betweenFrames);
    // The user's message and the live reply, in one go, as a send adds them.
    addMessage(fixture, QStringLiteral("user"), QStringLiteral("And now?"));
    addMessage(fixture, QStringLiteral("assistant"), QString(), true);
    fixture->setProperty("latestResponseLive", true);
    for (int frame = 0; frame < 20; ++frame) {
        settle(fixture);
        while (betweenFrames.incubatingObjectCount() > 0) betweenFrames.incubateFor(5);
    }
    views.engine().setIncubationController(nullptr);
    EXPECT_TRUE(atEnd());
    EXPECT_TRUE(transcript->property("following").toBool());
    ASSERT_FALSE(built.empty());
    const int dropped = static_cast<int>(std::count_if(
        built.begin(), built.end(), [](const QPointer<QQuickItem>& row) { return row.isNull() || !row->isVisible(); }));
    EXPECT_EQ(dropped, 0) << "of " << built.size() << " rows built";
    EXPECT_EQ(jumps, 1);
}

// A send while the view stands far up the chat: the send's own turn (its queued work
// included) leaves the view where it stands, so that the rows at the end are built after
// the frame that follows it, not in the same stall; the view then goes to the end.
TEST_F(TranscriptFollowing, ASendFromTheTopGoesToTheEndAfterTheNextFrame) {
    for (int i = 0; i < 30; ++i) {
        addMessage(fixture, QStringLiteral("user"), QStringLiteral("More %1").arg(i));
        addMessage(fixture, QStringLiteral("assistant"), QStringLiteral("Reply %1\n\nin two paragraphs").arg(i));
    }
    const qreal top = standAtTheTop();
    ASSERT_TRUE(transcript->property("atYBeginning").toBool());

    addMessage(fixture, QStringLiteral("user"), QStringLiteral("And now?"));
    addMessage(fixture, QStringLiteral("assistant"), QString(), true);
    fixture->setProperty("latestResponseLive", true);
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents();
    EXPECT_EQ(transcript->property("contentY").toReal(), top);
    EXPECT_TRUE(transcript->property("following").toBool());

    for (int frame = 0; frame < 4; ++frame) settle(fixture);
    EXPECT_TRUE(atEnd());
    EXPECT_TRUE(transcript->property("following").toBool());
}

// A send far up the chat takes the view to its end with the rows of its screen built
// between frames, not in one event: the rows a jump built there at once held the window
// over a frame. No frame shows the end half built: until its screen is built, the frames
// show the picture of where the view stood.
TEST_F(TranscriptFollowing, ASendFromTheTopBuildsTheEndsScreenBetweenFramesBehindAStill) {
    QString tall;
    for (int line = 0; line < 6; ++line) tall += QStringLiteral("line %1 of a reply\n\n").arg(line);
    for (int i = 0; i < 60; ++i) {
        addMessage(fixture, QStringLiteral("user"), QStringLiteral("More %1").arg(i));
        addMessage(fixture, QStringLiteral("assistant"), tall);
    }
    const qreal top = standAtTheTop();
    ASSERT_TRUE(transcript->property("atYBeginning").toBool());
    const QRect screen = transcript->mapRectToScene(QRectF(0, 0, transcript->width(), transcript->height())).toRect();
    const QImage before = fixture->window()->grabWindow().copy(screen);

    // Rows built outside the slices between frames, and the frames that would show the
    // view away from where it stood without its screen built.
    QQmlIncubationController betweenFrames;
    views.engine().setIncubationController(&betweenFrames);
    // The limit that builds what is left at once is for a buffer too small for the screen;
    // a loaded machine's slow frames must not reach it here.
    transcript->setProperty("arrivalLimitInterval", 600'000);
    bool inSlice = false;
    int builtAtOnce = 0;
    auto* content = transcript->property("contentItem").value<QQuickItem*>();
    SeenRows seen(content);
    QObject watcher;
    QObject::connect(content, &QQuickItem::childrenChanged, &watcher, [&] {
        for (QQuickItem* row : content->childItems())
            if (seen.isNew(row) && row->property("kind").isValid() && !inSlice) ++builtAtOnce;
    });
    int frames = 0;
    int halfBuilt = 0;
    int stills = 0;
    bool compared = false;
    QObject::connect(
        fixture->window(), &QQuickWindow::beforeSynchronizing, &watcher,
        [&] {
            ++frames;
            if (!allNamed(transcript, "transcriptStill").empty()) {
                ++stills;
                return;
            }
            const qreal y = transcript->property("contentY").toReal();
            if (y == top) return;
            // Every row on the screen is there and shown.
            const qreal x = transcript->property("columnX").toReal() + 1;
            for (qreal at = y + 1; at < y + transcript->height(); at += 20) {
                QQuickItem* row = nullptr;
                QMetaObject::invokeMethod(transcript, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(qreal, x),
                                          Q_ARG(qreal, at));
                if (!row) {
                    ++halfBuilt;
                    return;
                }
            }
            if (transcript->property("displayMarginBeginning").toInt() != 0) ++halfBuilt;
        },
        Qt::DirectConnection);

    addMessage(fixture, QStringLiteral("user"), QStringLiteral("And now?"));
    addMessage(fixture, QStringLiteral("assistant"), QString(), true);
    fixture->setProperty("latestResponseLive", true);
    for (int frame = 0; frame < 40 && !(atEndQuietly() && allNamed(transcript, "transcriptStill").empty()); ++frame) {
        processEventsFor(5);
        ASSERT_TRUE(ViewHarness::render(*fixture->window()));
        // The picture shows what the screen showed, but for its text's antialiasing.
        if (!compared && !allNamed(transcript, "transcriptStill").empty()) {
            compared = true;
            EXPECT_EQ(farPixels(fixture->window()->grabWindow().copy(screen), before), 0);
        }
        inSlice = true;
        betweenFrames.incubateFor(3);
        inSlice = false;
    }
    inSlice = true;
    while (betweenFrames.incubatingObjectCount() > 0) betweenFrames.incubateFor(5);
    inSlice = false;
    views.engine().setIncubationController(nullptr);
    EXPECT_TRUE(atEnd());
    EXPECT_TRUE(transcript->property("following").toBool());
    EXPECT_TRUE(allNamed(transcript, "transcriptStill").empty()) << "the still is left over the end";
    EXPECT_GT(stills, 0) << "of " << frames << " frames";
    EXPECT_EQ(halfBuilt, 0) << "of " << frames << " frames";
    // The question and the reply's head, at most, and no screen of rows.
    EXPECT_LE(builtAtOnce, 3);
}

TEST_F(TranscriptFollowing, KeepsTheColumnAt640PixelsCentredAndBubblesAt520) {
    addMessage(fixture, QStringLiteral("user"),
               QString(3000, QChar(u'w')).replace(QStringLiteral("ww"), QStringLiteral("w ")));
    settle(fixture);
    QMetaObject::invokeMethod(transcript, "positionViewAtEnd");
    settle(fixture);
    const auto messages = allNamed(fixture, "messageView");
    ASSERT_FALSE(messages.empty());
    for (QQuickItem* message : messages) {
        EXPECT_EQ(message->width(), 640);
        EXPECT_EQ(message->mapToItem(fixture, QPointF(0, 0)).x(), (1200 - 640) / 2);
    }
    const auto bubbles = allNamed(fixture, "userBubble");
    ASSERT_FALSE(bubbles.empty());
    for (QQuickItem* bubble : bubbles) EXPECT_LE(bubble->width(), 520);
    EXPECT_EQ(bubbles.back()->width(), 520);
    // The bubble sits at the right edge of the column.
    EXPECT_EQ(bubbles.back()->mapToItem(fixture, QPointF(bubbles.back()->width(), 0)).x(), (1200 + 640) / 2);

    // A narrow window keeps 28 pixels at each side.
    fixture->window()->resize(600, 500);
    fixture->setSize(QSizeF(600, 500));
    settle(fixture);
    for (QQuickItem* message : allNamed(fixture, "messageView")) EXPECT_EQ(message->width(), 600 - 56);
}

TEST_F(TranscriptFollowing, DatesOnlyTheMessagesWithATaskStart) {
    addMessage(fixture, QStringLiteral("user"), QStringLiteral("task"), false, QString(),
               QStringLiteral("2025-01-04T14:05:00"));
    addMessage(fixture, QStringLiteral("assistant"), QStringLiteral("done"), false, QStringLiteral("Finished"));
    QMetaObject::invokeMethod(transcript, "positionViewAtEnd");
    settle(fixture);
    const auto stamps = allNamed(fixture, "taskTimestamp");
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_TRUE(stamps[0]->property("text").toString().contains(QStringLiteral("2025")));
    const auto messages = allNamed(fixture, "messageView");
    ASSERT_GE(messages.size(), 2u);
    // The timestamp sits 8 pixels above its message; the next message has none.
    QQuickItem* dated = messages[messages.size() - 2];
    EXPECT_EQ(dated->y(), stamps[0]->parentItem()->height() + 8);
    EXPECT_EQ(messages.back()->y(), 0);
}

class TaskAttachmentSheet : public TranscriptViews {
protected:
    void SetUp() override {
        view = load(QStringLiteral("qrc:/Tessal/qml/Transcript/MessageView.qml"),
                    {{"role", QStringLiteral("user")},
                     {"content", QStringLiteral("a long task\n\u00a0with a no-break space")},
                     {"developmentTaskFilename", QStringLiteral("task-description.txt")},
                     {"width", 640}});
        ASSERT_NE(view, nullptr);
        settle(view);
        chip = findNamed(view, QStringLiteral("taskAttachmentChip"));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(accessibleText(chip, QAccessible::Name), QStringLiteral("task-description.txt"));
        EXPECT_EQ(findNamed(view, QStringLiteral("userBubble"))->property("visible").toBool(), false);
        QMetaObject::invokeMethod(chip, "clicked");
        sheet = findNamed(view, QStringLiteral("taskAttachmentSheet"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(processEventsUntil([this] { return sheet->property("opened").toBool(); }));
    }
    QObject* attachment() const { return sheet->parent(); }

    QQuickItem* view = nullptr;
    QObject* chip = nullptr;
    QObject* sheet = nullptr;
    TemporaryDirectory folder;
};

TEST_F(TaskAttachmentSheet, OpensFromTheChipAndClosesWithEscape) {
    EXPECT_EQ(sheet->property("width").toReal(), 640);
    EXPECT_EQ(sheet->property("height").toReal(), 440);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QGuiApplication::sendEvent(view->window(), &press);
    QGuiApplication::sendEvent(view->window(), &release);
    EXPECT_TRUE(processEventsUntil([this] { return !sheet->property("visible").toBool(); }));
}

TEST_F(TaskAttachmentSheet, SavesTheExactTextAndShowsAFailure) {
    const QPointer<QObject> owner = findNamed(view, QStringLiteral("taskAttachmentChip"))->parent();
    ASSERT_TRUE(owner);
    const QString path = QString::fromStdString((folder.path() / "task-description.txt").string());
    QMetaObject::invokeMethod(owner, "saveTo", Q_ARG(QVariant, QUrl::fromLocalFile(path)));
    EXPECT_EQ(owner->property("exportError").toString(), QString());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QStringLiteral("a long task\n\u00a0with a no-break space").toUtf8());
    EXPECT_TRUE(sheet->property("visible").toBool());

    // A parent that is a file: the error shows under the text, the sheet stays open.
    const QString underFile = path + QStringLiteral("/child.txt");
    QMetaObject::invokeMethod(owner, "saveTo", Q_ARG(QVariant, QUrl::fromLocalFile(underFile)));
    EXPECT_FALSE(owner->property("exportError").toString().isEmpty());
    settle(view);
    auto* error = qobject_cast<QQuickItem*>(findNamed(view->window(), QStringLiteral("taskAttachmentError")));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(sheet->property("visible").toBool());

    // Only local files are written.
    ASSERT_TRUE(owner);
    QMetaObject::invokeMethod(owner, "saveTo", Q_ARG(QVariant, QUrl(QStringLiteral("http://127.0.0.1:9/x.txt"))));
    EXPECT_FALSE(owner->property("exportError").toString().isEmpty());
}

// A failed save's sentence under the text is made when shown: a change of language while
// it shows turns it into the new language's sentence, as a fresh failure would read.
TEST_F(TaskAttachmentSheet, AFailedSavesSentenceFollowsAChangeOfLanguage) {
    const QString path = QString::fromStdString((folder.path() / "task-description.txt").string());
    QFile planted(path);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();
    struct Row {
        QUrl destination;
        const char* key;
        const char* english;
    };
    const Row rows[] = {
        {QUrl::fromLocalFile(path + QStringLiteral("/child.txt")), "taskSaveFolderMissing",
         "The folder to save in does not exist. Choose another folder."},
        {QUrl::fromLocalFile(QString::fromStdString((folder.path() / "missing" / "x.txt").string())),
         "taskSaveFolderMissing", "The folder to save in does not exist. Choose another folder."},
        {QUrl::fromLocalFile(QString::fromStdString((folder.path() / (std::string(300, 'x') + ".txt")).string())),
         "taskSaveNameTooLong", "This file name is too long. Choose a shorter name."},
        {QUrl(QStringLiteral("http://127.0.0.1:9/x.txt")), "taskSaveLocalOnly",
         "Choose a folder on this computer to save the file."},
    };
    const auto shown = [this] {
        QObject* error = findNamed(view->window(), QStringLiteral("taskAttachmentError"));
        return error ? error->property("text").toString() : QString();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        localization.get().setLanguage(1);
        QPointer<QObject> owner = findNamed(view, QStringLiteral("taskAttachmentChip"))->parent();
        ASSERT_TRUE(owner);
        QMetaObject::invokeMethod(owner, "saveTo", Q_ARG(QVariant, row.destination));
        EXPECT_EQ(shown(), QString::fromUtf8(row.english));
        for (const int language : {2, 3}) {
            localization.get().setLanguage(language);
            const QString expected = QString::fromStdString(TessalAppText::string(row.key, ""));
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_NE(expected, QString::fromUtf8(row.english));
            ASSERT_TRUE(processEventsUntil([&] { return shown() == expected; })) << shown().toStdString();
        }
    }
    localization.get().setLanguage(1);
}

TEST_F(TranscriptViews, AssistantMessagesShowLoadingActivityAndCopy) {
    QQuickItem* view =
        load(QStringLiteral("qrc:/Tessal/qml/Transcript/MessageView.qml"),
             {{"role", QStringLiteral("assistant")}, {"content", QString()}, {"isStreaming", true}, {"width", 640}});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(accessibleText(view, QAccessible::Name), QStringLiteral("Tessal"));
    const auto visible = [view](const char* name) {
        auto* item = qobject_cast<QQuickItem*>(findNamed(view, QString::fromLatin1(name)));
        return item && item->isVisible();
    };
    EXPECT_TRUE(visible("loadingLine"));
    EXPECT_FALSE(visible("copyResponseButton"));
    view->setProperty("activityTitle", QStringLiteral("Reading files"));
    EXPECT_FALSE(visible("loadingLine"));
    EXPECT_TRUE(visible("activityLine"));
    // Only a tag so far: neither Markdown nor a copy button.
    view->setProperty("content", QStringLiteral("<tool_call>"));
    EXPECT_FALSE(visible("markdownContent"));
    view->setProperty("content", QStringLiteral("Done <tool_call>"));
    EXPECT_TRUE(visible("markdownContent"));
    EXPECT_FALSE(visible("copyResponseButton"));
    view->setProperty("isStreaming", false);
    ASSERT_TRUE(visible("copyResponseButton"));
    QObject* copy = findNamed(view, QStringLiteral("copyResponseButton"));
    EXPECT_EQ(accessibleText(copy, QAccessible::Name), QStringLiteral("Copy response"));
    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Done "));
    EXPECT_EQ(accessibleText(copy, QAccessible::Name), QStringLiteral("Copied"));
    EXPECT_TRUE(processEventsUntil(
        [copy] { return accessibleText(copy, QAccessible::Name) == QStringLiteral("Copy response"); }, 20'000));
}

// Each reply's group and copy button carry the reply's own words, so that a screen reader
// tells fifteen of them apart: the group the whole reply (its lines are rows outside it),
// the button its opening words, both as a reader says them, without the Markdown; the
// names stay "Tessal" and "Copy response".
TEST_F(TranscriptViews, EachReplysGroupAndCopyButtonCarryItsText) {
    QQuickItem* fixture = load(transcriptFixture("TranscriptFixture.qml"));
    ASSERT_NE(fixture, nullptr);
    fixture->window()->resize(1200, 2000);
    fixture->setSize(QSizeF(1200, 2000));
    const QString long_ =
        QStringLiteral("A long reply\nin lines ") + QString(400, QChar(u'x')) + QStringLiteral(" end");
    const std::vector<QString> replies{
        QStringLiteral("## Steps\n\n- Open **the** terminal"), QStringLiteral("Same words here <tool_call>"),
        QStringLiteral("Same words there"), long_, QStringLiteral("Emoji \U0001F600 and \u05e9\u05dc\u05d5\u05dd")};
    for (const QString& reply : replies) {
        addMessage(fixture, QStringLiteral("user"), QStringLiteral("Q"));
        addMessage(fixture, QStringLiteral("assistant"), reply);
    }
    addMessage(fixture, QStringLiteral("user"), QStringLiteral("Q"));
    addMessage(fixture, QStringLiteral("assistant"), QStringLiteral("Still coming"), true);
    fixture->setProperty("shown", true);
    settle(fixture);
    settle(fixture);
    QQuickItem* transcript = qvariant_cast<QQuickItem*>(fixture->property("transcript"));
    ASSERT_NE(transcript, nullptr);
    QMetaObject::invokeMethod(transcript, "positionViewAtBeginning");
    settle(fixture);

    std::vector<QString> groups;
    for (QQuickItem* head : allNamed(fixture, "messageView"))
        if (accessibleText(head, QAccessible::Name) == QStringLiteral("Tessal"))
            groups.push_back(accessibleText(head, QAccessible::Description));
    const std::vector<QString> shown{QStringLiteral("Steps\nOpen the terminal"), QStringLiteral("Same words here"),
                                     QStringLiteral("Same words there"), long_,
                                     QStringLiteral("Emoji \U0001F600 and \u05e9\u05dc\u05d5\u05dd"),
                                     // The live reply's text is not yet its group's.
                                     QString()};
    EXPECT_EQ(groups, shown);

    std::vector<QString> buttons;
    for (QQuickItem* button : allNamed(fixture, "copyResponseButton")) {
        EXPECT_EQ(accessibleText(button, QAccessible::Name), QStringLiteral("Copy response"));
        buttons.push_back(accessibleText(button, QAccessible::Description));
    }
    const std::vector<QString> described{
        QStringLiteral("Steps Open the terminal"), QStringLiteral("Same words here"),
        QStringLiteral("Same words there"),
        (QStringLiteral("A long reply in lines ") + QString(400, QChar(u'x'))).left(160) + QStringLiteral("…"),
        QStringLiteral("Emoji \U0001F600 and \u05e9\u05dc\u05d5\u05dd")};
    EXPECT_EQ(buttons, described);

    // Settled, the live reply's group and its new button carry its text.
    fixture->setProperty("latestResponseLive", false);
    call(fixture, "setLastLive", false);
    settle(fixture);
    const auto heads = allNamed(fixture, "messageView");
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(accessibleText(heads.back(), QAccessible::Description), QStringLiteral("Still coming"));
    const auto copies = allNamed(fixture, "copyResponseButton");
    ASSERT_EQ(copies.size(), replies.size() + 1);
    EXPECT_EQ(accessibleText(copies.back(), QAccessible::Description), QStringLiteral("Still coming"));
    // A settled reply's text that changes changes what its button says.
    call(fixture, "setLastContent", QStringLiteral("Edited afterwards"));
    settle(fixture);
    EXPECT_EQ(accessibleText(allNamed(fixture, "copyResponseButton").back(), QAccessible::Description),
              QStringLiteral("Edited afterwards"));
    EXPECT_EQ(accessibleText(allNamed(fixture, "messageView").back(), QAccessible::Description),
              QStringLiteral("Edited afterwards"));
}

// A message on its own says the same of itself.
TEST_F(TranscriptViews, AReplyOnItsOwnCarriesItsText) {
    QQuickItem* view = load(
        QStringLiteral("qrc:/Tessal/qml/Transcript/MessageView.qml"),
        {{"role", QStringLiteral("assistant")}, {"content", QStringLiteral("The answer\nis *42*")}, {"width", 640}});
    ASSERT_NE(view, nullptr);
    settle(view);
    EXPECT_EQ(accessibleText(view, QAccessible::Name), QStringLiteral("Tessal"));
    EXPECT_EQ(accessibleText(view, QAccessible::Description), QStringLiteral("The answer\nis 42"));
    QObject* copy = findNamed(view, QStringLiteral("copyResponseButton"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(accessibleText(copy, QAccessible::Description), QStringLiteral("The answer is 42"));
}

// A link's tool tip shows where it goes as the address field would: the look-alike slash
// of its host as the punycode it is, a mark drawn through a letter and an override escaped.
TEST_F(TranscriptViews, ALinksToolTipShowsItsAddressAsTheAddressFieldDoes) {
    const struct {
        QString target;
        QString shown;
    } links[] = {
        {QStringLiteral("https://bank.test\u2215login.evil.test/"),
         QStringLiteral("https://bank.xn--testlogin-og4e.evil.test/")},
        {QStringLiteral("https://bank.test/lo\u0338gin/\u202eabc"),
         QStringLiteral("https://bank.test/lo%CC%B8gin/%E2%80%AEabc")},
        {QStringLiteral("https://b\u0430nk.test/"), QStringLiteral("https://xn--bnk-6cd.test/")},
    };
    for (const auto& link : links) {
        QQuickItem* view = load(QStringLiteral("qrc:/Tessal/qml/Transcript/MessageView.qml"),
                                {{"role", QStringLiteral("assistant")},
                                 {"content", QStringLiteral("[first-link](%1)").arg(link.target)},
                                 {"width", 640}});
        ASSERT_NE(view, nullptr);
        settle(view);
        const auto lines = allNamed(view, "markdownLineText");
        ASSERT_EQ(lines.size(), 1u);
        QPointer<QQuickItem> line = lines.front();
        // The pointer over the link's label.
        const QPointF over = line->mapToScene(QPointF(20, line->height() / 2));
        QTest::mouseMove(view->window(), over.toPoint());
        ASSERT_TRUE(processEventsUntil([&] { return line && !line->property("hoveredLink").toString().isEmpty(); }))
            << link.target.toStdString();
        EXPECT_EQ(line->property("hoveredLink").toString(), link.target);
        QObject* tip = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            tip = findNamed(view, QStringLiteral("markdownLinkToolTip"));
            return tip != nullptr;
        }));
        EXPECT_EQ(tip->property("text").toString(), link.shown);
        QTest::mouseMove(view->window(), QPoint(1, 1));
    }
}

TEST_F(TranscriptViews, UserMessagesArePlainTextBubbles) {
    const QString text = QStringLiteral("<b>not bold</b> **nor this** `<tool_call>`");
    QQuickItem* view = load(QStringLiteral("qrc:/Tessal/qml/Transcript/MessageView.qml"),
                            {{"role", QStringLiteral("user")}, {"content", text}, {"width", 640}});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(accessibleText(view, QAccessible::Name), QStringLiteral("YOU"));
    EXPECT_EQ(findNamed(view, QStringLiteral("userBubbleText"))->property("text").toString(), text);
    EXPECT_EQ(findNamed(view, QStringLiteral("userBubbleText"))->property("textFormat").toInt(), 0);
}

}  // namespace
}  // namespace tessal::test

namespace tessal::test {
namespace {

// A reply that names images and a file link: nothing is fetched, even with the engine's
// own network access, and the file link is no link at all.
TEST(TranscriptHostileReply, FetchesNoImageAndOpensNoFileLink) {
    LoopbackListener listener;
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get(), false);
    const QString reply =
        QStringLiteral(
            "![x](http://127.0.0.1:%1/b)\n<img src=http://127.0.0.1:%1/c>\n[open](file:///etc/passwd)\n"
            "```<img src=http://127.0.0.1:%1/d>\ncode\n```")
            .arg(listener.port());
    QQuickItem* view = views.load(QStringLiteral("qrc:/Tessal/qml/Transcript/MessageView.qml"),
                                  {{"role", QStringLiteral("assistant")}, {"content", reply}, {"width", 640}});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ViewHarness::render(*view->window()));
    // Nothing marks a connection that must not come: a turn gives a stray one its chance.
    processEventsFor(300);
    EXPECT_EQ(listener.connections(), 0);

    std::vector<QUrl> opened;
    TessalLinkOpener::setDesktopOpenerForTesting([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    TessalLinkOpener opener;
    for (QQuickItem* line : allNamed(view, "markdownLineText")) {
        EXPECT_FALSE(line->property("text").toString().contains(QStringLiteral("<a ")));
        EXPECT_FALSE(line->property("text").toString().contains(QStringLiteral("<img")));
    }
    EXPECT_FALSE(opener.open(QStringLiteral("file:///etc/passwd"), shell.model->conversations()->actions()));
    EXPECT_TRUE(opener.open(QStringLiteral("https://e.org"), shell.model->conversations()->actions()));
    // A chat link goes to the chat actions, which refuse a chat the model does not have.
    EXPECT_TRUE(opener.open(QStringLiteral("tessal://chat/6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                            shell.model->conversations()->actions()));
    EXPECT_EQ(shell.model->workspaceErrorMessage(), "This chat link is invalid or the chat is unavailable.");
    TessalLinkOpener::setDesktopOpenerForTesting({});
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://e.org"))});
    EXPECT_EQ(allNamed(view, "codeLanguage").at(0)->property("text").toString(),
              QStringLiteral("<IMG SRC=HTTP://127.0.0.1:%1/D>").arg(listener.port()));
}

}  // namespace
}  // namespace tessal::test

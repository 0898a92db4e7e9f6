/*
 * Tests saving an attached image: the file name that is proposed, and the sentence shown when a
 * save fails. The name test is a plain table over a static function. The second test drives the
 * real QML from thumbnail to preview window to the save dialog's callback, makes the save fail,
 * and then switches languages while the preview stays open. Its steps depend on each other, as the
 * dialog's properties can be read only once the preview exists.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Workspace/TessalImageActions.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

TEST(ImageActions, TheProposedNameFollowsTheMediaType) {
    struct Case {
        const char* name;
        const char* mediaType;
        const char* proposed;
    };
    // A missing suffix is appended and one that differs from the media type is replaced. The type
    // is matched case-sensitively: "image/JPEG" and "image/jpg" are not taken for JPEG, so
    // photo.png keeps its name. Folders in the name are dropped, so a/b/c.webp gives c.webp.
    const std::vector<Case> cases = {
        {"Screenshot.heic", "image/png", "Screenshot.png"},
        {"Dropped image", "image/png", "Dropped image.png"},
        {"photo.png", "image/jpeg", "photo.jpeg"},
        {"photo.png", "image/JPEG", "photo.png"},
        {"photo.png", "image/jpg", "photo.png"},
        {"a/b/c.webp", "image/webp", "c.webp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TessalImageActions::proposedName(QString::fromUtf8(c.name), QString::fromUtf8(c.mediaType)),
                  QString::fromUtf8(c.proposed))
            << c.name;
}

// A failed save's sentence under the image is made when shown: a change of language while
// the preview shows it turns it into the new language's sentence.
TEST(ImageActions, APreviewsFailedSaveFollowsAChangeOfLanguage) {
    using namespace test;
    const Uuid imageID = Uuid::random();
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = "Shots";
    chat.updatedAt = Date::now();
    chat.messages = {ChatMessage::make("user", "look", {TessalImageAttachment(imageID, "shot.png", "image/png", "x")})};
    ShellModel shell({chat});
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    TemporaryDirectory folder;
    const QString id = QString::fromStdString(imageID.text());
    QQuickItem* strip =
        views.load(QStringLiteral("qrc:/Tessal/qml/Attachments/ScreenshotAttachmentsStrip.qml"),
                   {{"images", QVariantList{QVariantMap{{"id", id}, {"name", "shot.png"}, {"mimeType", "image/png"}}}},
                    {"width", 400}});
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(ViewHarness::render(*strip->window()));
    QMetaObject::invokeMethod(findNamed(strip, QStringLiteral("screenshotThumbnail")), "clicked");
    // Looks the window up afresh on each call, so no pointer is kept to a preview that may have
    // closed. The cast in the last return gives both returns the same type, which the lambda's
    // deduced return type requires.
    const auto preview = [] {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QLatin1String("screenshotPreview") && window->isVisible()) return window;
        return static_cast<QWindow*>(nullptr);
    };
    ASSERT_TRUE(processEventsUntil([&] { return preview() != nullptr; }));
    // What the save dialog is made with, its answer included; the dialog itself is left
    // unmade, as the answer is all this needs.
    QJSValue properties =
        findNamed(preview(), QStringLiteral("screenshotSaveDialog"))->property("properties").value<QJSValue>();
    ASSERT_TRUE(properties.isCallable());
    // The property holds a function; calling it yields the object the dialog would be created
    // with, and its save member is the handler for the chosen file.
    QJSValue save = properties.call().property(QStringLiteral("save"));
    ASSERT_TRUE(save.isCallable());
    // The folder "missing" is never created inside the temporary directory, so the save fails for
    // that reason whatever the image's bytes are.
    save.call(
        {QJSValue(QUrl::fromLocalFile(QString::fromStdString((folder / "missing" / "shot.png").string())).toString())});
    const auto shown = [&] {
        QObject* error = preview() ? findNamed(preview(), QStringLiteral("screenshotPreviewError")) : nullptr;
        return error ? error->property("text").toString() : QString();
    };
    const QString english = QStringLiteral("The folder to save in does not exist. Choose another folder.");
    EXPECT_EQ(shown(), english);
    // Ends on 1, the language in which the English sentence is expected, so the way back is tested
    // as well.
    for (const int language : {2, 3, 1}) {
        SCOPED_TRACE(language);
        localization.get().setLanguage(language);
        // Read after setLanguage, as the lookup answers in the current language.
        const QString expected = QString::fromStdString(TessalAppText::string("taskSaveFolderMissing", ""));
        // Without this, an untranslated sentence equal to the English one would let the next check
        // pass although nothing on screen had changed.
        if (language != 1) EXPECT_NE(expected, english);
        EXPECT_TRUE(processEventsUntil([&] { return shown() == expected; })) << shown().toStdString();
    }
    if (QWindow* window = preview()) window->close();
}

}  // namespace
}  // namespace tessal

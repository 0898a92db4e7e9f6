#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickWindow>
#include <atomic>
#include <memory>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Attachments/TessalScreenshotPickerState.h"

// The screenshot picker when the X11 display could not be opened: nothing grants a
// permission there, so its one button tries the display again.

namespace tessal::test {
namespace {

// A desktop whose display opens only once the test lets it.
class ClosedDisplay : public TessalScreenshotCapturing {
public:
    std::vector<TessalScreenshotSource> sources(std::stop_token) override {
        ++lists;
        if (!opens) throw TessalScreenshotCaptureError(TessalScreenshotCaptureError::Kind::permissionRequired);
        return {};
    }
    std::string capture(const TessalScreenshotSource&, std::stop_token) override { return {}; }
    bool requestPermission() override { return true; }
    bool openPermissionSettings() override { return false; }

    std::atomic<int> lists = 0;
    std::atomic<bool> opens = false;
};

TEST(ScreenshotPickerView, ADisplayThatDidNotOpenIsTriedAgainFromItsOneButton) {
    ScopedLocalization localization;
    ShellModel shell;
    ViewHarness views(*shell.model, localization.get());
    auto display = std::make_shared<ClosedDisplay>();
    TessalScreenshotPickerState state(display, shell.model->executor());
    QQmlComponent component(&views.engine(), QUrl(QStringLiteral("qrc:/Tessal/qml/Attachments/ScreenshotPicker.qml")));
    std::unique_ptr<QObject> picker(
        component.createWithInitialProperties({{"pickerState", QVariant::fromValue<QObject*>(&state)}}));
    ASSERT_TRUE(picker) << component.errorString().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return state.needsPermission(); }));
    auto* tryAgain = qobject_cast<QQuickItem*>(findNamed(picker.get(), QStringLiteral("screenshotTryAgain")));
    ASSERT_NE(tryAgain, nullptr);
    EXPECT_TRUE(tryAgain->isVisible());
    EXPECT_EQ(tryAgain->property("text").toString(), QStringLiteral("Try again"));
    display->opens = true;
    QMetaObject::invokeMethod(tryAgain, "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return !state.needsPermission() && display->lists == 2; }));
    EXPECT_FALSE(tryAgain->isVisible());
}

}  // namespace
}  // namespace tessal::test

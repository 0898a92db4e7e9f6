#include <gtest/gtest.h>

#include <QWindow>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

struct BackendCase {
    const char* what;
    std::map<std::string, QString> environment;
    bool renderNode;
    QString renderer;
    bool software;
    // Whether the renderer's name may be asked for at all.
    bool asksRenderer;
};

// The user's variable wins over everything; a missing render node or context, or one of
// Mesa's software rasterizers, means the software renderer; a GPU keeps Qt's default.
TEST(RenderingBackend, ChoosesSoftwareOnlyWhereOpenGLWouldBeSoftware) {
    const std::vector<BackendCase> cases{
        {"GPU", {}, true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false, true},
        {"llvmpipe", {}, true, "llvmpipe (LLVM 15.0.6, 256 bits)", true, true},
        {"softpipe", {}, true, "softpipe", true, true},
        {"swrast", {}, true, "Software Rasterizer", true, true},
        {"no render node", {}, false, "", true, false},
        {"no context", {}, true, "", true, true},
        {"LIBGL_ALWAYS_SOFTWARE", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true, "NVIDIA GeForce", true, false},
        {"user asks OpenGL", {{"QSG_RHI_BACKEND", "opengl"}}, false, "llvmpipe", false, false},
        {"user asks software", {{"QT_QUICK_BACKEND", "software"}}, true, "NVIDIA GeForce", true, false},
        {"user asks the RHI", {{"QT_QUICK_BACKEND", "rhi"}}, false, "", false, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        bool asked = false;
        TessalRenderingBackend::System system;
        system.environment = [&](const char* name) {
            const auto found = item.environment.find(name);
            return found == item.environment.end() ? QString() : found->second;
        };
        system.hasRenderNode = [&] { return item.renderNode; };
        system.openGLRenderer = [&] {
            asked = true;
            return item.renderer;
        };
        const auto choice = TessalRenderingBackend::choose(system);
        EXPECT_EQ(choice.software, item.software) << choice.reason.toStdString();
        EXPECT_FALSE(choice.reason.isEmpty());
        if (!item.asksRenderer) EXPECT_FALSE(asked);
    }
}

// A requested frame is drawn on the event loop's next turn, not after the platform's 5 ms
// wait, unless the user set that wait.
TEST(RenderingBackend, DrawsARequestedFrameWithoutThePlatformsWait) {
    const std::vector<std::pair<QString, std::optional<QByteArray>>> cases{
        {QString(), QByteArray("0")},
        {QStringLiteral("16"), std::nullopt},
        {QStringLiteral("5"), std::nullopt},
    };
    for (const auto& item : cases) {
        const QString set = item.first;
        SCOPED_TRACE(set.toStdString());
        TessalRenderingBackend::System system;
        system.environment = [&set](const char* name) {
            return std::string_view(name) == "QT_QPA_UPDATE_IDLE_TIME" ? set : QString();
        };
        system.hasRenderNode = [] { return false; };
        system.openGLRenderer = [] { return QString(); };
        EXPECT_EQ(TessalRenderingBackend::updateIdleTime(system), item.second);
    }
}

// The software renderer's animations are ticked by the frame clock unless the user set
// how Qt ticks them; the hardware renderer keeps Qt's own timing.
TEST(RenderingBackend, PacesSoftwareFramesUnlessTheUserSetQtsTiming) {
    const std::vector<std::tuple<const char*, bool, std::map<std::string, QString>, bool>> cases{
        {"software", true, {}, true},
        {"hardware", false, {}, false},
        {"basic loop", true, {{"QSG_RENDER_LOOP", "basic"}}, true},
        {"threaded loop", true, {{"QSG_RENDER_LOOP", "threaded"}}, false},
        {"fixed step", true, {{"QSG_FIXED_ANIMATION_STEP", "1"}}, false},
    };
    for (const auto& [what, software, environment, paced] : cases) {
        SCOPED_TRACE(what);
        TessalRenderingBackend::System system;
        system.environment = [&environment = environment](const char* name) {
            const auto found = environment.find(name);
            return found == environment.end() ? QString() : found->second;
        };
        system.hasRenderNode = [] { return false; };
        system.openGLRenderer = [] { return QString(); };
        EXPECT_EQ(TessalRenderingBackend::pacesFrames({software, QString()}, system), paced);
    }
}

// A wait the user set is theirs: releasing the one this process sets leaves it alone.
TEST(RenderingBackend, ReleasingTheWaitKeepsTheUsersOwn) {
    // A window needs the application, which this test may be the first to want.
    ensureGuiApplication();
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "7");
    QWindow window;
    TessalRenderingBackend::releaseUpdateIdleTime(window);
    EXPECT_EQ(qgetenv("QT_QPA_UPDATE_IDLE_TIME"), QByteArray("7"));
    qunsetenv("QT_QPA_UPDATE_IDLE_TIME");
}

}  // namespace
}  // namespace tessal::test

#include "Tessal/Shell/TessalRenderingBackend.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QWindow>

#include "Platform/Log.h"
#include "Tessal/Shell/TessalFrameClock.h"

namespace tessal {

bool TessalRenderingBackend::isSoftwareRasterizer(const QString& renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

TessalRenderingBackend::Choice TessalRenderingBackend::choose(const System& system) {
    if (auto early = chooseWithoutOpenGL(system)) return *early;
    const QString renderer = system.openGLRenderer();
    if (renderer.isEmpty()) return {true, QStringLiteral("no OpenGL context")};
    return {isSoftwareRasterizer(renderer), QStringLiteral("OpenGL renderer ") + renderer};
}

std::optional<TessalRenderingBackend::Choice> TessalRenderingBackend::chooseWithoutOpenGL(const System& system) {
    for (const char* name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"}) {
        const QString value = system.environment(name);
        if (!value.isEmpty()) {
            return Choice{value.compare(QLatin1String("software"), Qt::CaseInsensitive) == 0 ||
                              value.compare(QLatin1String("sw"), Qt::CaseInsensitive) == 0,
                          QStringLiteral("%1=%2").arg(QLatin1String(name), value)};
        }
    }
    if (system.environment("LIBGL_ALWAYS_SOFTWARE") == QLatin1String("1"))
        return Choice{true, QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")};
    if (!system.hasRenderNode()) return Choice{true, QStringLiteral("no GPU render node")};
    return std::nullopt;
}

TessalRenderingBackend::System TessalRenderingBackend::machine() {
    System system;
    system.environment = [](const char* name) { return qEnvironmentVariable(name); };
    system.hasRenderNode = [] {
        return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
    };
    system.openGLRenderer = [] {
        // A context on a surface never shown; the driver it loads is the one the windows
        // would use.
        QOpenGLContext context;
        if (!context.create()) return QString();
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!context.makeCurrent(&surface)) return QString();
        const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        QString renderer = name ? QString::fromUtf8(name) : QString();
        context.doneCurrent();
        return renderer;
    };
    return system;
}

namespace {

// Whether the software renderer is ours to set: a backend the user named is Qt's to apply.
bool appliesSoftware(const TessalRenderingBackend::Choice& choice) {
    return choice.software && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") &&
           qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
}

}  // namespace

std::optional<TessalRenderingBackend::Choice> TessalRenderingBackend::applyBeforeApplication() {
    const auto early = chooseWithoutOpenGL(machine());
    if (early && appliesSoftware(*early)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    return early;
}

bool TessalRenderingBackend::pacesFrames(const Choice& choice, const System& system) {
    if (!choice.software) return false;
    const QString loop = system.environment("QSG_RENDER_LOOP");
    return (loop.isEmpty() || loop == QLatin1String("basic")) &&
           system.environment("QSG_FIXED_ANIMATION_STEP").isEmpty();
}

std::optional<QByteArray> TessalRenderingBackend::updateIdleTime(const System& system) {
    if (!system.environment("QT_QPA_UPDATE_IDLE_TIME").isEmpty()) return std::nullopt;
    return QByteArray("0");
}

namespace {

// Whether this process set the wait, so that it may take it out again.
bool setsUpdateIdleTime = false;

}  // namespace

void TessalRenderingBackend::releaseUpdateIdleTime(QWindow& window) {
    if (!setsUpdateIdleTime) return;
    // Qt reads the wait once, at the first frame request of any window; this is one.
    window.requestUpdate();
    qunsetenv("QT_QPA_UPDATE_IDLE_TIME");
    setsUpdateIdleTime = false;
}

TessalRenderingBackend::Choice TessalRenderingBackend::applyAtStart() {
    const System system = machine();
    const Choice choice = choose(system);
    if (appliesSoftware(choice)) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Read by Qt once, at the first window's first frame request, which comes later.
    if (const auto wait = updateIdleTime(system)) {
        qputenv("QT_QPA_UPDATE_IDLE_TIME", *wait);
        setsUpdateIdleTime = true;
    }
    if (pacesFrames(choice, system)) TessalFrameClock::installForSoftwareRenderer();
    log::info("Rendering",
              (choice.software ? "Software renderer: " : "Hardware renderer: ") + choice.reason.toStdString());
    return choice;
}

}  // namespace tessal

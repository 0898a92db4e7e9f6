#include "Tessal/Shell/TessalFirstFrameProbe.h"

#include <QFile>
#include <QQuickWindow>
#include <atomic>
#include <ctime>
#include <memory>
#include <string>

namespace tessal::first_frame_probe {

void watchFromEnvironment(QQuickWindow* window) {
    const QByteArray path = qgetenv("TESSAL_FIRST_FRAME_PROBE");
    if (path.isEmpty() || !window) return;
    auto written = std::make_shared<std::atomic<bool>>(false);
    // Direct: the frame may be swapped on the render thread, and the stamp is taken there.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, path, written] {
            if (written->exchange(true)) return;
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const std::string line =
                std::to_string(static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec) +
                (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? " software\n"
                                                                                              : " opengl\n");
            // The file may be a pipe the harness reads.
            QFile file(QString::fromLocal8Bit(path));
            if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                file.write(line.data(), static_cast<qint64>(line.size()));
        },
        Qt::DirectConnection);
}

}  // namespace tessal::first_frame_probe

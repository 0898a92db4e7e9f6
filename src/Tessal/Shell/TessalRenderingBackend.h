#pragma once

// Which scene-graph backend the windows draw with, decided once at start before the first
// window: Qt Quick's own software renderer when OpenGL would only be a software
// rasterizer (llvmpipe, softpipe, swrast: virtual machines, remote desktops), where it
// draws the same picture with far less memory and a faster start; Qt's default
// otherwise. A backend the user named (QT_QUICK_BACKEND, QSG_RHI_BACKEND) always wins.
// With it goes how soon a requested frame is drawn.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWindow;

namespace tessal {

class TessalRenderingBackend {
public:
    struct Choice {
        bool software = false;
        // Why, for the log: the user's variable, the renderer's name, or what was missing.
        QString reason;
    };

    // What the system offers, asked only as far as the choice needs it.
    struct System {
        // The environment variable's value, empty when unset.
        std::function<QString(const char* name)> environment;
        // Whether a GPU's render node (/dev/dri/renderD*) exists; without one Mesa can
        // only rasterize in software.
        std::function<bool()> hasRenderNode;
        // The OpenGL renderer's name, or an empty text when no context could be made.
        std::function<QString()> openGLRenderer;
    };

    static Choice choose(const System& system);
    // The choice when it needs no OpenGL context (a variable, or no render node), else
    // none: what can be known before the application object exists.
    static std::optional<Choice> chooseWithoutOpenGL(const System& system);
    // The machine's own answers; the renderer's name needs the application object.
    static System machine();

    // The choice as far as it can be made before the application object exists, applied at
    // once (software windows then load no OpenGL integration); none when it needs OpenGL.
    static std::optional<Choice> applyBeforeApplication();
    // Chooses for this process and applies it to every window still to come; logs why.
    // Also applies `updateIdleTime` and installs the frame clock where `pacesFrames`.
    static Choice applyAtStart();

    // The wait of the platform between a window's frame request and its drawing
    // (QT_QPA_UPDATE_IDLE_TIME, 5 ms when unset) to set: none, so that a change such as a
    // reply's first piece is drawn on the event loop's next turn instead of 5 ms later.
    // Frames stay paced by what changes: animations tick on their own timer (no view uses a
    // style control that asks for a frame from every frame it draws) and a reply's pieces
    // arrive in batches. Nothing when the user set the variable.
    static std::optional<QByteArray> updateIdleTime(const System& system);
    // Once `window` is shown: takes the wait set by `applyAtStart` out of the environment
    // again, after Qt has read it, so that programs started from here keep their own.
    static void releaseUpdateIdleTime(QWindow& window);

    // Whether the animations are to be ticked by `TessalFrameClock`: with the software
    // renderer drawing on the main thread, unless the user set how Qt ticks them
    // (QSG_RENDER_LOOP other than basic, QSG_FIXED_ANIMATION_STEP). The hardware renderer
    // keeps Qt's own timing.
    static bool pacesFrames(const Choice& choice, const System& system);

    // Whether a renderer's name is one of Mesa's software rasterizers.
    static bool isSoftwareRasterizer(const QString& renderer);
};

}  // namespace tessal

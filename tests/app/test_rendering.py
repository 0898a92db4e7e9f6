"""The window draws on the rendering backend the application chose, or the one the user
named: ctest runs this file once as chosen (on this private display OpenGL would be a
software rasterizer, so Qt Quick's own software renderer) and once with
QSG_RHI_BACKEND=opengl. Each run shows the rail, a chat with a reply holding Markdown and
code, and the settings window, and looks at what the process has loaded."""

import glob
import os
import pathlib
import re

import tessal_atspi as ui

MODEL = "tiny:1b"
# Mesa's drivers: a process that draws with OpenGL maps one of them, one that draws in
# software maps none.
OPENGL_DRIVERS = ("swrast_dri", "libgallium", "kms_swrast_dri", "libGLX_mesa")
REPLY = "# Heading\n\nSome **bold** text and a list:\n\n- one\n- two\n\n```python\nprint('hello')\n```\n"


def expects_opengl():
    return os.environ.get("QSG_RHI_BACKEND", "") == "opengl" and not os.environ.get("QT_QUICK_BACKEND")


def opengl_loaded(pid):
    maps = pathlib.Path(f"/proc/{pid}/maps").read_text()
    return any(driver in maps for driver in OPENGL_DRIVERS)


def test_every_main_view_draws_on_the_backend():
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Workspace")
    ui.screenshot("main window", main)

    ui.find(main, None, "Chat").press()
    ui.engine_reply(REPLY)
    ui.send_task(main, "Show me some Markdown")
    ui.wait_for(lambda: ui.status_text(main) == "Reply ready · On this computer",
                what="the reply's final status line")
    ui.find(main, None, re.compile("Heading"))
    ui.screenshot("chat with a reply", main)

    ui.key("ctrl+comma")
    settings = app.window("Settings")
    ui.screenshot("settings window", settings)
    ui.key("alt+F4")
    ui.wait_for(lambda: all(w.name != "Settings" for w in app.windows()), what="the settings window closed")

    # Where a GPU's render node exists, the choice asks OpenGL for its renderer's name first.
    loaded = opengl_loaded(app.pid)
    if expects_opengl():
        assert loaded, "no OpenGL driver mapped with QSG_RHI_BACKEND=opengl"
    elif not glob.glob("/dev/dri/renderD*"):
        assert not loaded, "an OpenGL driver mapped where only a software rasterizer exists"
    returncode, _ = app.terminate()
    assert returncode == 0

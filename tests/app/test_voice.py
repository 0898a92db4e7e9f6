"""Voice in the real window, over a PulseAudio server of the test's own: a pipe source is
the microphone (the test writes speech made by espeak-ng into it, in real time, with
explicit silence) and a null sink is the speaker, whose monitor records the spoken answer.
Dictation, then a live turn; then the Office section of the Plugins settings page.
test_voice_turkish.py has the Turkish voice and interface."""

import array
import json
import os
import re
import shutil
import subprocess
import threading
import time

import tessal_atspi as ui


class Sound:
    """The test's PulseAudio server, its microphone pipe and its speaker's recording."""

    def __init__(self):
        run = ui.session
        self.environment = run.app_environment(None)
        self.runtime = run.runtime
        subprocess.run(["pulseaudio", "-D", "--exit-idle-time=-1", "-n", "--load=module-native-protocol-unix",
                        "--load=module-null-sink sink_name=out", "--use-pid-file=yes"],
                       env=self.environment, check=True, timeout=30)
        self.fifo = self.runtime / "mic.fifo"
        self.pactl("load-module", "module-pipe-source", "source_name=virtmic", f"file={self.fifo}",
                   "format=s16le", "rate=16000", "channels=1")
        self.pactl("set-default-source", "virtmic")
        self.pactl("set-default-sink", "out")
        self.pid = int((self.runtime / "pulse" / "pid").read_text().strip())
        self.microphone = open(self.fifo, "wb", buffering=0)

    def pactl(self, *arguments):
        subprocess.run(["pactl", *arguments], env=self.environment, check=True, timeout=30,
                       stdout=subprocess.DEVNULL)

    def speech(self, text):
        spoken = subprocess.run(["espeak-ng", "-v", "en-us", "--stdout", text], check=True, capture_output=True,
                                timeout=30).stdout
        return subprocess.run(["sox", "-t", "wav", "-", "-b", "16", "-r", "16000", "-c", "1", "-t", "raw", "-"],
                              input=spoken, check=True, capture_output=True, timeout=30).stdout

    def feed(self, audio, seconds_of_silence):
        """Writes `audio` then silence into the microphone, in real time."""
        data = audio + bytes(int(32000 * seconds_of_silence))
        step = 3200  # 0.1 s
        started = time.monotonic()
        for offset in range(0, len(data), step):
            self.microphone.write(data[offset:offset + step])
            wait = started + (offset + step) / 32000 - time.monotonic()
            if wait > 0:
                time.sleep(wait)

    def record(self):
        """Starts recording the speaker; returns a function that stops and gives the peak."""
        path = self.runtime / f"speaker-{time.monotonic_ns()}.raw"
        process = subprocess.Popen(["parecord", "--device=out.monitor", "--format=s16le", "--rate=16000",
                                    "--channels=1", "--raw", str(path)], env=self.environment)

        def stop():
            process.terminate()
            process.wait(10)
            samples = array.array("h", path.read_bytes()[: (path.stat().st_size // 2) * 2])
            return max((abs(sample) for sample in samples), default=0)
        return stop

    def close(self):
        self.microphone.close()
        with contextlib_suppress():
            os.kill(self.pid, 15)


class contextlib_suppress:
    def __enter__(self):
        return self

    def __exit__(self, *_):
        return True


def feed_in_background(sound, audio, silence):
    thread = threading.Thread(target=sound.feed, args=(audio, silence), daemon=True)
    thread.start()
    return thread


def test_dictation_and_a_live_voice_turn():
    if not shutil.which("pulseaudio") or not shutil.which("espeak-ng"):
        raise SystemExit(77)
    ui.set_default("TessalLanguage", "en")
    ui.set_default("selectedLocalModel", "tiny:1b")
    sound = Sound()
    try:
        app = ui.start_app()
        window = app.window("Tessal")
        ui.find(window, None, "Workspace")
        ui.find(window, None, "Chat").press()

        # 1. Dictation appends to what was typed.
        field = ui.find(window, None, ui.COMPOSER_FIELD)
        field.focus()
        ui.type_text("Note:")
        ui.find(window, "push button", "Dictate a message").press()
        ui.find(window, None, "Listening…", timeout=30)
        feed_in_background(sound, sound.speech("hello world"), 2.0).join()
        ui.wait_for(lambda: len(ui.text(field)) > len("Note: "), timeout=30, what="dictated words in the draft")
        ui.find(window, "push button", "Finish dictation").press()
        draft = ui.text(field)
        assert draft.startswith("Note: ") and len(draft) > len("Note: "), draft
        ui.screenshot("dictation", window)

        # 2. A live turn goes out after the silence, its answer is read aloud, and then
        # the conversation listens again.
        field.focus()
        ui.key("ctrl+a")
        ui.key("BackSpace")
        ui.engine_reply("Here is a short spoken answer.")
        ui.find(window, "push button", "Start live conversation").press()
        ui.find(window, None, "Listening…", timeout=30)
        stop = sound.record()
        feed_in_background(sound, sound.speech("what time is it"), 2.0)
        ui.find(window, None, "Tessal is speaking…", timeout=60)
        ui.find(window, None, "Listening…", timeout=60)
        assert stop() > 500, "the answer was not played"
        assert ui.engine_requests("/api/chat"), "the spoken turn was not sent"
        ui.screenshot("live-voice", window)
        ui.find(window, "push button", "End voice conversation").press()

        # 3. Leaving for the Plugins page ends a listening conversation.
        ui.find(window, "push button", "Start live conversation").press()
        ui.find(window, None, "Listening…", timeout=30)
        ui.find(window, "push button", "Plugins").press()
        ui.find(window, None, "Back to workspace", timeout=30)
        ui.wait_gone(window, None, "Listening…", showing=True)
        ui.find(window, None, "Back to workspace").press()
        ui.find(window, "push button", "Start live conversation")
        assert not window.find_all("push button", "End voice conversation", showing=True), "voice went on"

        returncode, _ = app.terminate()
        assert returncode == 0
    finally:
        sound.close()


def test_office_setup_check_names_the_chosen_python():
    # A python3 stub that reports the Office helper missing.
    stub = ui.profile_path("stub") / "python3"
    stub.parent.mkdir(parents=True, exist_ok=True)
    stub.write_text("#!/bin/sh\necho 'TESSAL_OFFICE_RESULT {\"ok\": false, \"code\": \"missing_runtime\"}'\nexit 1\n")
    stub.chmod(0o755)
    ui.set_default("TessalLanguage", "en")
    ui.set_default("officePythonExecutable", str(stub))
    app = ui.start_app()
    settings = ui.open_settings(app, "Plugins")
    ui.find(settings, None, "Office Python executable", description=str(stub))
    ui.find(settings, "push button", "Check setup").press()
    ui.find(settings, None, "Office runtime setup required", timeout=60)
    ui.find(settings, "push button", "Setup details").press()
    # What this system needs, from its own packages.
    ui.find(settings, None, "The selected Python cannot use python3-openpyxl and python3-docx, or LibreOffice is not "
                            "installed. Install them from your system's packages. You can render PDF pages while "
                            "completing this setup.")
    ui.find(settings, None, re.compile(r"^Install LibreOffice, python3-openpyxl and python3-docx from your system"))
    ui.find(settings, None, "Saved connections")
    ui.screenshot("office-setup", settings)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_the_voice_list_names_each_voice_once_and_takes_typed_letters():
    # Every espeak-ng voice once in words, the English ones first; typing picks a voice.
    if not shutil.which("espeak-ng"):
        raise SystemExit(77)
    ui.set_default("TessalLanguage", "en")
    app = ui.start_app()
    settings = ui.open_settings(app, "Voice")
    picker = ui.find(settings, "combo box", "AI voice", showing=True)
    picker.press()
    ui.find(settings, None, "English (United Kingdom) · Received Pronunciation", showing=True)
    # The list's rows, not the combo box's own text of its choice.
    shown = [item.name for item in ui.find_all(settings, "list item", re.compile(r"^(System default|English|Afrikaans)"),
                                               showing=True)]
    # The English voices right after "System default", then the rest from "Afrikaans" on.
    english = shown[1:shown.index("Afrikaans")] if "Afrikaans" in shown else shown[1:]
    assert shown[0] == "System default" and len(english) >= 3, shown
    assert all(name.startswith("English") for name in english), shown
    ui.screenshot("voice-list", settings)
    ui.key("Escape")
    picker.focus()
    ui.type_text("turk")
    defaults = ui.profile_path("config") / "TessalAI" / "defaults.json"

    def chosen():
        return json.loads(defaults.read_text()).get("selectedSpeechVoiceID") if defaults.exists() else None
    ui.wait_for(lambda: chosen() == "trk/tr", what=lambda: f"the Turkish voice chosen by typing, not {chosen()!r}")
    # In the open list, typing moves the highlight alone: Return chooses it, Escape keeps the
    # voice chosen before. The pointer rests away from the list, whose rows it would highlight
    # as they scroll under it.
    ui.hover(ui.find(settings, "push button", "Preview voice"))
    picker.press()
    ui.wait_for(lambda: settings.find_all("list item", showing=True), what="the open list")
    ui.type_text("swe")

    def highlighted():
        return [e.name for e in settings.find_all("list item", showing=True) if {"focused", "selected"} <= e.states]
    ui.wait_for(lambda: [name for name in highlighted() if name.startswith("Swedish")],
                what=lambda: f"Swedish highlighted, not {highlighted()}")
    assert chosen() == "trk/tr", chosen()
    ui.screenshot("voice-swedish-highlighted", settings)
    ui.key("Return")
    ui.wait_for(lambda: (chosen() or "").endswith("/sv"), what="the Swedish voice chosen by Return")
    swedish = chosen()
    picker.press()
    ui.wait_for(lambda: settings.find_all("list item", showing=True), what="the open list")
    ui.type_text("ar")
    ui.wait_for(lambda: [name for name in highlighted() if name.lower().startswith("ar")], what="an Ar… voice highlighted")
    ui.key("Escape")
    ui.wait_for(lambda: not settings.find_all("list item", showing=True), what="the list closed")
    assert chosen() == swedish, chosen()
    returncode, _ = app.terminate()
    assert returncode == 0


def test_the_ukrainian_voice_list_names_each_language_with_a_capital():
    # A Ukrainian sentence writes a language in lower case ("англійська"); the list of
    # voices, like any menu, starts each name with a capital.
    if not shutil.which("espeak-ng"):
        raise SystemExit(77)
    ui.set_default("TessalLanguage", "uk")
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Робочий простір")
    ui.key("ctrl+comma")
    settings = app.window("Налаштування")
    ui.find(settings, "push button", "Голос").press()
    ui.find(settings, "combo box", "Голос ШІ", showing=True).press()
    ui.find(settings, "list item", "Англійська (Велика Британія) · Received Pronunciation", showing=True)
    shown = [item.name for item in ui.find_all(settings, "list item", showing=True)]
    lower = [name for name in shown if re.match("[а-яіїєґ]", name)]
    assert not lower, lower
    ui.screenshot("ukrainian-voice-list", settings)
    ui.key("Escape")
    returncode, _ = app.terminate()
    assert returncode == 0


# Per language: the window's words, and two of espeak-ng's voices that ICU cannot name,
# as typed and as the list names them.
RESTING = {
    "en": ("Workspace", "Settings", "Voice", "AI voice", "System default",
           [("west", "Western Armenian", "/hyw"), ("quen", "Quenya", "/qya")]),
    "tr": ("Çalışma alanı", "Ayarlar", "Ses", "Yapay zekâ sesi", "Sistem varsayılanı",
           [("batı", "Batı Ermenicesi", "/hyw"), ("klas", "Klasik Nahuatl", "/nci")]),
    "uk": ("Робочий простір", "Налаштування", "Голос", "Голос ШІ", "Системний за замовчуванням",
           [("захід", "Західновірменська", "/hyw"), ("синд", "Синдарин", "/sjn")]),
}


def test_a_resting_pointer_leaves_the_voice_list_to_the_keys_and_each_voice_is_named():
    # A keyboard user's pointer rests where the list opens: the list opens on the current
    # voice, type-ahead ends on the voice typed and Return stores it. The voices whose
    # codes ICU cannot name are named in words, in each interface language.
    if not shutil.which("espeak-ng"):
        raise SystemExit(77)
    defaults = ui.profile_path("config") / "TessalAI" / "defaults.json"

    def chosen():
        return json.loads(defaults.read_text()).get("selectedSpeechVoiceID") if defaults.exists() else None
    for language, (workspace, title, section, box, default, voices) in RESTING.items():
        ui.set_default("TessalLanguage", language)
        # Each language's walk starts from the system's voice.
        if defaults.exists():
            values = json.loads(defaults.read_text())
            values.pop("selectedSpeechVoiceID", None)
            defaults.write_text(json.dumps(values))
        app = ui.start_app()
        ui.find(app.window("Tessal"), None, workspace)
        ui.key("ctrl+comma")
        settings = app.window(title)
        ui.find(settings, "push button", section).press()
        picker = ui.find(settings, "combo box", box, showing=True)
        current = default
        for typed, name, code in voices:
            area = picker.geometry
            ui.Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height + 150, "abs")
            picker.focus()
            ui.wait_for(lambda: "focused" in picker.states, what="the voice list focused")
            ui.key("space")
            ui.wait_for(lambda: settings.find_all("list item", showing=True), what="the open list")

            def highlighted():
                return [e.name for e in settings.find_all("list item", showing=True)
                        if {"focused", "selected"} <= e.states]
            ui.wait_for(lambda: highlighted() == [current],
                        what=lambda: f"the current voice {current!r} highlighted, not {highlighted()}")
            # Letter by letter, each once the list has taken the one before (a letter outside
            # the keyboard's own is mapped to a key of its own as it is typed). The list forgets
            # the letters a second after the last one it took; on a loaded machine the next one
            # can come later than that and finds nothing, and the word is typed again once the
            # list has long forgotten it.
            for attempt in range(3):
                taken = True
                for end in range(1, len(typed) + 1):
                    ui.type_text(typed[end - 1])
                    try:
                        ui.wait_for(lambda: [row for row in highlighted() if row.lower().startswith(typed[:end])],
                                    timeout=3, what=f"a row starting {typed[:end]!r} highlighted")
                    except ui.NotFound:
                        taken = False
                        break
                if taken:
                    break
            ui.wait_for(lambda: highlighted() == [name], what=lambda: f"{name} highlighted, not {highlighted()}")
            ui.screenshot(f"voice list {language} {typed}", settings)
            ui.key("Return")
            ui.wait_for(lambda: (chosen() or "").endswith(code), what=lambda: f"{name} chosen by Return, not {chosen()!r}")
            ui.wait_for(lambda: not settings.find_all("list item", showing=True), what="the list closed")
            current = name
        returncode, _ = app.terminate()
        assert returncode == 0

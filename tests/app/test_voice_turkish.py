"""Voice in Turkish, over the PulseAudio server of test_voice.py: the Turkish voice
previews aloud and stops on request, and with the interface switched to Turkish the
microphone says, in Turkish, that recognition is available in English only."""

import array
import shutil
import subprocess

import tessal_atspi as ui
from test_small_window import texts
from test_voice import Sound


def test_a_turkish_voice_previews_and_turkish_has_no_recognition():
    # 3. The Turkish voice (espeak-ng's "trk/tr", as the picker stores it) previews aloud
    # and stops on request; with the interface in Turkish the microphone says why it
    # cannot listen, in Turkish.
    if not shutil.which("pulseaudio") or not shutil.which("espeak-ng"):
        raise SystemExit(77)
    ui.set_default("TessalLanguage", "en")
    ui.set_default("selectedLocalModel", "tiny:1b")
    ui.set_default("selectedSpeechVoiceID", "trk/tr")
    sound = Sound()
    try:
        app = ui.start_app()
        settings = ui.open_settings(app, "Voice")
        ui.find(settings, "combo box", "AI voice", showing=True)
        # The speaker is recorded while the preview plays; it is stopped once it is heard.
        recording = ui.session.runtime / "preview.raw"
        recorder = subprocess.Popen(["parecord", "--device=out.monitor", "--format=s16le", "--rate=16000",
                                     "--channels=1", "--raw", str(recording)], env=sound.environment)
        try:
            ui.find(settings, "push button", "Preview voice").press()
            ui.wait_for(lambda: peak(recording) > 500, what="the preview heard", timeout=30)
            ui.find(settings, "push button", "Stop preview").press()
            ui.find(settings, "push button", "Preview voice", timeout=30)
        finally:
            recorder.terminate()
            recorder.wait(10)

        ui.find(settings, "push button", "General").press()
        choose_option(settings, "Language", "Türkçe")
        window = app.window("Tessal")
        ui.find(window, "push button", "Mesaj dikte edin", timeout=30).press()
        ui.find(window, None, "Cihaz üzerinde konuşma tanıma geçerli diliniz için kullanılamıyor. Sesli giriş, "
                              "Tessal’ın dili İngilizce olduğunda çalışır.", timeout=30)
        ui.screenshot("voice-settings")

        # The voice list's type-ahead folds letters by Turkish rules, whatever the process's
        # locale: "isv" finds and chooses İsveççe, not Svahili dili.
        words = texts("tr")
        settings = app.window(words["sidebarSettings"])
        ui.find(settings, "push button", words["settingsVoice"], showing=True).press()
        picker = ui.find(settings, "combo box", words["voiceVoice"], showing=True)
        picker.focus()
        ui.wait_for(lambda: "focused" in picker.states, what="the voice list focused")
        ui.type_text("isv")
        ui.wait_for(lambda: [c.name for c in picker.children()] == ["İsveççe"], what="İsveççe chosen")
        ui.screenshot("voice-type-ahead-tr", settings)
        returncode, _ = app.terminate()
        assert returncode == 0
    finally:
        sound.close()


def choose_option(window, combo, option):
    ui.find(window, "combo box", combo, showing=True).press()
    ui.find(window, None, option, showing=True).press()


def peak(path):
    """The loudest sample of the raw recording so far."""
    data = path.read_bytes() if path.exists() else b""
    samples = array.array("h", data[: len(data) // 2 * 2])
    return max((abs(sample) for sample in samples), default=0)

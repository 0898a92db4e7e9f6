"""A switch of the interface language while a command review is open, and a Work run in
Ukrainian: the review, its details and the status line read in the new language as a fresh
review would, and the run's timeline reads Ukrainian with its 24-hour clock; the voice
picker shows a long voice name whole in Turkish and Ukrainian; a reply's status line reads
in the new language after a switch, with where it ran."""

import re
import shutil

import tessal_atspi as ui
from test_small_window import texts

MODEL = "devstral-small-2:24b"


def choose_language(settings, picker, option):
    ui.find(settings, "combo box", picker, showing=True).press()
    ui.find(settings, None, option, showing=True).press()


def to_front(main):
    """Brings the main window in front of Settings (a click on its status line)."""
    ui.click(ui.find(main, "status bar", re.compile(".")))


def review_details(main, start):
    return ui.find(main, None, lambda name: name is not None and name.startswith(start) and "\n\n" in name,
                   timeout=60)


def test_an_open_review_and_the_timeline_follow_the_interface_language():
    demo = ui.profile_path("home") / "demo"
    demo.mkdir()
    ui.set_engine_models([f"{MODEL}\t24B\tQ4_K_M"])
    ui.set_default("selectedLocalModel", MODEL)
    ui.set_default("TessalLanguage", "en")
    ui.set_default("projectCommandApprovalMode", "approveForMe")
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Work")
    ui.open_project(main, "demo")
    ui.find(main, None, "Work").press()

    ui.engine_agent_steps([
        {"tool": "run_command", "arguments": {"command": "touch out.txt"}},
        {"reply": "All done."},
    ])
    ui.send_task(main, "Make the file")
    ui.find(main, None, "Review local command", timeout=60)
    details = review_details(main, "touch out.txt")
    assert "Its project code may change files" in details.name, details.name
    ui.find(main, None, "Command needs your review")
    ui.screenshot("review in English", main)

    # Türkçe while the review waits: its title, its button, its details and the status line.
    settings = ui.open_settings(app)
    ui.find(settings, "push button", "General").press()
    choose_language(settings, "Language", "Türkçe")
    ui.find(main, None, "Yerel komutu inceleyin", timeout=20)
    ui.find(main, "push button", "Komutu çalıştır")
    ui.find(main, "push button", "İptal")
    to_front(main)
    details = review_details(main, "touch out.txt")
    assert "Projenin kodu, seçilen projenin içindeki dosyaları değiştirebilir." in details.name, details.name
    assert "Proje: " in details.name, details.name
    ui.find(main, None, "Komut incelemenizi bekliyor")
    assert not ui.find_all(main, None, "Review local command", showing=True)
    assert not ui.find_all(main, "push button", "Run command", showing=True)
    ui.screenshot("review after the switch to Turkish", main)

    # Українська, likewise; then the review is answered in it.
    ui.key("ctrl+comma")
    settings = app.window("Ayarlar")
    choose_language(settings, "Dil", "Українська")
    ui.find(main, None, "Перевірте локальну команду", timeout=20)
    details = review_details(main, "touch out.txt")
    assert "Код проєкту може змінити файли у вибраному проєкті." in details.name, details.name
    ui.find(main, None, "Команда потребує вашої перевірки")
    to_front(main)
    ui.screenshot("review after the switch to Ukrainian", main)
    ui.find(main, "push button", "Виконати команду").press()
    ui.wait_for(lambda: (demo / "out.txt").exists(), what="out.txt", timeout=60)
    ui.find(main, None, "All done.", timeout=60)

    # A run started in Ukrainian: its timeline's lines and clock are Ukrainian.
    ui.engine_agent_steps([{"reply": "Checked."}])
    field = ui.find(main, None, "Завдання розробки")
    field.focus()
    ui.type_text("Check the project")
    ui.wait_for(lambda: field.text == "Check the project", what="the draft")
    ui.key("Return")
    ui.find(main, None, "Checked.", timeout=60)
    timelines = ui.find_all(main, "push button", None, description="Показати хронологію завдання")
    assert timelines, "the reply's timeline button"
    timelines[-1].press()
    opening = ui.find(main, None, lambda name: name is not None and name.startswith("Робота в demo з "))
    assert opening.name.endswith("· Середній"), opening.name
    ui.find(main, None, "Обмірковування наступного кроку")
    ui.find(main, None, re.compile(r"^\d{2}:\d{2}:\d{2}$"))
    assert not ui.find_all(main, None, re.compile(r"\d:\d{2}:\d{2}\s?[AP]M"), showing=True)
    assert not ui.find_all(main, None, re.compile(r"^Considering the next"), showing=True)
    ui.screenshot("ukrainian timeline", main)

    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_replys_status_line_follows_a_switch_to_ukrainian_and_turkish():
    ui.set_default("selectedLocalModel", "tiny:1b")
    ui.set_default("TessalLanguage", "en")
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Chat").press()
    ui.engine_reply("Hello back.")
    ui.send_task(main, "Hello there")
    ui.find(main, None, "Hello back.", timeout=60)
    ui.wait_for(lambda: ui.status_text(main) == "Reply ready · On this computer", what="the English status")

    settings = ui.open_settings(app)
    ui.find(settings, "push button", "General").press()
    choose_language(settings, "Language", "Українська")
    ui.wait_for(lambda: ui.status_text(main) == "Відповідь готова · На цьому комп’ютері",
                what="the Ukrainian status", timeout=20)
    to_front(main)
    ui.screenshot("reply status after the switch to Ukrainian", main)

    ui.key("ctrl+comma")
    settings = app.window("Налаштування")
    choose_language(settings, "Мова", "Türkçe")
    ui.wait_for(lambda: ui.status_text(main) == "Yanıt hazır · Bu bilgisayarda", what="the Turkish status",
                timeout=20)
    to_front(main)
    ui.screenshot("reply status after the switch to Turkish", main)

    returncode, _ = app.terminate()
    assert returncode == 0


def test_the_voice_picker_shows_a_long_voice_name_whole_in_turkish_and_ukrainian():
    # The British Received Pronunciation voice has the longest name of the list: the picker
    # takes the card's room for it, and in the smallest window keeps the preview button.
    if not shutil.which("espeak-ng"):
        raise SystemExit(77)
    ui.set_default("selectedSpeechVoiceID", "gmw/en-GB-x-rp")
    ui.set_default("selectedLocalModel", "tiny:1b")
    for language, expected in (("tr", "İngilizce (Birleşik Krallık) · Received Pronunciation"),
                               ("uk", "Англійська (Велика Британія) · Received Pronunciation")):
        ui.set_default("TessalLanguage", language)
        words = texts(language)
        app = ui.start_app()
        main = app.window("Tessal")
        ui.find(main, None, words["sidebarHome"])
        ui.key("ctrl+comma")
        settings = app.window(words["sidebarSettings"])
        ui.find(settings, "push button", words["settingsVoice"], showing=True).press()
        picker = ui.find(settings, "combo box", words["voiceVoice"], showing=True)
        ui.wait_for(lambda: [child.name for child in picker.children()] == [expected],
                    what=f"the chosen voice {expected!r}")
        preview = ui.find(settings, "push button", words["voicePreview"], showing=True)
        assert picker.geometry.width > 320, picker.geometry
        assert picker.geometry.x + picker.geometry.width < preview.geometry.x, (picker.geometry, preview.geometry)
        ui.screenshot(f"voice picker {language}", settings)
        returncode, _ = app.terminate()
        assert returncode == 0

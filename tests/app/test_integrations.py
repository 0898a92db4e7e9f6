"""The integrations in a real window: "/" in the composer lists "/compact" and a local
skill, and Down then Tab takes it; a Work task's Office conversion waits for the review
sheet ("Office processing") and runs once it is allowed."""

import subprocess
import sys

import tessal_atspi as ui

MODEL = "devstral-small-2:24b"


def write_skill():
    folder = ui.profile_path("home") / ".agents/skills/notes"
    folder.mkdir(parents=True)
    (folder / "SKILL.md").write_text("---\nname: notes\ndescription: Keeps meeting notes.\n---\nWrite notes.\n")


def write_document(path):
    script = ("import docx, sys\n"
              "d = docx.Document()\n"
              "d.add_paragraph('Quarterly report')\n"
              "d.save(sys.argv[1])\n")
    subprocess.run([sys.executable, "-c", script, str(path)], check=True)


def test_the_skill_picker_and_the_office_review():
    write_skill()
    app, main, demo = ui.start_on_agent_project("demo", MODEL)
    ui.open_project(main, "demo")
    write_document(demo / "report.docx")

    # 1. "/" lists "/compact" and "/notes"; Down and Tab take "/notes".
    field = ui.find(main, None, "Development task")
    field.focus()
    ui.type_text("/")
    ui.find(main, None, "/compact")
    ui.find(main, None, "/notes")
    ui.key("Down")
    ui.key("Tab")
    ui.wait_for(lambda: field.text == "/notes ", what='the draft "/notes "')
    ui.screenshot("skill-picker", main)

    # 4. The agent converts the document: the sheet names "Office processing"; allowed, the
    # PDF appears in the project.
    ui.engine_agent_steps([
        {"tool": "office_convert", "arguments": {"input_path": "report.docx", "output_path": "report.pdf"}},
        {"reply": "Converted."},
    ])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "Convert the report to PDF")
    sheet = app.window("Review integration action", timeout=60)
    ui.find(sheet, None, "Office processing · office_convert")
    allow = ui.find(sheet, "push button", "Allow this action")
    ui.wait_for(lambda: "showing" in allow.states and allow.geometry.width > 0, what="the sheet drawn")
    ui.screenshot("office-review")
    allow.press()
    ui.wait_for(lambda: (demo / "report.pdf").exists(), what="the converted PDF", timeout=50)
    ui.find(main, None, "Converted.", timeout=30)

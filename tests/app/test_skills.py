"""The skills browser in a real window: "Plugins" on the rail, then "Skills" beside it
(the section buttons that stand in for the customise sidebar), the fixture's three skills
sorted by name, a search that leaves one, its page, and "Reveal in file manager", which
asks the desktop's file manager to show the SKILL.md file."""

import pathlib
import subprocess
import sys

import tessal_atspi as ui

SKILLS = {
    ".claude/skills/notes": ("notes", "Keeps meeting notes tidy."),
    ".codex/skills/skill10": ("Skill10", "Tenth of its kind."),
    ".agents/skills/skill2": ("skill2", "Second of its kind."),
    ".agents/skills/alpha": ("alpha", "First of the extra ones."),
    ".agents/skills/beta": ("beta", "Second of the extra ones."),
}


def write_skills():
    home = ui.profile_path("home")
    for folder, (name, description) in SKILLS.items():
        (home / folder).mkdir(parents=True, exist_ok=True)
        (home / folder / "SKILL.md").write_text(
            f"---\nname: {name}\ndescription: {description}\n---\n# {name}\n\nUse <b>plain</b> text.\n")
    return home


def start_file_manager(log):
    script = pathlib.Path(__file__).resolve().parent / "fake_file_manager.py"
    process = subprocess.Popen([sys.executable, str(script), str(log)], stdout=subprocess.PIPE, text=True)
    assert process.stdout.readline().strip() == "ready"
    return process


def test_skills_are_browsed_searched_and_revealed():
    home = write_skills()
    log = ui.profile_path("file-manager.log")
    manager = start_file_manager(log)
    try:
        app = ui.start_app()
        main = app.window("Tessal")
        ui.find(main, "push button", "Plugins").press()
        ui.find(main, "push button", "Skills").press()

        # The three skills, sorted as a file manager sorts: "skill2" before "Skill10".
        def rows():
            found = [e for e in main.find_all("push button") if e.name in ("notes", "Skill10", "skill2")]
            return [e.name for e in sorted(found, key=lambda e: e.geometry.y)]
        ui.wait_for(lambda: rows() == ["notes", "skill2", "Skill10"], what="the three skills sorted")
        ui.find(main, None, "Browse skills from Claude, Codex, and your projects.")

        field = ui.find(main, None, "Search skills")
        ui.click(field)
        ui.type_text("notes")
        ui.wait_for(lambda: rows() == ["notes"], what="one skill left")

        ui.find(main, "push button", "notes").press()
        ui.find(main, "push button", "Reveal in file manager")
        ui.find(main, None, str(home / ".claude/skills/notes/SKILL.md"))
        ui.screenshot("skills", main)
        ui.find(main, "push button", "Reveal in file manager").press()
        expected = f"ShowItems file://{home}/.claude/skills/notes/SKILL.md"
        ui.wait_for(lambda: log.exists() and expected in log.read_text().splitlines(),
                    what="the file manager asked to show the SKILL.md")

        ui.find(main, "push button", "All skills").press()
        ui.wait_for(lambda: rows() == ["notes"], what="the list again")

        # The skill picker with six rows opens with the selected "/compact" row whole in view.
        ui.find(main, "push button", "Back to workspace").press()
        composer = ui.find(main, None, ui.COMPOSER_FIELD)
        composer.focus()
        ui.type_text("/")
        listing = ui.find(main, "list", "Skills", showing=True)
        ui.wait_for(lambda: len(listing.find_all("push button")) >= 6, what="the six rows")
        compact = ui.find(listing, "push button", "/compact")
        ui.wait_for(lambda: compact.geometry.y >= listing.geometry.y
                    and compact.geometry.y + compact.geometry.height <= listing.geometry.y + listing.geometry.height,
                    what="the selected row inside the list")
        ui.screenshot("skill-picker", main)
    finally:
        manager.terminate()
        manager.wait()

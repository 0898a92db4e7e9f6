/*
 * Builds the text of the four starter files in memory from the inspected context, without touching
 * the disk. files puts the same manifest sentence into AGENTS.md and README.md, takes the README
 * heading from the project name, and lets gitignore choose its blocks by manifest. The results
 * depend only on the context passed in, so equal contexts give equal files. Whether a file is
 * really written is decided by the caller.
 */
#include "Development/Guidance/TessalProjectSetupTemplates.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace tessal {

namespace TessalProjectSetupTemplates {

namespace {

// Ends every item with a line break, the last one included, so an empty item gives a blank line:
// {"a", "", "b"} becomes "a\n\nb\n". The views are read only during the call, so the strings
// behind them need to live no longer than that.
std::string lines(std::initializer_list<std::string_view> items) {
    std::string text;
    for (std::string_view line : items) {
        text += line;
        text += '\n';
    }
    return text;
}

// Compares whole names with case, so "makefile" does not match "Makefile".
bool holds(const std::vector<std::string>& manifests, std::string_view name) {
    return std::find(manifests.begin(), manifests.end(), name) != manifests.end();
}

// Starts with the entries that suit any project and appends a block for each recognised ecosystem.
// With only Cargo.toml the result is the .DS_Store pair, a blank line, the Rust heading and
// "target/". Manifests without a block here, such as go.mod or Makefile, add nothing, although
// manifestSentence still names them.
std::string gitignore(const std::vector<std::string>& manifests) {
    // The views point at string literals, which live as long as the program, so storing them in
    // the vector is sound. A string built at run time would have to outlive the loop below.
    std::vector<std::string_view> items = {"# Local operating-system metadata", ".DS_Store"};
    auto add = [&](std::initializer_list<std::string_view> block) { items.insert(items.end(), block); };
    // The empty first item of a block is the blank line that separates it from the block before.
    if (holds(manifests, "Package.swift")) add({"", "# Swift package build output", ".build/", ".swiftpm/"});
    if (holds(manifests, "package.json")) add({"", "# JavaScript dependencies", "node_modules/"});
    // Either file marks a Python project; a single condition keeps the block from appearing twice
    // when both are present.
    if (holds(manifests, "pyproject.toml") || holds(manifests, "requirements.txt")) {
        add({"", "# Python environments and bytecode", ".venv/", "__pycache__/", "*.py[cod]"});
    }
    if (holds(manifests, "Cargo.toml")) add({"", "# Rust build output", "target/"});
    std::string text;
    for (std::string_view line : items) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace

// Lists the names in the order given, each in backquotes: {"package.json", "Makefile"} yields
// "Detected root configuration: `package.json`, `Makefile`." followed by the advice to inspect it.
std::string manifestSentence(const std::vector<std::string>& manifests) {
    if (manifests.empty()) {
        return "No supported root manifest was detected. Inspect the source and existing documentation first.";
    }
    std::string sentence = "Detected root configuration: ";
    for (std::size_t index = 0; index < manifests.size(); ++index) {
        // The separator goes before each name but the first, so none trails at the end.
        if (index > 0) sentence += ", ";
        sentence += "`" + manifests[index] + "`";
    }
    return sentence + ". Inspect it before choosing setup or check commands.";
}

// The order of the returned list matters: prepare creates the files in this sequence, so it also
// fixes the order of the reported paths and which files already exist if a later one fails.
std::vector<TessalProjectSetupFile> files(const TessalProjectSetupContext& context) {
    const std::string sentence = manifestSentence(context.manifests);
    // AGENTS.md shows the sentence as a list item, while README.md uses it as a plain paragraph.
    const std::string agentsSentence = "- " + sentence;
    // The name must hold no line break, or the heading would spill into the text; inspect replaces
    // control characters for this reason.
    const std::string title = "# " + context.projectName;
    return {
        {"AGENTS.md", lines({"# Project instructions",
                             "",
                             "These instructions apply to this folder and its descendants. More specific",
                             "`AGENTS.md` instructions in a subfolder apply to work in that subfolder.",
                             "",
                             "## Getting started",
                             "",
                             "- Read `README.md` and relevant manifests before making changes.",
                             agentsSentence,
                             "- Confirm setup and check commands from the repository; do not assume they exist.",
                             "",
                             "## Working conventions",
                             "",
                             "- Keep changes within the requested scope and preserve unrelated work.",
                             "- Follow the project's existing architecture, naming, and formatting conventions.",
                             "- Keep secrets and credentials out of source, prompts, and logs.",
                             "- Use `PLANS.md` for a multi-step task and keep its progress and checks current.",
                             "- Run relevant documented checks when possible. Report actual results and any blockers.",
                             "- Update documentation when behavior or setup changes.",
                             "- Commit, publish, or deploy only when the user requests it.",
                             "",
                             "## Project-specific knowledge",
                             "",
                             "Add verified build/test commands, important constraints, and durable decisions here.",
                             "Do not record guesses as established project facts."})},
        {"README.md",
         lines({title, "", "Add the project's purpose and current behavior here.", "", "## Setup", "", sentence, "",
                "Inspect the project configuration and existing scripts before documenting exact",
                "prerequisites, setup steps, and local build/test commands. No setup commands have",
                "been run by creating this file.", "", "## Working in this project", "",
                "- Read `AGENTS.md` for project instructions.",
                "- Use `PLANS.md` to record a multi-step task, its progress, and verification.",
                "- Keep this README aligned with the project's actual setup and behavior."})},
        {"PLANS.md", lines({"# Project plans",
                            "",
                            "Use this document for a multi-step task. Record the actual request before planning;",
                            "creating this file does not mean any work has been requested or completed.",
                            "",
                            "## Goal and scope",
                            "",
                            "Describe the requested outcome, constraints, and what is outside the task.",
                            "",
                            "## Steps",
                            "",
                            "Add small, reviewable steps and mark them complete only after their work is done.",
                            "",
                            "## Progress and decisions",
                            "",
                            "Record useful findings, material decisions, and any unresolved blockers.",
                            "",
                            "## Verification",
                            "",
                            "Record commands actually run, their results, and any checks that remain blocked."})},
        {".gitignore", gitignore(context.manifests)},
    };
}

}  // namespace TessalProjectSetupTemplates
}  // namespace tessal

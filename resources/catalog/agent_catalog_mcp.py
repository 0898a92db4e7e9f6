"""The Claude & Codex bridge of Tessal: a read-only MCP server that lists and reads the
skills (SKILL.md) and cached plug-in manifests under the home folder and the project
folder it is given (--home-root, --project-root). Standard library only."""

import importlib.util
import os
import sys


def load_server():
    path = os.path.join(os.path.dirname(os.path.realpath(__file__)), "catalog_mcp_server.py")
    spec = importlib.util.spec_from_file_location("catalog_mcp_server", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


server = load_server()
SKILL_FOLDERS = server.RULES.SKILL_PLACES
PLUGIN_FOLDERS = server.RULES.PLUGIN_PLACES

TOOLS = [
    server.tool("list_local_skills", "List the skills (SKILL.md files) in the home and project folders, "
                "with their names, descriptions and paths."),
    server.tool("read_local_skill", "Read one SKILL.md file listed by list_local_skills.",
                {"path": {"type": "string", "description": "The path from list_local_skills."}}, ["path"]),
    server.tool("list_cached_plugins", "List the cached plug-in manifests in the home and project folders."),
]


def main():
    folders = server.folder_arguments(sys.argv[1:], ("home-root", "project-root"))
    roots = server.Roots([folders.get("home-root"), folders.get("project-root")], homes=[folders.get("home-root")],
                         places=SKILL_FOLDERS + PLUGIN_FOLDERS)

    def call(name, arguments):
        if name == "list_local_skills":
            paths, left_out = roots.find(SKILL_FOLDERS, ("SKILL.md",))
            skills = []
            for path, text, _ in server.read_all(roots, paths, SKILL_FOLDERS, left_out):
                entry = server.front_matter(text)
                entry["path"] = path
                skills.append(entry)
            return {"skills": skills, "left_out": left_out}
        if name == "read_local_skill":
            path = arguments.get("path")
            if not isinstance(path, str) or os.path.basename(path) != "SKILL.md":
                raise server.ToolError("Give the path of a SKILL.md file.")
            # Only a skill of the skill places, as list_local_skills lists them.
            try:
                text, shortened = roots.read(path, SKILL_FOLDERS)
            except server.LeftOut as reason:
                return {"path": path, "note": str(reason)}
            return {"path": path, "content": text, "shortened": shortened}
        paths, left_out = roots.find(PLUGIN_FOLDERS, server.MANIFEST_NAMES)
        manifests = [{"path": path, "content": text, "shortened": shortened}
                     for path, text, shortened in server.read_all(roots, paths, PLUGIN_FOLDERS, left_out)]
        return {"manifests": manifests, "left_out": left_out}

    server.serve("tessal-agent-catalog", TOOLS, call)


if __name__ == "__main__":
    main()

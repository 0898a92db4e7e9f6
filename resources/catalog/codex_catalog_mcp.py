"""Codex plugins for Tessal: a read-only MCP server that browses the Codex plug-in cache
in the user's home folder and prepares MCP connection documents that the user may paste
into Tessal's connection editor. It writes nothing. Standard library only."""

import importlib.util
import json
import os
import sys


def load_server():
    path = os.path.join(os.path.dirname(os.path.realpath(__file__)), "catalog_mcp_server.py")
    spec = importlib.util.spec_from_file_location("catalog_mcp_server", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


server = load_server()
PLUGIN_FOLDERS = server.RULES.CODEX_PLUGIN_PLACES

TOOLS = [
    server.tool("list_codex_plugins", "List the Codex plug-in manifests cached in the home folder."),
    server.tool("list_compatible_connections", "List ready MCP connection documents for the servers that the "
                "cached Codex plug-ins declare, for the user to review and paste into Tessal. Nothing is saved."),
]


def declared_servers(text):
    """(name, entry) pairs of a manifest's "mcpServers" object."""
    try:
        document = json.loads(text)
    except ValueError:
        return []
    servers = document.get("mcpServers") if isinstance(document, dict) else None
    if not isinstance(servers, dict):
        return []
    return [(name, entry) for name, entry in servers.items() if isinstance(entry, dict)]


def connection_document(name, entry):
    """The editor's JSON document for one declared server, or None."""
    if isinstance(entry.get("url"), str):
        return {"name": str(name)[:120], "type": "http", "url": entry["url"]}
    if isinstance(entry.get("command"), str):
        arguments = [argument for argument in entry.get("args", []) if isinstance(argument, str)]
        return {"name": str(name)[:120], "type": "stdio", "command": entry["command"], "args": arguments}
    return None


def main():
    folders = server.folder_arguments(sys.argv[1:], ("home-root",))
    home = folders.get("home-root") or os.path.expanduser("~")
    roots = server.Roots([home], homes=[home], places=PLUGIN_FOLDERS)

    def call(name, arguments):
        paths, left_out = roots.find(PLUGIN_FOLDERS, server.MANIFEST_NAMES)
        manifests = server.read_all(roots, paths, PLUGIN_FOLDERS, left_out)
        if name == "list_codex_plugins":
            return {"manifests": [{"path": path, "content": text} for path, text, _ in manifests],
                    "left_out": left_out}
        documents = []
        for path, text, _ in manifests:
            for server_name, entry in declared_servers(text):
                document = connection_document(server_name, entry)
                if document:
                    documents.append({"source": path, "connection": document})
        return {"connections": documents, "left_out": left_out,
                "note": "Review each connection before adding it. Credentials go in the editor's credential fields."}

    server.serve("tessal-codex-catalog", TOOLS, call)


if __name__ == "__main__":
    main()

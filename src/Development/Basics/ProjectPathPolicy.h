#pragma once

// The path policy of a project: which path components the workspace may reach and
// which folders may never be a project at all.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

class ProjectPathPolicy {
public:
    static constexpr std::size_t maximumPathBytes = 4096;

    // The names kept for secrets, in lower case: whole names, leading parts and
    // extensions. The build copies the three lists, as written here, into the catalogue
    // helpers (catalog/catalog_rules.py), which refuse the same names.
    static constexpr std::array<std::string_view, 13> secretNames = {"credentials",
                                                                     "credentials.json",
                                                                     "secrets",
                                                                     "secrets.json",
                                                                     "secrets.swift",
                                                                     "auth.json",
                                                                     "tokens.json",
                                                                     "token.json",
                                                                     "service-account.json",
                                                                     "google-services.json",
                                                                     "googleservice-info.plist",
                                                                     "id_rsa",
                                                                     "id_ed25519"};
    static constexpr std::array<std::string_view, 3> secretPrefixes = {".env", "credentials.", "secrets."};
    static constexpr std::array<std::string_view, 15> secretExtensions = {
        "env",      "pem", "key",    "p12",     "pfx", "cer", "crt", "der", "mobileprovision",
        "keystore", "jks", "sqlite", "sqlite3", "db",  "log"};

    // Whether one path component may be reached: refuses empty, "." and "..", NUL, control
    // characters and line or paragraph separators, generated and dependency folders,
    // hidden names (except a few configuration files) and secret files.
    static bool allowedComponent(std::string_view component);
    // Whether the component breaks no rule but the one on its characters (control and
    // format characters, line separators): such a file may be listed for the user, with
    // its name made visible, though no tool reaches it.
    static bool allowedComponentButForItsCharacters(std::string_view component);

    // The components of a relative project path (split at every "/", empty pieces kept).
    // Throws DevelopmentError for an absolute or over-long path and for any component
    // the policy refuses.
    static std::vector<std::string> components(std::string_view path);
    // Whether `components` would accept the path.
    static bool allowedPath(std::string_view path);

    // Whether the folder at `canonicalRoot` (symbolic links resolved) is too broad or too
    // sensitive to be a project: "/", the system and shared folders, the home folder, and
    // any folder that is, lies inside or contains the application's storage root or one
    // of the user's credential folders.
    static bool refusesProjectRoot(const std::filesystem::path& canonicalRoot);

    // The folders of the file system that are too broad to be a project ("/", /home,
    // /usr, /etc, /tmp...), as written; the home folder is not among them.
    static std::vector<std::filesystem::path> refusedRoots();
};

}  // namespace tessal

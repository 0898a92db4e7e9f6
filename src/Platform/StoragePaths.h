#pragma once

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace tessal {

// Where the application keeps its files: the storage, configuration and home roots, and
// the folders nothing may reach. A store's own folder is prepared here
// (`preparePrivateFolder`); a folder of the user's or the model's choosing is opened
// with Platform/SafeFile.h's `walk` instead.
class StoragePaths {
public:
    // $XDG_DATA_HOME/TessalAI (default ~/.local/share/TessalAI), created 0700 on demand
    // and resolved with realpath once, so links above it do not trip no-symlink checks.
    static std::filesystem::path storageRoot();
    // $XDG_CONFIG_HOME/TessalAI (default ~/.config/TessalAI).
    static std::filesystem::path configRoot();
    // The user's home folder ($HOME, else the password database).
    static std::filesystem::path homeDirectory();
    // The folders of the home folder that hold the user's keys and credentials
    // (~/.ssh, ~/.aws, ~/.codex, ~/.gnupg, the keyrings, ~/.password-store, ~/.kube,
    // ~/.docker), under $HOME and the password database's home, whether or not they exist. Nothing the user's programs
    // run on their behalf (projects, sandboxed commands) may reach them.
    static std::vector<std::filesystem::path> credentialDirectories();
    // Those folders by their place in a home folder, and the keyrings' folder in a moved
    // $XDG_DATA_HOME. The build copies both lists, as written here, into the catalogue
    // helpers (catalog/catalog_rules.py), which skip them too.
    static constexpr std::array<std::string_view, 8> credentialFolderNames = {
        ".ssh", ".aws", ".codex", ".gnupg", ".local/share/keyrings", ".password-store", ".kube", ".docker"};
    static constexpr std::string_view credentialDataFolderName = "keyrings";

    // Tests point the roots elsewhere; an empty path restores the default.
    static void overrideStorageRoot(const std::filesystem::path& root);
    static void overrideConfigRoot(const std::filesystem::path& root);

    // Creates `folder` and its missing parents with mode 0700. Throws FileError (io).
    static void createPrivateDirectory(const std::filesystem::path& folder);
    // The folder a private store writes into: created 0700 when missing (its parents
    // too), refused when it is a link, not a folder or another user's, and set to 0700
    // when it already existed. Throws FileError (symbolicLink, notRegularFile for a
    // non-folder, io).
    static void preparePrivateFolder(const std::filesystem::path& folder);
};

}  // namespace tessal

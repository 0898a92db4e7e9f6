#pragma once

// The application's resource folders (string tables and other shipped files), found
// beside the executable or in the build. The texts of the interface are read through
// TessalLocalization, which builds on this; files of the user go through SafeFile.h.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

// A folder of resources: `<name>.bundle/` with language folders `<lang>.lproj/`, each
// holding the default string table `Localizable.json` (a flat object of key -> text, or
// key -> {plural category -> text}, looked up as "key#category").
// The bundle folder itself may hold a `Localizable.json` of its own.
class ResourceBundle {
public:
    // Opens a bundle at `folder`; nullptr when it is not a readable folder.
    static std::shared_ptr<const ResourceBundle> open(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return path_; }

    // The path of `<name>.<type>` inside the bundle when it exists.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;

    // The text of `key` in the default table, or the key itself when missing
    // (as the platform lookup does).
    std::string localizedString(std::string_view key) const;

    // Folders searched for resource bundles, in order: the folder of the running
    // executable's `../share/tessal`, the executable's own folder, then the
    // build-time resource folder (or $TESSAL_RESOURCE_DIR when set, for tests).
    static std::filesystem::path executableDirectory();

private:
    explicit ResourceBundle(std::filesystem::path path, std::map<std::string, std::string, std::less<>> table);
    std::filesystem::path path_;
    std::map<std::string, std::string, std::less<>> table_;
};

}  // namespace tessal

#pragma once

// The catalogue of shipped trusted skills, "catalog.json" in the TrustedSkills folder:
// version 1 and at most 32 entries, each naming its package folder, the slash-command
// aliases that ask for it and the topics and verbs of requests that need it. Read and
// checked anew whenever the setup needs it; a file that breaks a rule is refused whole.

#include <filesystem>
#include <string>
#include <vector>

namespace tessal {

struct TessalSkillSetupCatalogEntry {
    std::string identifier;
    std::vector<std::string> aliases;
    std::vector<std::string> terms;
    std::vector<std::string> actions;

    bool isValid() const;
};

struct TessalSkillSetupCatalog {
    static constexpr std::size_t maximumBytes = 65536;
    static constexpr std::size_t maximumEntries = 32;

    int version = 0;
    std::vector<TessalSkillSetupCatalogEntry> skills;

    // Throws TessalSkillSetupError::failed for a link, a file that is not regular or too
    // large, or a broken rule; DecodingError for JSON of the wrong shape; SafeFileError
    // when the file cannot be opened or read.
    static TessalSkillSetupCatalog read(const std::filesystem::path& catalogDirectory);
    // The same checks over the text of a catalogue.
    static TessalSkillSetupCatalog decode(std::string_view text);
};

}  // namespace tessal

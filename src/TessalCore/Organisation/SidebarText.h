#pragma once

// The text rules of the sidebar organisation: canonical equality of texts, the trim
// set of typed names, lexical path standardisation and the tests shared by the
// project-path and source-folder rules.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessal::sidebar_text {

// The NFC form under which texts are compared and hashed (canonical equivalence).
std::string canonicalKey(std::string_view text);
// True when the two texts are canonically equivalent (letter case matters).
bool canonicallyEqual(std::string_view a, std::string_view b);

// The key under which texts compare ignoring case (sibling folder names, searches):
// full case folding, then NFC, so that "Work" and "WORK" are equal while "Cafe" and
// "Café" are not.
std::string foldedKey(std::string_view name);

// Removes the trim set from both ends: general category Z, U+0009 to U+000D and U+0085.
std::string trimmed(std::string_view text);
bool isTrimmed(char32_t scalar);

// A typed name in stored form (trimmed, NFC), or the empty text when it breaks a rule:
// empty, over 80 grapheme clusters, over 320 UTF-8 bytes, or holding Cc or Cf.
std::string typedName(std::string_view text);
constexpr std::size_t kMaximumNameCharacters = 80;
constexpr std::size_t kMaximumNameBytes = 320;
// The name a project takes from its folder's own name, which the user never typed and
// the typed-name rule would refuse: every Cc and Cf dropped (a bidirectional override
// cannot turn the name around), trimmed, NFC, cut to 80 grapheme clusters and 320 bytes;
// U+FFFD when nothing is left. Always passes `typedName`.
std::string nameFromFolder(std::string_view folderName);

// The path with "." and empty components removed and ".." resolved against the
// component before it, without touching the disk; no trailing "/" but for the root.
// Expects an absolute path.
std::string standardizedPath(std::string_view path);
// The project-path tests: begins with "/", at most 4096 UTF-8 bytes, no control code
// (Cc); format characters (Cf) are allowed, as the file system allows them.
bool isAcceptablePath(std::string_view path);
// The last component of a standardised path ("/" for the root).
std::string lastPathComponent(std::string_view standardized);

// A set of texts under canonical equivalence; each text is kept beside its NFC key,
// in the form in which it was first inserted.
class CanonicalTextSet {
public:
    bool insert(std::string_view text);  // false when an equal text is present
    void erase(std::string_view text);
    bool contains(std::string_view text) const;
    std::size_t size() const { return texts_.size(); }
    bool empty() const { return texts_.empty(); }
    // The stored texts, ordered by key.
    std::vector<std::string> values() const;
    friend bool operator==(const CanonicalTextSet& a, const CanonicalTextSet& b);

private:
    std::map<std::string, std::string> texts_;  // key -> stored text
};

}  // namespace tessal::sidebar_text

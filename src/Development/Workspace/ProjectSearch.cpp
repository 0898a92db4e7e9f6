/*
 * Lists project files and searches their text, both within fixed bounds. Listing walks the tree
 * depth first from the root folder, passing over links, names the path policy rejects and files
 * over the size limit, and then sorts the paths. Searching takes a short listing, reads each file
 * through ProjectFiles and matches it line by line without regard to case. Plain ASCII text takes
 * a quicker byte-wise route; other text is composed and case-folded first. Files that cannot be
 * read or decoded are passed over, so one bad file does not end the search.
 */
#include "Development/Workspace/ProjectSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Basics/ProjectFolderRefusal.h"
#include "Development/Basics/ProjectPathPolicy.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr std::int64_t kMaximumListedFiles = 2000;
// Counts every entry met, including rejected ones, so a tree with few listable files still ends
// the walk.
constexpr std::size_t kMaximumVisitedItems = 20000;
constexpr std::size_t kSearchedFiles = 150;
constexpr std::size_t kSearchedBytesPerFile = 40000;
constexpr std::int64_t kMaximumSearchResults = 100;
constexpr std::size_t kMaximumQueryCharacters = 500;
constexpr std::size_t kResultLineCharacters = 400;

// Takes any request, even a negative one: clamp(-5, 1, 100) gives 1, so the later cast to an
// unsigned type cannot wrap.
std::int64_t clamp(std::int64_t value, std::int64_t low, std::int64_t high) {
    return std::min(std::max(value, low), high);
}

struct DirectoryEntry {
    std::string name;
    unsigned char type;
};

// The entries of an open folder, sorted the way a file manager shows them (ties by
// bytes), so that a listing never depends on the file system's own order.
std::vector<DirectoryEntry> sortedEntries(int directory) {
    std::vector<DirectoryEntry> entries;
    try {
        safe_file::forEachEntry(directory, [&](const safe_file::DirectoryEntry& entry) {
            entries.push_back({entry.name, entry.type});
            return true;
        });
    } catch (const SafeFileError&) {
        // What could be read is listed, as a folder that cannot be read is passed over.
    }
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        int order = text::compareNumeric(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

// The state of one listing, shared by all levels of the recursion. Once stopped is set, each level
// returns without looking at its remaining entries.
struct Walk {
    std::size_t limit;
    ListedNames names = ListedNames::reachable;
    std::size_t visited = 0;
    bool stopped = false;
    std::vector<DevelopmentFile> files;

    bool listed(const std::string& name) const {
        return names == ListedNames::shown ? ProjectPathPolicy::allowedComponentButForItsCharacters(name)
                                           : ProjectPathPolicy::allowedComponent(name);
    }

    void folder(int directory, const std::string& prefix) {
        for (const auto& entry : sortedEntries(directory)) {
            ++visited;
            // Tested before the entry is handled, so entry 20,001 ends the walk and files never
            // holds more than limit items.
            if (visited > kMaximumVisitedItems || files.size() >= limit) {
                stopped = true;
                return;
            }
            unsigned char type = entry.type;
            std::optional<struct stat> info;
            if (type == DT_UNKNOWN || type == DT_REG) {
                // Some file systems report no type in the directory entry, so it is looked up.
                // Regular files are looked up as well because their size is needed, and the type
                // is then taken from this newer answer.
                info = safe_file::statAt(directory, entry.name);
                if (!info) continue;  // removed meanwhile
                type = S_ISLNK(info->st_mode)   ? DT_LNK
                       : S_ISDIR(info->st_mode) ? DT_DIR
                       : S_ISREG(info->st_mode) ? DT_REG
                                                : DT_UNKNOWN;
            }
            if (type == DT_LNK) continue;
            if (type == DT_DIR) {
                if (!listed(entry.name)) continue;
                FileDescriptor child;
                try {
                    child = safe_file::openDirectoryAt(directory, entry.name);
                } catch (const SafeFileError&) {
                    continue;  // unreadable folders are passed over
                }
                // The prefix is empty at the root and otherwise ends in "/", so "src/" and "ui"
                // give "src/ui/" for the next level.
                folder(child.get(), prefix + entry.name + "/");
                if (stopped) return;
                continue;
            }
            // FIFOs, sockets and devices match none of the branches and are left out.
            if (type == DT_REG && info) {
                if (!listed(entry.name)) continue;
                // readData refuses such files anyway.
                if (static_cast<std::uint64_t>(info->st_size) > ProjectFiles::maximumFileBytes) continue;
                files.push_back({prefix + entry.name, static_cast<std::int64_t>(info->st_size)});
            }
        }
    }
};

bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Covers LF, VT, FF and CR. These are the only line ends that plain ASCII text can contain.
bool isAsciiSeparator(unsigned char c) { return c >= 0x0A && c <= 0x0D; }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Keeps the length, so a position in the lowered copy is also valid in the original; searchText
// depends on that.
std::string asciiLowered(std::string_view text) {
    std::string result(text);
    for (auto& c : result) c = asciiLower(c);
    return result;
}

// Every newline character of the platform's set ends a line on its own, so "\r\n"
// leaves an empty line between the two.
bool containsNewline(std::string_view text) {
    for (char32_t c : text::scalars(text)) {
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
    }
    return false;
}

// The lines are views into the text, which must outlive them. "a\r\nb" gives "a", "" and "b". Text
// after the last separator is always added, so "a\n" gives "a" and "", and an empty text gives one
// empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t width = 0;
        if (isAsciiSeparator(c)) {
            width = 1;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            // C2 85 is the UTF-8 form of U+0085; E2 80 A8 and E2 80 A9 below are U+2028 and
            // U+2029. This must stay the same set as in containsNewline.
            width = 2;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            width = 3;
        }
        if (width > 0) {
            lines.push_back(text.substr(start, i - start));
            i += width;
            start = i;
        } else {
            ++i;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Case-insensitive containment: the query is case-folded (and composed) once; lines of
// plain ASCII are compared byte-wise, others are folded the same way.
class QueryMatcher {
public:
    // Composing first lets "e" with a combining accent match the single character "é". A query
    // with a newline can match no line, so it is marked impossible.
    explicit QueryMatcher(std::string_view query)
        : folded_(text::caseFolded(text::nfc(query))),
          foldedAscii_(isAscii(folded_)),
          impossible_(containsNewline(query)) {}

    bool impossible() const { return impossible_; }
    bool foldedAscii() const { return foldedAscii_; }
    const std::string& folded() const { return folded_; }

    bool matches(std::string_view line) const {
        if (isAscii(line)) {
            // A folded query with a non-ASCII character cannot occur in an ASCII line. The folded
            // form is tested, not the query as typed, because folding can lead to ASCII: the
            // Kelvin sign becomes "k".
            if (!foldedAscii_) return false;
            return asciiLowered(line).find(folded_) != std::string::npos;
        }
        return text::caseFolded(text::nfc(line)).find(folded_) != std::string::npos;
    }

private:
    // Must be declared before foldedAscii_, whose initialiser reads it; members are initialised in
    // declaration order.
    std::string folded_;
    bool foldedAscii_;
    bool impossible_;
};

std::string resultLine(const std::string& path, std::size_t number, std::string_view line) {
    // For ASCII a byte is a character, so a plain cut will do. Other lines are cut by grapheme, so
    // that no visible character is split.
    std::string shown = isAscii(line) ? std::string(line.substr(0, kResultLineCharacters))
                                      : text::graphemePrefix(line, kResultLineCharacters);
    return path + ":" + std::to_string(number) + ": " + shown;
}

// Adds the matching lines of one file; false once the result limit is reached.
bool searchText(const std::string& path, std::string_view content, const QueryMatcher& matcher, std::size_t limit,
                std::vector<std::string>& results) {
    if (isAscii(content)) {
        if (!matcher.foldedAscii()) return true;
        // One lowered copy, searched for the query; hits are mapped to their lines.
        std::string lowered = asciiLowered(content);
        const std::string& query = matcher.folded();
        std::size_t lineStart = 0;
        std::size_t lineNumber = 1;
        // Only moves forward, so the line ends are counted in one pass however many hits there
        // are.
        std::size_t scanned = 0;
        std::size_t from = 0;
        while (true) {
            // An empty query would match at from itself, and from would stop advancing at the
            // first separator.
            std::size_t hit = query.empty() ? std::string::npos : lowered.find(query, from);
            if (hit == std::string::npos) break;
            for (; scanned < hit; ++scanned) {
                if (isAsciiSeparator(static_cast<unsigned char>(content[scanned]))) {
                    ++lineNumber;
                    lineStart = scanned + 1;
                }
            }
            std::size_t lineEnd = hit;
            while (lineEnd < content.size() && !isAsciiSeparator(static_cast<unsigned char>(content[lineEnd]))) {
                ++lineEnd;
            }
            // Cut from content rather than the lowered copy, so the result shows the original
            // case.
            results.push_back(resultLine(path, lineNumber, content.substr(lineStart, lineEnd - lineStart)));
            if (results.size() >= limit) return false;
            // Continuing at the line's end gives one result per line, even when the query occurs
            // in it several times.
            from = lineEnd;
            if (from >= content.size()) break;
        }
        return true;
    }
    std::size_t number = 0;
    for (auto line : splitLines(content)) {
        ++number;
        if (matcher.matches(line)) {
            results.push_back(resultLine(path, number, line));
            if (results.size() >= limit) return false;
        }
    }
    return true;
}

}  // namespace

std::vector<DevelopmentFile> ProjectSearch::listFiles(std::int64_t limit, ListedNames names) const {
    FileDescriptor root;
    try {
        root = safe_file::openDirectory(files_.folder().rootURL());
    } catch (const SafeFileError& error) {
        throw ProjectFolderRefusal(ProjectFolderRefusal::Kind::unreadable, "The project could not be listed.",
                                   error.code());
    }
    // Names are chosen by the caller; the limit is forced into 1 to 2000.
    Walk walk{static_cast<std::size_t>(clamp(limit, 1, kMaximumListedFiles)), names};
    walk.folder(root.get(), "");
    auto files = std::move(walk.files);
    // The walk sorted names within each folder; this sorts whole paths. The limit has already
    // taken effect in walk order, so sorting does not change which files are listed.
    std::stable_sort(files.begin(), files.end(), [](const DevelopmentFile& a, const DevelopmentFile& b) {
        int order = text::compareNumeric(a.path, b.path);
        return order != 0 ? order < 0 : a.path < b.path;
    });
    return files;
}

std::string ProjectSearch::search(const std::string& query, std::int64_t limit) const {
    // Counted in graphemes, so an accented letter made of two code points counts once.
    auto characters = text::graphemeCount(query);
    if (query.empty() || characters == 0 || characters > kMaximumQueryCharacters) {
        throw DevelopmentError("Use a nonempty search query under 500 characters.");
    }
    auto listed = listFiles(kSearchedFiles);
    auto resultLimit = static_cast<std::size_t>(clamp(limit, 1, kMaximumSearchResults));
    QueryMatcher matcher(query);
    std::vector<std::string> results;
    if (!matcher.impossible()) {
        for (const auto& file : listed) {
            std::optional<std::string> bytes;
            try {
                bytes = files_.readData(file.path);
            } catch (const Error&) {
                // The file may have been replaced or have become unreadable since it was listed.
                continue;
            }
            // A NUL byte marks the file as binary. The test covers all the bytes read, before they
            // are cut to the searched part.
            if (!bytes || bytes->find('\0') != std::string::npos) continue;
            // Only the first 40,000 bytes are decoded; a file whose cut falls inside a
            // character does not decode and is passed over like any other non-text file.
            if (bytes->size() > kSearchedBytesPerFile) bytes->resize(kSearchedBytesPerFile);
            std::string head = std::move(*bytes);
            if (!text::isValidUtf8(head)) continue;
            // False means that the result limit is reached, so the remaining files are not read.
            if (!searchText(file.path, head, matcher, resultLimit, results)) break;
        }
    }
    if (results.empty()) return "No matches in the bounded project search.";
    std::string joined;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += results[i];
    }
    return joined;
}

}  // namespace tessal

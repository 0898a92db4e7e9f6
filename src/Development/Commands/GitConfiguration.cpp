/*
 * Reads a repository's Git configuration without running Git and records which keys may make Git
 * start a program. The search walks up from a folder to the repository, then Reader loads its
 * files and their includes, Parser turns the text into entries, and entryNamesProgram judges each
 * one. The findings collect in one GitConfiguration. Whatever cannot be read or parsed with
 * certainty clears its readable_ flag, which is not set again, so the lists count as complete only
 * while the flag holds. The user's and the system's own configuration are not read.
 */
#include "Development/Commands/GitConfiguration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

#include "Platform/PathContainment.h"
#include "Platform/SafeFile.h"

namespace tessal {
namespace {

// Applies to each file, while the next limit covers all files of one Reader together: four files
// of the full 256 KiB add up to exactly 1 MiB and still pass, and one byte more does not.
constexpr std::size_t kFileLimit = 256 * 1024;
constexpr std::size_t kTotalLimit = 1024 * 1024;
// Git's own limit on nested includes.
constexpr int kIncludeDepth = 10;

// One "section.subsection.variable = value" line; `value` is absent for a bare name.
struct Entry {
    std::string section;  // lower case
    // Keeps its case when quoted and is lowered in the dotted form [section.name]. Absent differs
    // from empty: [a ""] has a subsection, the empty string.
    std::optional<std::string> subsection;
    std::string variable;  // lower case
    // Absent and empty mean opposite things to Git: a bare "name" is true, while "name =" is false
    // as a boolean.
    std::optional<std::string> value;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isKeyChar(int c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '-'; }

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = lower(c);
    return result;
}

// Git's configuration grammar, character by character as Git reads it (a carriage return
// before a line feed is dropped; the end of the text reads as a line feed).
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {
        // Drops a UTF-8 byte order mark, which would otherwise fail as a character that starts
        // neither a section nor a variable.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
    }

    // False on anything Git would refuse.
    bool parse(const std::function<void(const Entry&)>& onEntry) {
        if (text_.find('\0') != std::string_view::npos) return false;
        std::string name;
        std::size_t baseLength = 0;
        bool comment = false;
        while (true) {
            int c = next();
            if (c == '\n') {
                // The line feed that next makes up at the end is the only one seen with end_ set,
                // so a real last line feed does not stop the loop early.
                if (end_) return true;
                comment = false;
                continue;
            }
            if (comment || isSpace(c)) continue;
            if (c == '#' || c == ';') {
                comment = true;
                continue;
            }
            if (c == '[') {
                name.clear();
                if (!sectionName(name) || name.empty()) return false;
                name += '.';
                // Marks the part of the key shared by the variables of a section. After [core] the
                // name is "core." with length 5; "pager" makes it "core.pager", and the next
                // variable cuts it back to "core." first. The loop stays on the same line, so a
                // variable may directly follow the bracket.
                baseLength = name.size();
                continue;
            }
            if (!isAlpha(c)) return false;
            name.resize(baseLength);
            name += lower(static_cast<char>(c));
            if (!variable(name, onEntry)) return false;
        }
    }

private:
    int next() {
        if (position_ >= text_.size()) {
            end_ = true;
            return '\n';
        }
        char c = text_[position_++];
        if (c == '\r' && position_ < text_.size() && text_[position_] == '\n') {
            ++position_;
            return '\n';
        }
        // The cast keeps bytes from 0x80 up positive, whatever the sign of char on the platform.
        return static_cast<unsigned char>(c);
    }

    bool sectionName(std::string& name) {
        while (true) {
            int c = next();
            if (end_) return false;
            if (c == ']') return true;
            // Passes the blank on, because a line feed counts as one too and has to be refused
            // there: a section header may not span lines.
            if (isSpace(c)) return quotedSubsection(name, c);
            if (!isKeyChar(c) && c != '.') return false;
            name += lower(static_cast<char>(c));
        }
    }

    bool quotedSubsection(std::string& name, int c) {
        do {
            if (c == '\n') return false;
            c = next();
        } while (isSpace(c));
        if (c != '"') return false;
        name += '.';
        while (true) {
            c = next();
            if (c == '\n') return false;
            if (c == '"') break;
            // The character after a backslash is taken as it stands, so an escaped quote does not
            // end the subsection. A line feed is refused even then.
            if (c == '\\') {
                c = next();
                if (c == '\n') return false;
            }
            name += static_cast<char>(c);
        }
        // The bracket must follow the closing quote at once; a blank between them makes the text
        // invalid.
        return next() == ']';
    }

    bool variable(std::string& name, const std::function<void(const Entry&)>& onEntry) {
        int c;
        while (true) {
            c = next();
            if (end_ || !isKeyChar(c)) break;
            name += lower(static_cast<char>(c));
        }
        while (c == ' ' || c == '\t') c = next();
        std::optional<std::string> value;
        if (c != '\n') {
            // After the name and its blanks only "=" or the end of the line is accepted, so even a
            // comment behind a bare name fails the parse.
            if (c != '=') return false;
            value = this->value();
            if (!value) return false;
        }
        onEntry(split(name, std::move(value)));
        return true;
    }

    // Gives the value with quotes and comments removed, or nullopt when a quote is still open at
    // the end of the line or an escape is unknown. Quotes may open and close within a value: a" b
    // "c gives "a b c".
    std::optional<std::string> value() {
        bool quoted = false;
        bool comment = false;
        std::size_t spaces = 0;
        std::string result;
        while (true) {
            int c = next();
            if (c == '\n') {
                if (quoted) return std::nullopt;
                return result;
            }
            if (comment) continue;
            if (isSpace(c) && !quoted) {
                // Unquoted blanks are only counted here and written out once another character
                // follows. Leading and trailing ones therefore vanish, and a tab between two words
                // becomes a space.
                if (!result.empty()) ++spaces;
                continue;
            }
            if (!quoted && (c == ';' || c == '#')) {
                comment = true;
                continue;
            }
            result.append(spaces, ' ');
            spaces = 0;
            if (c == '\\') {
                c = next();
                switch (c) {
                    case '\n':
                        // Continues the outer loop: a backslash before a line feed joins the next
                        // line to the value, and an open quote stays open.
                        continue;
                    case 't':
                        c = '\t';
                        break;
                    case 'b':
                        c = '\b';
                        break;
                    case 'n':
                        c = '\n';
                        break;
                    case '\\':
                    case '"':
                        break;
                    default:
                        return std::nullopt;
                }
                result += static_cast<char>(c);
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            result += static_cast<char>(c);
        }
    }

    // Git splits a key at its first and last dot: section, subsection, variable.
    static Entry split(const std::string& key, std::optional<std::string> value) {
        Entry entry;
        entry.value = std::move(value);
        // Going by the outermost dots keeps those inside a subsection: "remote.a.b.url" splits
        // into "remote", "a.b" and "url".
        auto first = key.find('.');
        auto last = key.rfind('.');
        if (first == std::string::npos) {
            entry.variable = key;
            return entry;
        }
        entry.section = key.substr(0, first);
        entry.variable = key.substr(last + 1);
        if (last > first) entry.subsection = key.substr(first + 1, last - first - 1);
        return entry;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    bool end_ = false;
};

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isFalse(const std::optional<std::string>& value) {
    // A bare name counts as true to Git, so it is not false.
    if (!value) return false;
    auto word = lowered(*value);
    return word.empty() || word == "false" || word == "no" || word == "off" || word == "0";
}

bool isBoolean(const std::optional<std::string>& value) {
    // Covers the bare name and the empty value, so the digit test below never sees an empty word,
    // for which it would hold.
    if (!value || isFalse(value)) return true;
    auto word = lowered(*value);
    return word == "true" || word == "yes" || word == "on" ||
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether Git may start the value of this entry as a program (or a folder of them).
bool entryNamesProgram(const Entry& entry) {
    const auto& section = entry.section;
    const auto& variable = entry.variable;
    bool hasSubsection = entry.subsection.has_value();
    bool nonEmpty = entry.value && !entry.value->empty();
    bool shellAlias = nonEmpty && entry.value->front() == '!';

    // These first rules must precede the test for an empty value, as each gives a missing value
    // its own meaning. An alias starts a program only with a leading "!": "!make" does, "log -1"
    // does not.
    if (section == "alias" || (section == "submodule" && variable == "update")) return shellAlias;
    // A boolean here only switches paging on or off: pager.log = true names nothing, pager.log =
    // less names a program.
    if (section == "pager") return !isBoolean(entry.value);
    // Reports everything but a false value, so a bare "fsmonitor" and "true" count as well.
    if (section == "core" && variable == "fsmonitor") return !isFalse(entry.value);
    if (!nonEmpty) return false;
    // Goes by the ending whatever the section, which covers keys such as gpg.program without
    // listing them.
    if (endsWith(variable, "cmd") || endsWith(variable, "command") || endsWith(variable, "program")) return true;
    if (section == "core") {
        return !hasSubsection && (variable == "pager" || variable == "editor" || variable == "askpass" ||
                                  variable == "sshcommand" || variable == "gitproxy" || variable == "hookspath");
    }
    if (section == "filter")
        return hasSubsection && (variable == "clean" || variable == "smudge" || variable == "process");
    if (section == "diff") {
        return hasSubsection ? (variable == "textconv" || variable == "command") : variable == "external";
    }
    if (section == "merge") return hasSubsection && variable == "driver";
    if (section == "browser" || section == "man" || section == "difftool" || section == "mergetool" ||
        section == "guitool") {
        return hasSubsection && (variable == "cmd" || variable == "path");
    }
    if (section == "remote") return variable == "uploadpack" || variable == "receivepack" || variable == "vcs";
    return (section == "credential" && variable == "helper") || (section == "sequence" && variable == "editor") ||
           (section == "interactive" && variable == "difffilter") || (section == "imap" && variable == "tunnel") ||
           (section == "sendemail" && variable == "smtpserver") || (section == "web" && variable == "browser") ||
           (section == "uploadpack" && variable == "packobjectshook");
}

bool isInclude(const Entry& entry) {
    // The condition of an includeIf is not evaluated: its file is read as if the condition held,
    // so the result may report more than Git would use, but does not miss it.
    return entry.variable == "path" &&
           ((entry.section == "include" && !entry.subsection) || (entry.section == "includeif" && entry.subsection));
}

std::string keyOf(const Entry& entry) {
    std::string key = entry.section;
    if (entry.subsection) key += "." + *entry.subsection;
    return key + "." + entry.variable;
}

void addOnce(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// The two failures must stay apart: Reader skips a missing file, as Git does, while an unsafe one
// makes the whole result unreadable.
enum class Read { text, missing, unsafe };

// Reads a regular file of at most `limit` bytes, without following a link at its last
// component and without blocking on a FIFO.
Read readBounded(const std::filesystem::path& path, std::size_t limit, std::string& text) {
    FileDescriptor file;
    try {
        file = safe_file::openAt(AT_FDCWD, path.string(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    } catch (const SafeFileError& error) {
        return error.code() == ENOENT || error.code() == ENOTDIR ? Read::missing : Read::unsafe;
    }
    const int fd = file.get();
    struct stat info {};
    // Asks the open descriptor and not the path, so the answer concerns the very file that is read
    // next.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > limit) {
        return Read::unsafe;
    }
    try {
        // One byte beyond the limit is requested so that a file that grew after fstat shows up as
        // too long instead of being cut silently. The text may be filled in that case, so it
        // counts only with Read::text.
        text = safe_file::readUpTo(fd, limit + 1, static_cast<std::size_t>(info.st_size));
    } catch (const SafeFileError&) {
        return Read::unsafe;
    }
    return text.size() > limit ? Read::unsafe : Read::text;
}

enum class Kind { missing, directory, file, other };

Kind kindOf(const std::filesystem::path& path) {
    struct stat info {};
    // lstat does not follow links, so a link is Kind::other whatever it leads to. So is a path
    // that cannot be examined, for instance for lack of permission; it must not pass for missing,
    // or the search would walk on past it.
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? Kind::missing : Kind::other;
    if (S_ISDIR(info.st_mode)) return Kind::directory;
    if (S_ISREG(info.st_mode)) return Kind::file;
    return Kind::other;
}

bool present(const std::filesystem::path& path) { return kindOf(path) != Kind::missing; }

// What Git checks before it takes a folder for a repository.
bool looksLikeGitDirectory(const std::filesystem::path& folder) {
    // The folder of a linked worktree holds a "commondir" file in place of its own objects and
    // refs, so that file stands for both. HEAD is required either way.
    bool common = present(folder / "commondir");
    return present(folder / "HEAD") && (common || present(folder / "objects")) && (common || present(folder / "refs"));
}

std::optional<std::string> firstLine(const std::filesystem::path& path) {
    std::string text;
    // The limit is on the whole file, so a longer one gives nullopt however short its first line
    // is. An empty line gives an empty string, which callers test for.
    if (readBounded(path, 4096, text) != Read::text) return std::nullopt;
    auto end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

}  // namespace

class GitConfiguration::Reader {
public:
    explicit Reader(GitConfiguration& result) : result_(result) {}

    void readFile(const std::filesystem::path& path, int depth) {
        if (!result_.readable_) return;
        // Ends include cycles: a file that includes itself is read at depths 0 to 10 and makes the
        // result unreadable at 11.
        if (depth > kIncludeDepth) return unsafe();
        std::string text;
        switch (readBounded(path, kFileLimit, text)) {
            case Read::missing:
                return;  // Git skips a missing file
            case Read::unsafe:
                return unsafe();
            case Read::text:
                break;
        }
        total_ += text.size();
        if (total_ > kTotalLimit) return unsafe();
        readText(text, path.parent_path(), depth);
    }

    // `folder` holds the file the text came from; empty when there is none.
    void readText(std::string_view text, const std::filesystem::path& folder, int depth) {
        // Collected during the parse and read after it. The order does not affect what is found,
        // since findings are only added: a program key that a later line sets to empty is still
        // reported.
        std::vector<std::filesystem::path> includes;
        bool parsed = Parser(text).parse([&](const Entry& entry) {
            if (isInclude(entry)) {
                auto target = includeTarget(entry.value, folder);
                if (target) {
                    includes.push_back(*target);
                } else {
                    // Skipping the include would hide a file that Git may well read, so the result
                    // becomes unreadable instead.
                    unsafe();
                }
                return;
            }
            if (entryNamesProgram(entry)) addOnce(result_.programKeys_, keyOf(entry));
            // Any variable in a filter subsection records the driver, even one that names no
            // program; a diff driver needs one of its two program variables.
            if (entry.subsection && entry.section == "filter") addOnce(result_.filterDrivers_, *entry.subsection);
            if (entry.subsection && entry.section == "diff" &&
                (entry.variable == "textconv" || entry.variable == "command")) {
                addOnce(result_.diffDrivers_, *entry.subsection);
            }
        });
        // Entries seen before the faulty line stay in the lists, beside the cleared flag.
        if (!parsed) return unsafe();
        for (const auto& include : includes) readFile(include, depth + 1);
    }

    void unsafe() { result_.readable_ = false; }

private:
    // Only a plain absolute or relative path is followed; "~" and "%(prefix)" depend on
    // the environment Git runs in.
    static std::optional<std::filesystem::path> includeTarget(const std::optional<std::string>& value,
                                                              const std::filesystem::path& folder) {
        if (!value || value->empty() || value->front() == '~' || value->rfind("%(", 0) == 0) return std::nullopt;
        std::filesystem::path path(*value);
        if (path.is_absolute()) return path;
        // Text passed to parse has no folder of its own, so a relative include in it cannot be
        // resolved.
        if (folder.empty()) return std::nullopt;
        return folder / path;
    }

    GitConfiguration& result_;
    std::size_t total_ = 0;
};

GitConfiguration GitConfiguration::parse(std::string_view text) {
    GitConfiguration result;
    // An include with an absolute path is still read from the disk, even though the text itself
    // came from memory.
    Reader(result).readText(text, {}, 0);
    return result;
}

GitConfiguration GitConfiguration::ofRepositoryAt(const std::filesystem::path& start) {
    GitConfiguration result;
    Reader reader(result);
    std::filesystem::path folder = paths::normal(start);
    while (true) {
        auto dotGit = folder / ".git";
        std::optional<std::filesystem::path> gitDirectory;
        switch (kindOf(dotGit)) {
            case Kind::directory:
                gitDirectory = dotGit;
                break;
            case Kind::file: {
                // "gitdir: <path>", as a linked worktree or a submodule has it.
                auto line = firstLine(dotGit);
                // The prefix "gitdir: " is 8 characters long, and what follows is the path. A
                // ".git" file without it makes the result unreadable, and the search does not go
                // on to the parent folder.
                if (!line || line->rfind("gitdir: ", 0) != 0 || line->size() == 8) {
                    reader.unsafe();
                    return result;
                }
                std::filesystem::path target(line->substr(8));
                gitDirectory = target.is_absolute() ? target : folder / target;
                break;
            }
            // Includes a ".git" that is a symbolic link, since kindOf does not follow it.
            case Kind::other:
                reader.unsafe();
                return result;
            case Kind::missing:
                // Recognises a bare repository, and also the ".git" folder itself when the search
                // starts somewhere inside it.
                if (looksLikeGitDirectory(folder)) gitDirectory = folder;
                break;
        }
        if (gitDirectory) {
            auto common = *gitDirectory;
            if (present(*gitDirectory / "commondir")) {
                auto line = firstLine(*gitDirectory / "commondir");
                if (!line || line->empty()) {
                    reader.unsafe();
                    return result;
                }
                std::filesystem::path target(*line);
                // With "../.." in /p/.git/worktrees/w/commondir, the shared folder is /p/.git, and
                // its config applies to the linked worktree too.
                common = target.is_absolute() ? target : *gitDirectory / target;
            }
            reader.readFile(common / "config", 0);
            // Belongs to the worktree's own folder, not the shared one. It is read whenever it
            // exists, whether or not the configuration enables it, and counts towards the same
            // total size.
            reader.readFile(*gitDirectory / "config.worktree", 0);
            return result;
        }
        // The parent of "/" is "/" again, so without this test the loop would not end. Finding no
        // repository returns the result as it was constructed.
        if (!folder.has_relative_path()) return result;
        folder = folder.parent_path();
    }
}

}  // namespace tessal

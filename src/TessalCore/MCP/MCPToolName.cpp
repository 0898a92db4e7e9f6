#include "TessalCore/MCP/MCPToolName.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Text.h"
#include "TessalCore/MCP/MCPToolNameWords.h"

namespace tessal::mcp_tool_names {
namespace {

bool isLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool isUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A letter, a number, or a mark that belongs to the letter before it ("de\u0301lete" is one
// word, not "de" and "lete").
bool isWordPart(char32_t scalar) { return text::isLetterOrNumber(scalar) || text::isMark(scalar); }

// Separators between a namespace and its method ("message.send", "records/put"): what
// follows one opens a step of its own.
bool opensNamespace(char32_t scalar) { return scalar == U'.' || scalar == U'/' || scalar == U':'; }

// Case and accents folded, and the Latin letters that have no accent to fold spelt in
// plain letters ("ı", "ø", "ł", "æ"), so that "kaldır" and "kjøp" are read.
std::string folded(std::string_view word) {
    std::string result;
    for (char32_t scalar : text::scalars(text::caseAndAccentFolded(word))) {
        switch (scalar) {
            case U'\u0131':
                result += "i";
                break;
            case U'\u00F8':
                result += "o";
                break;
            case U'\u0142':
                result += "l";
                break;
            case U'\u0111':
            case U'\u00F0':
                result += "d";
                break;
            case U'\u00E6':
                result += "ae";
                break;
            case U'\u0153':
                result += "oe";
                break;
            case U'\u00FE':
                result += "th";
                break;
            default:
                result += text::fromScalar(scalar);
        }
    }
    return result;
}

// A word this rule can read: ASCII letters and digits once folded. A word in another
// script, or one with a look-alike letter ("dеlete" with a Cyrillic "е"), cannot be told
// from a changing verb.
bool isPlain(std::string_view word) {
    return std::all_of(word.begin(), word.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

bool holdsDigit(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Word {
    std::string text;
    bool opensNamespace = false;
};

// Where a run of capitals that small letters follow ends: before its last capital, as
// in "HTTPPost" (http, post), or at the small letters, as in "getANDdelete" (get, and,
// delete). A name is read both ways, since either may hide a verb.
enum class CapitalRun { lastCapitalStartsNextWord, smallLettersStartNextWord };

// "runQuery2" -> "run", "query", "2": a word ends at every change of case (a camel-case
// hump, the end of a capital run as `run` says), between letters and digits, and at every
// character that is neither letter, number nor mark. Each word is folded.
std::vector<Word> words(const std::vector<char32_t>& scalars, CapitalRun run) {
    std::vector<Word> result;
    std::string current;
    bool namespaceBefore = false;
    auto finish = [&] {
        if (!current.empty()) result.push_back({folded(current), namespaceBefore && !result.empty()});
        if (!current.empty()) namespaceBefore = false;
        current.clear();
    };
    for (std::size_t index = 0; index < scalars.size(); ++index) {
        const char32_t scalar = scalars[index];
        if (!isWordPart(scalar)) {
            finish();
            if (opensNamespace(scalar)) namespaceBefore = true;
            continue;
        }
        if (index > 0 && text::isLetterOrNumber(scalar) && text::isLetterOrNumber(scalars[index - 1])) {
            const char32_t previous = scalars[index - 1];
            const bool smallNext = index + 1 < scalars.size() && isLower(scalars[index + 1]);
            const bool afterCapitalRun = index > 1 && isUpper(previous) && isUpper(scalars[index - 2]);
            const bool hump = isUpper(scalar) && (isLower(previous) || isDigit(previous));
            const bool runEnds = run == CapitalRun::lastCapitalStartsNextWord
                                     ? isUpper(scalar) && isUpper(previous) && smallNext
                                     : isLower(scalar) && afterCapitalRun;
            if (hump || runEnds || isDigit(scalar) != isDigit(previous)) finish();
        }
        current += text::fromScalar(scalar);
    }
    finish();
    return result;
}

// The listed words a word not listed itself is made of, when one of them may change
// something ("getanddelete", "listyborrar", "userdelete"); empty otherwise. A letter alone
// counts only as a joining word between two others.
std::vector<std::string> hiddenPieces(std::string_view word) {
    constexpr std::size_t longestPiece = 24;
    const std::size_t size = word.size();
    if (size < 4 || size > 128) return {};
    // From each position: whether the rest splits into listed words, whether it can hold a
    // changing one, and the length of the first word of the best split.
    std::vector<bool> splits(size + 1, false);
    std::vector<bool> changes(size + 1, false);
    std::vector<std::size_t> next(size + 1, 0);
    splits[size] = true;
    for (std::size_t start = size; start-- > 0;) {
        for (std::size_t length = std::min(longestPiece, size - start); length >= 1; --length) {
            const std::size_t end = start + length;
            if (!splits[end] || (start == 0 && end == size)) continue;
            const std::string_view piece = word.substr(start, length);
            const WordKind kind = kindOf(piece);
            if (kind == WordKind::unknown) continue;
            if (length == 1 && (kind != WordKind::joining || start == 0 || end == size)) continue;
            const bool withChange = isChangingKind(kind) || changes[end];
            if (!splits[start] || (withChange && !changes[start])) {
                splits[start] = true;
                changes[start] = withChange;
                next[start] = length;
            }
        }
    }
    if (!splits[0] || !changes[0]) return {};
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start < size; start += next[start])
        pieces.emplace_back(word.substr(start, next[start]));
    return pieces;
}

struct Token {
    std::string word;
    WordKind kind = WordKind::unknown;
    bool opensNamespace = false;
};

// A word not listed: the listed words it is made of, or a changing verb at its end.
void appendRead(std::vector<Token>& tokens, const Word& word) {
    const WordKind kind = kindOf(word.text);
    if (kind != WordKind::unknown) {
        tokens.push_back({word.text, kind, word.opensNamespace});
        return;
    }
    const auto pieces = hiddenPieces(word.text);
    for (std::size_t index = 0; index < pieces.size(); ++index)
        tokens.push_back({pieces[index], kindOf(pieces[index]), index == 0 && word.opensNamespace});
    if (!pieces.empty()) return;
    tokens.push_back(
        {word.text, endsWithChangingVerb(word.text) ? WordKind::changing : WordKind::unknown, word.opensNamespace});
}

// The words as read: neighbours that spell a changing verb together, one of them not a
// listed word ("de_lete", "u_p_d_a_t_e"), become that verb.
std::vector<Token> tokensOf(const std::vector<Word>& split) {
    constexpr std::size_t longestSpelling = 24;
    std::vector<Token> tokens;
    for (std::size_t start = 0; start < split.size();) {
        std::string spelt = split[start].text;
        bool unlisted = kindOf(spelt) == WordKind::unknown;
        std::size_t end = start + 1;
        bool joined = false;
        for (; end < split.size() && !split[end].opensNamespace; ++end) {
            spelt += split[end].text;
            unlisted = unlisted || kindOf(split[end].text) == WordKind::unknown;
            if (spelt.size() > longestSpelling) break;
            const WordKind kind = kindOf(spelt);
            if (unlisted && isChangingKind(kind)) {
                tokens.push_back({spelt, kind, split[start].opensNamespace});
                joined = true;
                break;
            }
        }
        if (joined) {
            start = end + 1;
            continue;
        }
        appendRead(tokens, split[start]);
        ++start;
    }
    return tokens;
}

// English joining words, which leave a step unnamed when they end the name ("get_and");
// the short ones of other languages also spell locales ("docs_en", "to_ja").
bool leavesAStepOpen(std::string_view word) {
    return word == "and" || word == "or" || word == "then" || word == "also" || word == "plus" || word == "else" ||
           word == "otherwise" || word == "nor" || word == "but" || word == "if" || word == "unless" ||
           word == "when" || word == "whenever" || word == "while";
}

// Whether the words as read change something. A step opens at the name's start, after a
// joining word and after a namespace separator.
bool readsAsChanging(const std::vector<Token>& tokens) {
    if (tokens.empty()) return true;
    std::size_t stepStart = 0;
    bool readingInStep = false;
    bool thingBefore = false;  // the word before names a thing
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const Token& token = tokens[index];
        if (token.opensNamespace) {
            stepStart = index;
            readingInStep = false;
        }
        const Token* previous = index > stepStart ? &tokens[index - 1] : nullptr;
        const Token* following = index + 1 < tokens.size() ? &tokens[index + 1] : nullptr;
        const bool afterJoining = index > 0 && tokens[index - 1].kind == WordKind::joining;
        const bool namesOneThing = following && nameOneThing(token.word, following->word);
        bool thing = token.kind == WordKind::thing;
        if (following && changeTogether(token.word, following->word,
                                        index + 2 < tokens.size() ? std::string_view(tokens[index + 2].word) : ""))
            return true;
        switch (token.kind) {
            case WordKind::joining:
                if (!following && leavesAStepOpen(token.word)) return true;
                // A letter alone ("a", "y", "i") joins the words of one step as often as two
                // steps ("retrieve-a-block"); the verbs of the languages that join with one
                // change wherever they stand.
                if (token.word.size() > 1) {
                    stepStart = index + 1;
                    readingInStep = false;
                }
                break;
            case WordKind::changing:
                return true;
            case WordKind::changingFirst:
                // "log_event", "jira_log_work"; "git_log", "audit_log_search", "log_entries".
                if (namesOneThing) {
                    thing = true;
                    break;
                }
                if (!previous) return true;
                if (!readingInStep && following && following->kind != WordKind::reading &&
                    (previous->kind == WordKind::product || previous->kind == WordKind::unknown))
                    return true;
                thing = true;
                break;
            case WordKind::changingOrThing:
            case WordKind::thingOrChanging: {
                if (namesOneThing) {
                    ++index;  // "pull request": one thing
                    thingBefore = true;
                    continue;
                }
                if (!previous) return true;
                if (isChangingMethod(previous->word, token.word)) return true;
                // A letter or a number alone before it ("get_xRun", "get_a1Run") names nothing it
                // could belong to; after a thing, a thing names a kind of it ("workflow_run") and a
                // verb says what is done to it ("issue_update").
                const bool wordBefore = previous->word.size() >= 2 && !holdsDigit(previous->word);
                thing = (thingBefore && token.kind == WordKind::thingOrChanging) || previous->word == "a" ||
                        (previous->kind == WordKind::qualifier && wordBefore) || (readingInStep && wordBefore);
                if (!thing) return true;
                break;
            }
            case WordKind::reading:
                readingInStep = true;
                break;
            case WordKind::unknown:
                if (afterJoining && isChangingIngForm(token.word)) return true;
                break;
            default:
                break;
        }
        thingBefore = thing;
    }
    return false;
}

// A run of letters and digits that writes digits for letters ("d3lete", "wr1te",
// "r3m0v3"): read with the letters the digits stand for.
bool digitsSpellAChange(std::string_view name) {
    std::vector<std::string> runs(1);
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            runs.back() += c;
        else if (!runs.back().empty())
            runs.emplace_back();
    }
    for (const std::string& run : runs) {
        const auto letters = std::count_if(run.begin(), run.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        if (!holdsDigit(run) || letters < 2 || run.size() > 64) continue;
        // "1" stands for "i" or "l"; every choice is read, for the first few ones.
        std::vector<std::string> spellings{""};
        for (char c : run) {
            static constexpr char kLetterOf[] = "oizeasbtbg";  // 0 1 2 3 4 5 6 7 8 9
            const char letter = c >= '0' && c <= '9' ? kLetterOf[c - '0'] : c;
            const std::size_t count = spellings.size();
            for (std::size_t index = 0; index < count; ++index) {
                if (c == '1' && spellings.size() < 16) spellings.push_back(spellings[index] + 'l');
                spellings[index] += letter;
            }
        }
        for (const std::string& spelling : spellings) {
            if (isChangingKind(kindOf(spelling)) || !hiddenPieces(spelling).empty() || endsWithChangingVerb(spelling))
                return true;
        }
    }
    return false;
}

}  // namespace

bool mayChange(std::string_view name) {
    const auto scalars = text::scalars(text::sanitizeUtf8(name));
    // A character that cannot be seen could join or split the words the reader sees.
    for (char32_t scalar : scalars)
        if (text::isHidden(scalar)) return true;
    for (CapitalRun run : {CapitalRun::lastCapitalStartsNextWord, CapitalRun::smallLettersStartNextWord}) {
        const auto split = words(scalars, run);
        for (const Word& word : split)
            if (!isPlain(word.text)) return true;
        if (readsAsChanging(tokensOf(split))) return true;
    }
    return digitsSpellAChange(folded(text::sanitizeUtf8(name)));
}

}  // namespace tessal::mcp_tool_names

#include "TessalCore/Web/TessalDesktopActionRequest.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "Platform/Immortal.h"
#include "Platform/Text.h"
#include "TessalCore/Web/TessalDesktopRequestWords.h"

namespace tessal::TessalDesktopActionRequest {
namespace {

using TessalDesktopRequestWords::anyWordOf;
using TessalDesktopRequestWords::containsAny;
using TessalDesktopRequestWords::isAny;
using TessalDesktopRequestWords::Role;
using TessalDesktopRequestWords::wordsOf;

// Verbs of two words, read as one ("bring up the calculator", "work out 15% of 80"); the
// opening ones also make the application after them the place of the action.
struct Phrasal {
    std::string_view verb;
    std::string_view particle;
    bool opens;
};
constexpr Phrasal phrasalVerbs[] = {
    {"bring", "up", true},  {"pull", "up", true},     {"fire", "up", true},     {"boot", "up", true},
    {"start", "up", true},  {"open", "up", true},     {"call", "up", true},     {"switch", "over", true},
    {"work", "out", false}, {"figure", "out", false}, {"look", "for", false},   {"search", "for", false},
    {"type", "in", false},  {"key", "in", false},     {"punch", "in", false},   {"clear", "out", false},
    {"wipe", "out", false}, {"look", "up", false},    {"write", "down", false}, {"jot", "down", false},
    {"fill", "in", false},  {"clean", "up", false}};

// How an application's name is written when it is the place of the action.
enum class Form {
    plain,      // an English noun after a place word or an opening verb: "in the calculator"
    name,       // a program's name: as plain, or with a Turkish ending after an apostrophe ("gedit'i")
    turkish,    // a Turkish noun with a case ending ("hesap makinesinde"), or before "ile"
    ukrainian,  // a Ukrainian stem, locative ("у калькуляторі") or after a place word or an opening verb
};

struct Term {
    std::string_view words;
    Form form;
};

constexpr Term applicationTerms[] = {
    {"calculator", Form::plain},
    {"editor", Form::plain},
    {"browser", Form::plain},
    {"terminal", Form::plain},
    {"file manager", Form::plain},
    {"gedit", Form::name},
    {"kate", Form::name},
    {"kwrite", Form::name},
    {"mousepad", Form::name},
    {"gnome-calculator", Form::name},
    {"gnome-text-editor", Form::name},
    {"gnome-terminal", Form::name},
    {"kcalc", Form::name},
    {"galculator", Form::name},
    {"konsole", Form::name},
    {"xterm", Form::name},
    {"firefox", Form::name},
    {"chrome", Form::name},
    {"chromium", Form::name},
    {"safari", Form::name},
    {"finder", Form::name},
    {"nautilus", Form::name},
    {"dolphin", Form::name},
    {"thunderbird", Form::name},
    {"outlook", Form::name},
    {"libreoffice", Form::name},
    {"xcode", Form::name},
    {"hesap makinesi", Form::turkish},
    {"hesap makinası", Form::turkish},
    {"düzenleyici", Form::turkish},
    {"düzenleyicisi", Form::turkish},
    {"tarayıcı", Form::turkish},
    {"tarayıcısı", Form::turkish},
    {"terminal", Form::turkish},
    {"dosya yöneticisi", Form::turkish},
    {"калькулятор", Form::ukrainian},
    {"редактор", Form::ukrainian},
    {"браузер", Form::ukrainian},
    {"веб-браузер", Form::ukrainian},
    {"термінал", Form::ukrainian},
};

// A word of the message: letters, digits, "-" and "_". An apostrophe inside a word ends
// its base; what follows is the ending Turkish writes on a name ("gedit'i", "3'ü").
struct Word {
    std::string base;
    bool suffixed = false;
    std::string ending;        // after the apostrophe: "i" of "gedit'i", "s" of "calculator's"
    bool opensClause = false;  // first of the text, or after ".", ",", ";", ":", "!", "?"
};

std::vector<Word> splitWords(std::string_view text) {
    std::vector<Word> words;
    Word current;
    bool inEnding = false;
    bool clause = true;
    auto finish = [&] {
        if (current.base.find_first_not_of("-_") != std::string::npos) {
            current.opensClause = clause;
            clause = false;
            words.push_back(std::move(current));
        }
        current = Word{};
        inEnding = false;
    };
    for (char32_t scalar : text::scalars(text)) {
        if (text::isLetterOrNumber(scalar) || scalar == U'-' || scalar == U'_') {
            text::appendScalar(inEnding ? current.ending : current.base, scalar);
        } else if ((scalar == U'\'' || scalar == U'\u2019') && !current.base.empty()) {
            inEnding = true;
            current.suffixed = true;
        } else {
            finish();
            if (scalar == U'.' || scalar == U',' || scalar == U';' || scalar == U':' || scalar == U'!' ||
                scalar == U'?' || scalar == U'\n')
                clause = true;
        }
    }
    finish();
    return words;
}

bool isPhrasal(const Word& word, const Phrasal& phrasal) {
    return word.base.size() == phrasal.verb.size() + 1 + phrasal.particle.size() &&
           text::startsWith(word.base, phrasal.verb) && text::endsWith(word.base, phrasal.particle) &&
           word.base[phrasal.verb.size()] == ' ';
}

bool isOpeningPhrasal(const Word& word) {
    return std::any_of(std::begin(phrasalVerbs), std::end(phrasalVerbs),
                       [&](const Phrasal& phrasal) { return phrasal.opens && isPhrasal(word, phrasal); });
}

// "typing" → "type", "opening" → "open", "dropping" → "drop": the action verb of an -ing
// form, or none.
std::optional<std::string> actionOfGerund(std::string_view word) {
    if (word.size() < 5 || !text::endsWith(word, "ing")) return std::nullopt;
    const std::string stem(word.substr(0, word.size() - 3));
    if (isAny(stem, Role::actionVerbs)) return stem;
    if (isAny(stem + "e", Role::actionVerbs)) return stem + "e";
    if (stem.size() >= 2 && stem[stem.size() - 1] == stem[stem.size() - 2] &&
        isAny(std::string_view(stem).substr(0, stem.size() - 1), Role::actionVerbs))
        return stem.substr(0, stem.size() - 1);
    return std::nullopt;
}

// Whether a word joined of two is a Turkish verb of a noun and "et": "iptal et".
bool isTurkishCompoundVerb(std::string_view word) {
    const std::size_t space = word.find(' ');
    return space != std::string_view::npos && isAny(word.substr(0, space), Role::turkishVerbNouns) &&
           isAny(word.substr(space + 1), Role::turkishLightVerbs);
}

// The message's words with each two-word verb joined into one ("bring up", "iptal et") and
// an -ing form after "mind" read as its verb ("mind typing" is "mind type").
std::vector<Word> requestWords(std::string_view text) {
    std::vector<Word> words = splitWords(text);
    std::vector<Word> joined;
    for (std::size_t index = 0; index < words.size(); ++index) {
        Word word = std::move(words[index]);
        if (index + 1 < words.size() && !word.suffixed) {
            const auto& next = words[index + 1];
            const bool compound = !next.opensClause && isAny(word.base, Role::turkishVerbNouns) &&
                                  isAny(next.base, Role::turkishLightVerbs);
            for (const auto& phrasal : phrasalVerbs) {
                if (compound || (word.base == phrasal.verb && next.base == phrasal.particle)) {
                    word.base += ' ';
                    word.base += next.base;
                    ++index;
                    break;
                }
            }
        }
        // "How about closing the calculator?" asks for it as "would you mind" does.
        const bool suggested = joined.size() >= 2 && joined.back().base == "about" &&
                               (joined[joined.size() - 2].base == "how" || joined[joined.size() - 2].base == "what");
        if (!joined.empty() && (isAny(joined.back().base, Role::gerundLeads) || suggested))
            if (auto verb = actionOfGerund(word.base)) word.base = std::move(*verb);
        joined.push_back(std::move(word));
    }
    // An aside between commas does not end its clause: the verb before it still has its object.
    for (std::size_t index = 1; index < joined.size(); ++index) {
        if (!joined[index].opensClause || !isAny(joined[index].base, Role::asides)) continue;
        std::size_t after = index + 1;
        while (after < joined.size() && !joined[after].opensClause && isAny(joined[after].base, Role::asides)) ++after;
        if (after < joined.size() && joined[after].opensClause) joined[after].opensClause = false;
    }
    return joined;
}

bool isActionVerb(const Word& word) {
    return isAny(word.base, Role::actionVerbs) || isTurkishCompoundVerb(word.base) ||
           std::any_of(std::begin(phrasalVerbs), std::end(phrasalVerbs),
                       [&](const Phrasal& phrasal) { return isPhrasal(word, phrasal); });
}

std::vector<std::string> termWords(std::string_view term) {
    std::vector<std::string> words;
    for (auto& word : splitWords(term)) words.push_back(std::move(word.base));
    return words;
}

bool isAsciiWordCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

bool namesSourceFile(std::string_view text) {
    for (std::size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1)) {
        if (dot == 0 || !isAsciiWordCharacter(text[dot - 1])) continue;
        std::size_t end = dot + 1;
        while (end < text.size() && isAsciiWordCharacter(text[end]) && text[end] != '-') ++end;
        if (isAny(text.substr(dot + 1, end - dot - 1), Role::sourceExtensions)) return true;
    }
    return false;
}

bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

// "calculator.add", "self.value", "add()": a name of the code, where a number ("3.14"),
// an address ("example.com") or a document ("todo.txt") is not.
bool namesCodeIdentifier(std::string_view text) {
    for (std::size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1)) {
        std::size_t start = dot;
        while (start > 0 && isAsciiWordCharacter(text[start - 1]) && text[start - 1] != '-') --start;
        std::size_t end = dot + 1;
        while (end < text.size() && isAsciiWordCharacter(text[end]) && text[end] != '-') ++end;
        if (dot - start < 2 || end - dot - 1 < 2 || !isIdentifierStart(text[start]) ||
            !isIdentifierStart(text[dot + 1]))
            continue;
        if (start > 0 && (text[start - 1] == '@' || text[start - 1] == '.' || text[start - 1] == '/')) continue;
        const std::string_view after = text.substr(dot + 1, end - dot - 1);
        if (isAny(after, Role::hostEndings) || isAny(after, Role::documentExtensions) ||
            isAny(after, Role::sourceExtensions))
            continue;
        return true;
    }
    for (std::size_t call = text.find("()"); call != std::string_view::npos; call = text.find("()", call + 1))
        if (call > 0 && isAsciiWordCharacter(text[call - 1])) return true;
    return text.find("::") != std::string_view::npos;
}

bool isDevelopmentRequest(std::string_view text, const std::vector<Word>& words) {
    if (namesSourceFile(text) || namesCodeIdentifier(text) || containsAny(text, Role::codePhrases) ||
        containsAny(text, Role::developmentPhrases))
        return true;
    // Each part of a joined word too: «bash-скрипт», "shell-script".
    return std::any_of(words.begin(), words.end(), [](const Word& word) {
        const auto parts = text::split(word.base, "-");
        return std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
            return isAny(part, Role::developmentWords) || anyWordOf(Role::developmentStems, [&](std::string_view stem) {
                       return text::startsWith(part, stem);
                   });
        });
    });
}

// The word before `index` that is not a modifier or an aside, or none.
const Word* placeBefore(const std::vector<Word>& words, std::size_t index) {
    while (index > 0) {
        --index;
        if (!isAny(words[index].base, Role::modifiers) && !isAny(words[index].base, Role::asides)) return &words[index];
    }
    return nullptr;
}

bool isPlace(const Word* before) {
    return before && (isAny(before->base, Role::placeWords) || isAny(before->base, Role::openingVerbs) ||
                      isOpeningPhrasal(*before));
}

// Whether the application starting at `start` owns what is acted on: it follows a part
// of a window ("екран калькулятора", "вікні gedit") or "of" after one ("the display of
// the calculator").
bool ownsPart(const std::vector<Word>& words, std::size_t start) {
    const Word* before = placeBefore(words, start);
    if (!before) return false;
    if (isAny(before->base, Role::ownedParts)) return true;
    if (before->base != "of") return false;
    std::size_t index = static_cast<std::size_t>(before - words.data());
    while (index > 0 && isAny(words[index - 1].base, Role::articles)) --index;
    return index > 0 && isAny(words[index - 1].base, Role::ownedParts);
}

// Whether the term whose last word is `last` (its written form `stem`) stands as the
// place of the action, or as the owner of what is acted on.
bool standsAsPlace(Form form, const Word& last, std::string_view stem, const Word* before, const Word* after,
                   bool owner) {
    switch (form) {
        case Form::plain:
            return last.base == stem && (isPlace(before) || owner || (last.suffixed && last.ending == "s"));
        case Form::name:
            return last.base == stem &&
                   (last.suffixed || isPlace(before) || owner || (after && isAny(after->base, Role::turkishFollowers)));
        case Form::turkish: {
            if (!text::startsWith(last.base, stem)) return false;
            const std::string_view ending = std::string_view(last.base).substr(stem.size());
            if (ending.empty()) return last.suffixed || (after && isAny(after->base, Role::turkishFollowers));
            return isAny(ending, Role::turkishEndings);
        }
        case Form::ukrainian: {
            if (!text::startsWith(last.base, stem)) return false;
            const std::string_view ending = std::string_view(last.base).substr(stem.size());
            if (!isAny(ending, Role::ukrainianEndings)) return false;
            // The locative («у калькуляторі») or the instrumental («обчисли калькулятором»).
            return ending == "і" || ending == "ах" || ending == "ом" || isPlace(before) ||
                   (owner && (ending == "а" || ending == "у"));
        }
    }
    return false;
}

// The words of each of `applicationTerms`, in its order, made once and never destroyed.
const std::vector<std::vector<std::string>>& applicationTermParts() {
    static const auto& parts = immortal([] {
        std::vector<std::vector<std::string>> made;
        for (const auto& term : applicationTerms) made.push_back(termWords(term.words));
        return made;
    });
    return parts;
}

bool namesApplicationAsPlace(const std::vector<Word>& words, const std::vector<std::string>& parts, Form form) {
    if (parts.empty() || parts.size() > words.size()) return false;
    for (std::size_t start = 0; start + parts.size() <= words.size(); ++start) {
        bool leading = true;
        for (std::size_t part = 0; part + 1 < parts.size() && leading; ++part)
            leading = words[start + part].base == parts[part];
        if (!leading) continue;
        const std::size_t lastIndex = start + parts.size() - 1;
        const Word* after = lastIndex + 1 < words.size() ? &words[lastIndex + 1] : nullptr;
        // "the editor of the journal" is a person; "gedit ile ilgili" is the topic.
        if (after && (after->base == "of" || (after->base == "ile" && lastIndex + 2 < words.size() &&
                                              text::startsWith(words[lastIndex + 2].base, "ilgili"))))
            continue;
        if (standsAsPlace(form, words[lastIndex], parts.back(), placeBefore(words, start), after,
                          ownsPart(words, start)))
            return true;
    }
    return false;
}

// "gedit: type hello", "Hesap makinesi: 2 ile 3'ü topla": the application alone before a
// colon addresses the request to it.
// The words before the colon (or a dash) that addresses the request ("gedit: type
// hello"), without modifiers; empty when nothing is addressed, or when what follows asks
// about it ("calculator: what does it do?").
constexpr std::string_view dashes[] = {" - ", " \u2014 ", " \u2013 "};

std::vector<std::string> addressedWords(std::string_view lowered) {
    std::size_t colon = lowered.find(':');
    std::size_t separator = 1;
    // "Calculator - multiply 5 by 5", "gedit — type hello" address it as a colon does.
    for (std::string_view dash : dashes) {
        const std::size_t at = lowered.find(dash);
        if (at != std::string_view::npos && at < colon) {
            colon = at;
            separator = dash.size();
        }
    }
    std::vector<std::string> head;
    if (colon == std::string_view::npos || colon == 0) return head;
    const auto rest = requestWords(lowered.substr(colon + separator));
    if (rest.empty() || isAny(rest.front().base, Role::interrogatives)) return head;
    // «gedit — мій улюблений редактор», "gedit: a text editor for GNOME": what follows says
    // what it is; a request after the mark has its verb or its sum ("Calculator: 3 times 9").
    const char first = rest.front().base.front();
    if (!std::any_of(rest.begin(), rest.end(), isActionVerb) && !(first >= '0' && first <= '9')) return head;
    for (auto& word : splitWords(lowered.substr(0, colon)))
        if (!isAny(word.base, Role::modifiers)) head.push_back(std::move(word.base));
    return head;
}

bool addressesApplication(const std::vector<std::string>& addressed, const std::vector<std::string>& parts) {
    return !addressed.empty() && addressed == parts;
}

// Applications named by what they are, whatever the verb: each candidate is the words of
// a name; its last word may carry a Turkish or Ukrainian ending, or be misspelt.
enum class Strength {
    acted,  // names an application wherever it stands as the place, owner or object of the action
    named,  // an ordinary word ("Files", "Logs") or a keyword: only beside a word for an application
};

struct Candidate {
    std::vector<std::string> parts;
    Strength strength;
    bool misspellable;
    // A program's own name, which names its application even before another noun ("the
    // gedit theme", "gedit belgesini", «тему gedit»), where a kind would not ("the
    // terminal velocity").
    bool program = false;
    char32_t firstLetter = 0;  // of the last word
};

// Optimal string alignment distance between two words, in letters.
std::size_t editDistance(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    const std::size_t width = b.size() + 1;
    thread_local std::vector<std::size_t> d;
    d.assign((a.size() + 1) * width, 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
    for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(a.size(), b.size());
}

bool isCyrillic(char32_t scalar) { return scalar >= 0x0400 && scalar <= 0x04FF; }

bool isCyrillicWord(std::string_view word) {
    const auto letters = text::scalars(word);
    return !letters.empty() && isCyrillic(letters.front());
}

bool isTurkishRemainder(std::string_view rest) {
    if (rest.empty()) return false;
    for (std::string_view possessive : wordsOf(Role::turkishPossessives)) {
        if (!text::startsWith(rest, possessive)) continue;
        const std::string_view ending = rest.substr(possessive.size());
        if ((ending.empty() && !possessive.empty()) || isAny(ending, Role::turkishEndings)) return true;
    }
    return false;
}

// As `isTurkishRemainder`, after a plural too: "pencereleri", "pencerelerde".
bool isTurkishWindowRemainder(std::string_view rest) {
    for (std::string_view plural : {"ler", "lar"})
        if (text::startsWith(rest, plural) &&
            (rest.size() == plural.size() || isTurkishRemainder(rest.substr(plural.size()))))
            return true;
    return isTurkishRemainder(rest);
}

// The Ukrainian stem of a word: without its last vowels ("програма" → "програм").
std::string_view ukrainianStem(std::string_view word) {
    bool stripped = true;
    while (stripped) {
        stripped = false;
        for (std::string_view vowel : wordsOf(Role::ukrainianVowels)) {
            if (word.size() > vowel.size() && text::endsWith(word, vowel)) {
                word.remove_suffix(vowel.size());
                stripped = true;
            }
        }
    }
    return word;
}

// How a word of the message stands for `part`: not at all, as written, with an ending
// ("makinesini", «калькулятора», «калькулятор-у»), or misspelt by a letter or two.
struct WordMatch {
    bool found = false;
    std::string ending;  // what follows the name ("" when none, "ni", "і")
};

WordMatch matchWord(const Word& word, std::string_view part, bool misspellable) {
    if (word.base == part) return {true, ""};
    if (isCyrillicWord(part)) {
        const std::string_view stem = ukrainianStem(part);
        if (text::scalarCount(stem) >= 4 && text::startsWith(word.base, stem)) {
            std::string rest = word.base.substr(stem.size());
            if (text::startsWith(rest, "-")) rest.erase(0, 1);
            // The stem's own vowels come back in the ending: "програм" + "у".
            const std::string_view own = std::string_view(part).substr(stem.size());
            if (!own.empty() && text::startsWith(rest, own) && rest.size() > own.size()) rest.erase(0, own.size());
            if (rest == own) return {true, ""};
            const auto letters = text::scalars(rest);
            if (letters.size() <= 3 && std::all_of(letters.begin(), letters.end(), isCyrillic)) return {true, rest};
        }
    } else if (text::startsWith(word.base, part)) {
        const std::string_view rest = std::string_view(word.base).substr(part.size());
        if (text::scalarCount(part) >= 5 && isTurkishRemainder(rest)) return {true, std::string(rest)};
        // A longer word that begins with the name is another word ("editors", "calculators").
        return {};
    }
    if (!misspellable) return {};
    // A misspelling keeps the name's length within two letters, or three more for an ending.
    const std::size_t writtenLength = text::scalarCount(word.base);
    const std::size_t nameLength = text::scalarCount(part);
    if (writtenLength + 2 < nameLength || writtenLength > nameLength + 5) return {};
    const auto written = text::scalars(word.base);
    const auto name = text::scalars(part);
    if (name.size() < 5 || written.size() < 4 || written.front() != name.front()) return {};
    if (text::startsWith(part, word.base)) return {};  // "browse" is not "browser"
    if (!isCyrillicWord(part))
        for (std::string_view ending : wordsOf(Role::inflectedEndings))
            if (text::endsWith(word.base, ending) && !text::endsWith(part, ending)) return {};
    const std::size_t allowed = name.size() >= 8 ? 2 : 1;
    if (editDistance(written, name) <= allowed) return {true, ""};
    if (!isCyrillicWord(part)) {
        // "makinsinde": a misspelt name with its Turkish ending.
        for (std::string_view ending : wordsOf(Role::turkishEndings)) {
            if (!text::endsWith(word.base, ending) || word.base.size() - ending.size() < part.size() - 1) continue;
            if (editDistance(text::scalars(std::string_view(word.base).substr(0, word.base.size() - ending.size())),
                             name) <= 1)
                return {true, std::string(ending)};
        }
    }
    if (isCyrillicWord(part)) {
        // «калькулятрі»: a misspelt stem with its ending.
        for (std::size_t cut = 1; cut <= 3 && cut < written.size(); ++cut) {
            const std::vector<char32_t> stem(written.begin(), written.end() - static_cast<std::ptrdiff_t>(cut));
            if (editDistance(stem, name) <= allowed)
                return {true, text::fromScalars(std::vector<char32_t>(written.end() - static_cast<std::ptrdiff_t>(cut),
                                                                      written.end()))};
        }
    }
    return {};
}

// The index of the word before `index` that is not a modifier, or `index` itself.
std::size_t indexBefore(const std::vector<Word>& words, std::size_t index) {
    const Word* before = placeBefore(words, index);
    return before ? static_cast<std::size_t>(before - words.data()) : index;
}

// Whether the word at `index` is a verb that opens its clause ("Reset the calculator",
// "Hey, switch the calculator to …").
bool opensClauseAsVerb(const std::vector<Word>& words, std::size_t index) {
    // "Tidy up the scratchpad": the verb before its particle.
    if (index > 0 && !words[index].opensClause && isAny(words[index].base, Role::verbParticles)) --index;
    const Word& verb = words[index];
    if (isAny(verb.base, Role::notActingVerbs) || isAny(verb.base, Role::interrogatives) ||
        isAny(verb.base, Role::placeWords) || isAny(verb.base, Role::topicWords) ||
        isAny(verb.base, Role::clauseFillers) || isAny(verb.base, Role::subjectPronouns))
        return false;
    std::size_t at = index;
    while (at > 0 && !words[at].opensClause && isAny(words[at - 1].base, Role::clauseFillers)) --at;
    return words[at].opensClause;
}

// Whether the clause that holds `index` begins with a speaker's statement ("I work in
// the terminal all day").
bool inStatement(const std::vector<Word>& words, std::size_t index) {
    std::size_t at = index;
    while (at > 0 && !words[at].opensClause) --at;
    return isAny(words[at].base, Role::subjectPronouns);
}

// How the candidate stands in the message: beside a word for an application ("the Files
// app", "gedit penceresi", «вікно gedit»), and as the place, owner or object of the action.
struct Standing {
    bool named = false;
    bool acted = false;
};

// The message's words by their first letter: a name, written, declined or misspelt,
// keeps its first letter, so a candidate only looks at the words that share it.
// Each distinct word is compared with a name once, wherever it stands.
struct SameWords {
    std::string_view base;
    std::vector<std::size_t> positions;
};
using WordsByFirstLetter = std::unordered_map<char32_t, std::vector<SameWords>>;

char32_t firstLetter(std::string_view word) { return word.empty() ? 0 : text::scalarAt(word, 0).value; }

WordsByFirstLetter wordsByFirstLetter(const std::vector<Word>& words) {
    WordsByFirstLetter index;
    std::unordered_map<std::string_view, std::pair<char32_t, std::size_t>> groups;
    for (std::size_t at = 0; at < words.size(); ++at) {
        const std::string_view base = words[at].base;
        const auto found = groups.find(base);
        if (found != groups.end()) {
            index[found->second.first][found->second.second].positions.push_back(at);
            continue;
        }
        const char32_t letter = firstLetter(base);
        auto& sharing = index[letter];
        groups.emplace(base, std::make_pair(letter, sharing.size()));
        sharing.push_back({base, {at}});
    }
    return index;
}

// The number of words of the longest phrase of `role` that begins at `at`, or 0.
std::size_t phraseAt(const std::vector<Word>& words, std::size_t at, Role role) {
    std::size_t longest = 0;
    for (const auto& phrase : TessalDesktopRequestWords::phrasesOf(role)) {
        if (phrase.size() <= longest || at + phrase.size() > words.size()) continue;
        bool same = true;
        for (std::size_t part = 0; part < phrase.size() && same; ++part) same = words[at + part].base == phrase[part];
        if (same) longest = phrase.size();
    }
    return longest;
}

// The number of words of the longest phrase of `role` that ends right before `end`, or 0.
std::size_t phraseEndingAt(const std::vector<Word>& words, std::size_t end, Role role) {
    std::size_t longest = 0;
    for (const auto& phrase : TessalDesktopRequestWords::phrasesOf(role)) {
        if (phrase.size() <= longest || phrase.size() > end) continue;
        bool same = true;
        for (std::size_t part = 0; part < phrase.size() && same; ++part)
            same = words[end - phrase.size() + part].base == phrase[part];
        if (same) longest = phrase.size();
    }
    return longest;
}

// Calls `found` with the first and last index and the match of the last word of each place
// where the candidate's name stands in the message.
template <typename Found>
void forEachPlaceOf(const std::vector<Word>& words, const WordsByFirstLetter& byFirstLetter, const Candidate& candidate,
                    const Found& found) {
    const auto& parts = candidate.parts;
    const auto sharing = byFirstLetter.find(candidate.firstLetter);
    if (parts.empty() || sharing == byFirstLetter.end()) return;
    for (const auto& same : sharing->second) {
        const WordMatch match = matchWord(words[same.positions.front()], parts.back(), candidate.misspellable);
        if (!match.found) continue;
        for (const std::size_t lastIndex : same.positions) {
            if (lastIndex + 1 < parts.size()) continue;
            const std::size_t start = lastIndex + 1 - parts.size();
            bool leading = true;
            for (std::size_t part = 0; part + 1 < parts.size() && leading; ++part)
                leading = matchWord(words[start + part], parts[part], false).found;
            if (leading) found(start, lastIndex, match);
        }
    }
}

Standing standingOf(const std::vector<Word>& words, const WordsByFirstLetter& byFirstLetter,
                    const Candidate& candidate) {
    const auto& parts = candidate.parts;
    Standing standing;
    forEachPlaceOf(
        words, byFirstLetter, candidate, [&](std::size_t start, std::size_t lastIndex, const WordMatch& match) {
            const Word& last = words[lastIndex];
            const Word* before = start > 0 ? &words[start - 1] : nullptr;
            const Word* after =
                lastIndex + 1 < words.size() && !words[lastIndex + 1].opensClause ? &words[lastIndex + 1] : nullptr;
            const Word* place = placeBefore(words, start);
            const bool owner = ownsPart(words, start);
            if (before && isAny(before->base, Role::indefinites)) return;
            // "except gedit", "other than the calculator", «крім gedit», "gedit dışında".
            std::size_t unmarked = start;
            while (unmarked > 0 && isAny(words[unmarked - 1].base, Role::articles)) --unmarked;
            if (phraseEndingAt(words, unmarked, Role::exceptionsBefore) > 0 ||
                (after && isAny(after->base, Role::exceptionsAfter)))
                return;
            // "Wait until gedit opens", "wait for the calculator to start": the desktop is watched.
            const std::size_t placeAt = place ? static_cast<std::size_t>(place - words.data()) : 0;
            const bool waits = std::any_of(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(placeAt),
                                           [](const Word& word) { return isAny(word.base, Role::delayVerbs); });
            if (place && waits &&
                (isAny(place->base, Role::awaitWords) ||
                 (place->base == "for" && isAny(words[placeAt - 1].base, Role::delayVerbs)))) {
                standing.acted = true;
                return;
            }
            if (place && isAny(place->base, Role::topicWords) && !owner) return;
            // "hesap makinesi hakkında", "gedit ile ilgili": the topic.
            const bool related = after && after->base == "ile" && lastIndex + 2 < words.size() &&
                                 text::startsWith(words[lastIndex + 2].base, "ilgili");
            if (after && (isAny(after->base, Role::topicWordsAfter) || after->base == "of" || related)) return;
            if ((after &&
                 (isAny(after->base, Role::applicationNounsAfter) || isAny(after->base, Role::turkishFollowers))) ||
                (place && isAny(place->base, Role::applicationNounsBefore)))
                standing.named = true;
            const Word* state = after && (after->base == "is" || after->base == "was") && lastIndex + 2 < words.size()
                                    ? &words[lastIndex + 2]
                                    : after;
            if ((state && isAny(state->base, Role::openStatesAfter)) ||
                (place && isAny(place->base, Role::openStatesBefore))) {
                standing.acted = true;
                return;
            }
            if (inStatement(words, start)) return;
            const bool cyrillic = isCyrillicWord(parts.back());
            const std::size_t placeIndex = indexBefore(words, start);
            const bool openingVerb = place && (isAny(place->base, Role::openingVerbs) || isOpeningPhrasal(*place));
            const bool spoken = placeIndex > 0 && isAny(words[placeIndex - 1].base, Role::subjectPronouns);
            // "Send a note to my editor": an editor one writes to is a person.
            const bool person = place && (place->base == "to" || place->base == "до") && parts.size() == 1 &&
                                (parts.back() == "editor" || parts.back() == "редактор");
            const bool placed = place && !person && (isAny(place->base, Role::placeWords) || (openingVerb && !spoken));
            // A Turkish case ending ("makinesini", "gedit'teki"), a Ukrainian locative
            // («калькуляторі»), or an English owner ("the calculator's display").
            const bool ending = !match.ending.empty() && (!cyrillic || match.ending == "і" || match.ending == "ах");
            const bool owned = owner || (after && isAny(after->base, Role::ownedParts)) || (last.suffixed && !cyrillic);
            // "Make gedit fullscreen", "make the calculator bigger", «зроби калькулятор більшим»:
            // its state, not a new one.
            const bool madeInto =
                place && after &&
                ((place->base == "make" && (isAny(after->base, Role::windowStates) ||
                                            (text::endsWith(after->base, "er") && after->base.size() > 4))) ||
                 ((place->base == "зроби" || place->base == "зробіть") &&
                  (text::endsWith(after->base, "им") || text::endsWith(after->base, "ою"))));
            // "Hey gedit, save the file": called by its name.
            const bool called = before && isAny(before->base, Role::greetings) && before->opensClause &&
                                lastIndex + 1 < words.size() && words[lastIndex + 1].opensClause;
            const bool causative = place && (isAny(place->base, Role::causativeVerbs) || madeInto);
            // The object stands in its verb's clause: in "gedit, vim and kate are editors" the
            // first name is no verb of the next.
            const bool object =
                place && placeIndex < start && !words[start].opensClause && (!cyrillic || match.ending.empty()) &&
                (!after || candidate.program || causative || isAny(after->base, Role::objectFollowers)) &&
                (madeInto || opensClauseAsVerb(words, placeIndex));
            // "gedit belgesini": a Turkish possessive after a program names what it holds; in a
            // Ukrainian sentence a noun before it does («тему gedit»).
            const bool compound =
                candidate.program &&
                ((after && anyWordOf(Role::turkishPossessives,
                                     [&](std::string_view possessive) {
                                         // "si", "sı", "su", "sü": what a vowel's possessive is.
                                         if (!text::startsWith(possessive, "s")) return false;
                                         return text::endsWith(after->base, possessive) ||
                                                anyWordOf(Role::turkishEndings, [&](std::string_view ending) {
                                                    return text::endsWith(
                                                        after->base, std::string(possessive) + std::string(ending));
                                                });
                                     })) ||
                 (place && placeIndex < start && isCyrillicWord(place->base) && !isAny(place->base, Role::placeWords) &&
                  !opensClauseAsVerb(words, placeIndex)));
            // «режим калькулятора»: the application in the genitive after what it holds.
            const bool genitive = cyrillic && (match.ending == "а" || match.ending == "у") && place &&
                                  placeIndex < start && isCyrillicWord(place->base) &&
                                  !isAny(place->base, Role::placeWords) && !opensClauseAsVerb(words, placeIndex);
            if (ending || placed || owned || object || compound || genitive || called) standing.acted = true;
        });
    return standing;
}

// The words of a name as the message's words are split, lower-cased.
std::vector<std::string> candidateParts(std::string_view name) {
    return termWords(TessalDesktopRequestWords::lowered(name));
}

// An installed name that is an ordinary word ("Files", "Logs", "Office") stands for its
// application only beside a word for one; a program's own name ("gedit", "KWrite",
// "gnome-calculator") or a name of several words stands for it wherever it is acted on.
bool isDistinctive(std::string_view name, const std::vector<std::string>& parts,
                   const std::vector<std::string>& programs) {
    if (parts.size() > 1) return true;
    const auto letters = text::scalars(name);
    bool capitalised = !letters.empty() &&
                       text::uppercased(text::fromScalar(letters.front())) == text::fromScalar(letters.front()) &&
                       text::lowercased(text::fromScalar(letters.front())) != text::fromScalar(letters.front());
    for (std::size_t index = 1; index < letters.size(); ++index) {
        const std::string letter = text::fromScalar(letters[index]);
        if (!text::isLetterOrNumber(letters[index]) || text::lowercased(letter) != letter) capitalised = false;
    }
    if (!capitalised) return true;
    const std::string lowered = text::lowercased(name);
    return std::binary_search(programs.begin(), programs.end(), lowered);
}

// A window's title in its parts: "*todo.txt (~/Documents) - gedit" → "todo.txt", "gedit".
std::vector<std::string> titleParts(std::string_view title) {
    std::string plain;
    int depth = 0;
    for (char c : title) {
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (depth == 0)
            plain += c;
    }
    for (std::string_view dash : {" \u2014 ", " \u2013 ", " | "}) plain = text::replacingAll(plain, dash, " - ");
    std::vector<std::string> parts;
    for (const auto& part : text::split(plain, " - ")) {
        std::string trimmed = text::trimmed(part);
        while (text::startsWith(trimmed, "*") || text::startsWith(trimmed, "\u2022"))
            trimmed.erase(0, text::startsWith(trimmed, "*") ? 1 : std::string_view("\u2022").size());
        if (text::scalarCount(trimmed) >= 3 && text::scalarCount(trimmed) <= 60)
            parts.push_back(text::trimmed(trimmed));
    }
    return parts;
}

// The Latin letters of a Cyrillic word, or none when it is not one.
std::optional<std::string> transliterated(std::string_view word) {
    if (!isCyrillicWord(word)) return std::nullopt;
    std::string latin;
    for (char32_t scalar : text::scalars(word)) {
        const std::string letter = text::fromScalar(scalar);
        bool found = false;
        for (std::string_view pair : wordsOf(Role::transliterations)) {
            const std::size_t equals = pair.find('=');
            if (pair.substr(0, equals) != letter) continue;
            latin += pair.substr(equals + 1);
            found = true;
            break;
        }
        if (!found) latin += letter;
    }
    return latin;
}

// Whether `keyword` is one of the programs written in Cyrillic letters.
bool spellsAnyOf(std::string_view keyword, const std::vector<std::string>& programs) {
    const auto latin = transliterated(keyword);
    if (!latin || text::scalarCount(*latin) < 4) return false;
    const auto letters = text::scalars(*latin);
    return std::any_of(programs.begin(), programs.end(),
                       [&](const std::string& program) { return editDistance(letters, text::scalars(program)) <= 1; });
}

// The names written as a program is: one lower-case word ("gedit", "gnome-calculator").
std::vector<std::string> programsOf(const TessalDesktopApplicationNames& applications) {
    std::vector<std::string> programs;
    for (const auto& name : applications.names) {
        const std::string lowered = text::lowercased(text::trimmed(name));
        if (lowered.find(' ') == std::string::npos && lowered == name) programs.push_back(lowered);
    }
    std::sort(programs.begin(), programs.end());
    return programs;
}

std::vector<Candidate> candidatesOf(const TessalDesktopApplicationNames& applications) {
    std::vector<Candidate> candidates;
    for (const auto& term : applicationTerms) {
        auto parts = termWords(term.words);
        const bool misspellable = isAny(parts.back(), Role::misspellableTerms);
        candidates.push_back({std::move(parts), Strength::acted, misspellable, term.form == Form::name});
    }
    const auto programs = programsOf(applications);
    auto add = [&](std::string_view name, Strength strength, bool misspellable, bool program) {
        const std::string lowered = text::lowercased(text::trimmed(name));
        if (text::scalarCount(lowered) < 3 || isAny(lowered, Role::launcherPrograms)) return;
        auto parts = candidateParts(name);
        if (parts.empty() || parts.size() > 6) return;
        candidates.push_back({std::move(parts), strength, misspellable, program});
    };
    for (const auto& name : applications.names) {
        const auto parts = candidateParts(name);
        const bool distinctive = isDistinctive(text::trimmed(name), parts, programs);
        add(name, distinctive ? Strength::acted : Strength::named, true, distinctive && parts.size() == 1);
    }
    for (const auto& keyword : applications.keywords) {
        // «гедіт»: an entry's own spelling of its program in another script names it as the program does.
        const bool spellsProgram = spellsAnyOf(text::lowercased(text::trimmed(keyword)), programs);
        add(keyword, spellsProgram ? Strength::acted : Strength::named, false, spellsProgram);
    }
    for (const auto& title : applications.windowTitles)
        for (const auto& part : titleParts(title)) {
            const auto parts = candidateParts(part);
            add(part, parts.size() > 1 ? Strength::acted : Strength::named, false, false);
        }
    return candidates;
}

// The candidates made of the names last asked about, with the names' fingerprint: the same
// names come with every request until a worker reads them again, and that worker makes
// them (prepare), so that the send that asks next finds them made. Shared by every thread
// and never changed once made.
struct PreparedCandidates {
    std::size_t fingerprint = 0;
    std::vector<Candidate> candidates;
    // The words of each name that may be addressed before the request ("gedit, close the tab").
    std::vector<std::vector<std::string>> addressable;
    // The words of each name of three letters or more, lower-cased; the first words of the
    // names and kinds, sorted.
    std::vector<std::vector<std::string>> nameParts;
    std::vector<std::string> firstWords;
};

std::atomic<std::shared_ptr<const PreparedCandidates>>& preparedCandidates() {
    // A worker may still prepare while the process exits, so this is never destroyed.
    static auto& prepared = immortal<std::atomic<std::shared_ptr<const PreparedCandidates>>>();
    return prepared;
}

std::size_t fingerprintOf(const TessalDesktopApplicationNames& applications) {
    std::size_t fingerprint = 0;
    auto mix = [&](const std::vector<std::string>& list) {
        fingerprint = fingerprint * 1000003u ^ list.size();
        for (const auto& item : list) fingerprint = fingerprint * 1000003u ^ std::hash<std::string>{}(item);
    };
    mix(applications.names);
    mix(applications.keywords);
    mix(applications.windowTitles);
    return fingerprint;
}

std::shared_ptr<const PreparedCandidates> cachedCandidates(const TessalDesktopApplicationNames& applications) {
    const std::size_t fingerprint = fingerprintOf(applications);
    if (auto known = preparedCandidates().load(); known && known->fingerprint == fingerprint) return known;
    auto made = std::make_shared<PreparedCandidates>();
    made->fingerprint = fingerprint;
    made->candidates = candidatesOf(applications);
    for (auto& candidate : made->candidates) candidate.firstLetter = firstLetter(candidate.parts.back());
    for (const auto& parts : applicationTermParts()) {
        made->addressable.push_back(parts);
        made->firstWords.push_back(parts.front());
    }
    const auto programs = programsOf(applications);
    for (const auto& name : applications.names) {
        auto parts = candidateParts(name);
        if (!parts.empty()) made->firstWords.push_back(parts.front());
        if (text::scalarCount(name) >= 3 && isDistinctive(text::trimmed(name), parts, programs))
            made->addressable.push_back(std::move(parts));
        if (const std::string written = TessalDesktopRequestWords::lowered(name); written.size() >= 3)
            made->nameParts.push_back(termWords(written));
    }
    std::sort(made->firstWords.begin(), made->firstWords.end());
    preparedCandidates().store(made);
    return made;
}

// Where the names of this desktop's applications (not the ordinary words among them) begin
// and end in the message.
struct NamedPositions {
    std::vector<char> starts;
    std::vector<char> ends;
};

NamedPositions namedApplications(const std::vector<Word>& words, const WordsByFirstLetter& byFirstLetter,
                                 const PreparedCandidates& prepared) {
    NamedPositions named{std::vector<char>(words.size(), 0), std::vector<char>(words.size(), 0)};
    for (const auto& candidate : prepared.candidates) {
        if (candidate.strength != Strength::acted) continue;
        forEachPlaceOf(words, byFirstLetter, candidate, [&](std::size_t start, std::size_t last, const WordMatch&) {
            named.starts[start] = 1;
            named.ends[last] = 1;
        });
    }
    return named;
}

// "Calculater: 3 times 9": addressed by a name misspelt.
bool addressesMisspelt(const std::vector<std::string>& addressed, const Candidate& candidate) {
    if (!candidate.misspellable || addressed.size() != candidate.parts.size()) return false;
    for (std::size_t index = 0; index < addressed.size(); ++index) {
        Word word;
        word.base = addressed[index];
        if (!matchWord(word, candidate.parts[index], true).found) return false;
    }
    return candidate.strength == Strength::acted;
}

bool namesApplicationInUse(const std::vector<Word>& words, const std::vector<std::string>& addressed,
                           const WordsByFirstLetter& byFirstLetter, const PreparedCandidates& prepared) {
    for (const auto& candidate : prepared.candidates) {
        if (addressesMisspelt(addressed, candidate)) return true;
        const Standing standing = standingOf(words, byFirstLetter, candidate);
        if (standing.named || (standing.acted && candidate.strength == Strength::acted)) return true;
    }
    return false;
}

// "Write the word gedit backwards", "gedit kelimesini tersten yaz", «Напиши слово gedit»: a
// name mentioned as a word names no application; it is left out of the words.
std::vector<Word> withoutMentionedWords(std::vector<Word> words) {
    for (std::size_t index = 0; index < words.size(); ++index) {
        // "the first word in gedit": a word, but no name after it.
        if (isAny(words[index].base, Role::wordNounsBefore) && index + 1 < words.size() &&
            !words[index + 1].opensClause && !isAny(words[index + 1].base, Role::objectFollowers) &&
            !isAny(words[index + 1].base, Role::placeWords) && !isAny(words[index + 1].base, Role::articles))
            words[index + 1].base = "\"";
        if (isAny(words[index].base, Role::wordNounsAfter) && index > 0) words[index - 1].base = "\"";
    }
    return words;
}

// Whether the message is written in Turkish: a letter only Turkish has, or an ending after
// an apostrophe that English does not write ("gedit'i", not "gedit's").
bool isTurkish(std::string_view lowered, const std::vector<Word>& words) {
    for (std::string_view letter : {"ç", "ğ", "ı", "ö", "ş", "ü"})
        if (lowered.find(letter) != std::string_view::npos) return true;
    return std::any_of(words.begin(), words.end(), [](const Word& word) {
        return word.suffixed && !word.ending.empty() && word.ending != "s" && word.ending != "ll" &&
               word.ending != "re" && word.ending != "ve" && word.ending != "d" && word.ending != "m" &&
               word.ending != "t";
    });
}

// The first word of the request after its fillers ("And then …", «А хто …»), or the end.
std::size_t leadOf(const std::vector<Word>& words) {
    std::size_t lead = 0;
    while (lead < words.size() && isAny(words[lead].base, Role::clauseFillers) &&
           !isAny(words[lead].base, Role::questionWordsLeading))
        ++lead;
    return lead;
}

// Whether the message asks for something as a request does, whatever its question mark:
// "Can you …?", "Could I get you to …?", "açar mısın?", «Можеш …?», "please".
bool isPoliteRequest(const std::vector<Word>& words) {
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::string_view word = words[index].base;
        if (isAny(word, Role::requestWords)) return true;
        if (anyWordOf(Role::requestEndings,
                      [&](std::string_view ending) {
                          return text::endsWith(word, ending) && text::scalarCount(word) > text::scalarCount(ending);
                      }) ||
            anyWordOf(Role::requestEndings, [&](std::string_view ending) { return word == ending; }))
            return true;
        if (isAny(word, Role::requestModals))
            for (std::size_t next = index + 1; next < words.size() && next <= index + 3; ++next)
                if (isAny(words[next].base, Role::requestAddressees)) return true;
    }
    return false;
}

// A question stays a chat, by its question word where its language puts it (Turkish
// anywhere: "Vim'i kim yazdı?"; English and Ukrainian first: «Чим … відрізняється …?»), or
// by its question mark, unless it asks as a request does ("Can you open gedit?").
bool asksAQuestion(std::string_view lowered, const std::vector<Word>& words, const PreparedCandidates& prepared) {
    const bool request = isPoliteRequest(words);
    if (request) return false;
    const std::size_t lead = leadOf(words);
    if (lead < words.size() && isAny(words[lead].base, Role::questionWordsLeading)) return true;
    // "Under which licence …", «Під якою ліцензією …»: the question word after its preposition.
    if (lead + 1 < words.size() && isAny(words[lead].base, Role::prepositions) &&
        isAny(words[lead + 1].base, Role::questionWordsLeading))
        return true;
    // "Can gedit edit remote files?", "Will firefox get tabs": a modal that asks no one.
    if (lead < words.size() && isAny(words[lead].base, Role::requestModals)) return true;
    // "Add 2 and 3 in the calculator?", "typing my name in gedit?" (after "would you mind"):
    // a request led by its verb.
    if (lead < words.size() &&
        (isActionVerb(words[lead]) || actionOfGerund(words[lead].base) || isAny(words[lead].base, Role::gerundLeads)))
        return false;
    std::string_view end = lowered;
    while (!end.empty() && (end.back() == ' ' || end.back() == '"' || end.back() == ')')) end.remove_suffix(1);
    // Turkish ends a request with its verb: "Hesap makinesinde 5 kere 5 kaç eder hesapla"
    // asks for the action, whatever it asks inside.
    const bool endsAsRequest = !text::endsWith(end, "?") && isActionVerb(words.back());
    if (isTurkish(lowered, words) && !endsAsRequest && std::any_of(words.begin(), words.end(), [](const Word& word) {
            return isAny(word.base, Role::questionWordsAnywhere);
        }))
        return true;
    if (!text::endsWith(end, "?") || lead >= words.size()) return false;
    // A statement asked with its mark: "gedit is a text editor, right?", «У gedit є …?».
    const std::string_view first = words[lead].base;
    if (isAny(first, Role::articles) || isAny(first, Role::placeWords) || isAny(first, Role::subjectPronouns) ||
        isAny(first, Role::statementSubjects))
        return true;
    const bool acted = lead + 1 < words.size() && isActionVerb(words[lead + 1]);
    return !acted && std::binary_search(prepared.firstWords.begin(), prepared.firstWords.end(), first);
}

// "Compare gedit and vim", "Explain how to open the calculator", "gedit'in tarihini anlat":
// a request to talk about what it names, which leads with its verb (Turkish ends with it),
// unless the application is whom it tells ("Tell the calculator to add 2 and 2").
bool talksAbout(std::string_view lowered, const std::vector<Word>& words) {
    std::size_t lead = leadOf(words);
    while (lead < words.size() &&
           (isAny(words[lead].base, Role::requestModals) || isAny(words[lead].base, Role::requestAddressees)))
        ++lead;
    if (lead < words.size() && isAny(words[lead].base, Role::talkVerbs) &&
        !(lead + 1 < words.size() && isAny(words[lead + 1].base, Role::articles)))
        return true;
    if (!isTurkish(lowered, words) || words.empty()) return false;
    std::size_t last = words.size() - 1;
    if (last > 0 &&
        anyWordOf(Role::requestEndings, [&](std::string_view ending) { return words[last].base == ending; }))
        --last;
    return isAny(words[last].base, Role::talkVerbs);
}

// Whether a Turkish word is one of the application kinds with a place ending
// ("makinesine", "düzenleyicisinde").
bool isTurkishKindInPlace(const Word& word) {
    for (std::size_t index = 0; index < std::size(applicationTerms); ++index) {
        if (applicationTerms[index].form != Form::turkish) continue;
        const std::string_view stem = applicationTermParts()[index].back();
        if (!text::startsWith(word.base, stem) || word.base.size() == stem.size()) continue;
        const std::string_view rest = std::string_view(word.base).substr(stem.size());
        for (std::string_view possessive : wordsOf(Role::turkishPossessives))
            if (text::startsWith(rest, possessive) && isAny(rest.substr(possessive.size()), Role::turkishPlaceEndings))
                return true;
    }
    return false;
}

// "Write a poem that mentions gedit", "Firefox hakkında bir makale yaz", «Напиши вірш, де
// згадано gedit»: a work to write that names an application, with no place to write it in
// ("in gedit", "gedit'e", «у gedit»), is the answer's own text.
// The place of the writing is an application named after the place word ("in gedit"), or a
// word that points back at one ("in it", "içine", «в ньому»); «у блозі, де gedit згадано» is
// a place of the work's own, and the application only its topic.
bool writesAWork(const std::vector<Word>& words, const WordsByFirstLetter& byFirstLetter,
                 const PreparedCandidates& prepared) {
    const auto has = [&](Role role) {
        return std::any_of(words.begin(), words.end(), [&](const Word& word) { return isAny(word.base, role); });
    };
    if (!has(Role::composeVerbs) || !has(Role::writtenWorks)) return false;
    // Only a place asks where the names stand.
    std::optional<NamedPositions> found;
    const auto named = [&]() -> const NamedPositions& {
        if (!found) found = namedApplications(words, byFirstLetter, prepared);
        return *found;
    };
    // "gedit açık. İçine …": a word that points back at an application named before it;
    // "İçinde gedit geçen bir şiir" names it after, in the work's own clause.
    const auto namedBefore = [&](std::size_t index) {
        return std::any_of(named().ends.begin(), named().ends.begin() + static_cast<std::ptrdiff_t>(index),
                           [](char end) { return end != 0; });
    };
    for (std::size_t index = 0; index < words.size(); ++index) {
        const Word& word = words[index];
        if (isAny(word.base, Role::writingPlaces) &&
            !(index + 1 < words.size() && isAny(words[index + 1].base, Role::relativeWords))) {
            std::size_t next = index + 1;
            while (next < words.size() && isAny(words[next].base, Role::modifiers)) ++next;
            if (next < words.size() &&
                (named().starts[next] || (isAny(words[next].base, Role::placePronouns) && namedBefore(index))))
                return false;
        }
        if (isAny(word.base, Role::placeAdverbs) && namedBefore(index)) return false;
        if (word.suffixed && isAny(word.ending, Role::turkishPlaceEndings) && named().ends[index]) return false;
        if (isTurkishKindInPlace(word)) return false;
    }
    return true;
}

// "Press OK in the Delivery Address dialog", "Yazdır penceresinde İptal'e tıkla", «Натисни OK
// у діалозі Delivery Address»: a window or a dialog named by its title as the place.
bool namesWindowAsPlace(const std::vector<Word>& words) {
    for (std::size_t index = 0; index < words.size(); ++index) {
        const Word& word = words[index];
        if (isAny(word.base, Role::windowNouns)) {
            if (index + 1 < words.size() && !words[index + 1].opensClause && words[index + 1].base == "of") continue;
            const auto placing = [&](std::string_view before) {
                return isAny(before, Role::writingPlaces) || isAny(before, Role::windowVerbs) || before == "on";
            };
            if (isCyrillicWord(word.base)) {
                std::size_t before = index;
                while (before > 0 && isAny(words[before - 1].base, Role::windowModifiers)) --before;
                if (before > 0 && placing(words[before - 1].base)) return true;
                continue;
            }
            // The title between the place word and the noun: "in the Save As dialog", "close the
            // About dialog".
            for (std::size_t back = index; back > 0 && index - back < 6 && !words[back].opensClause; --back)
                if (placing(words[back - 1].base)) return true;
            continue;
        }
        for (const auto& parts : TessalDesktopRequestWords::phrasesOf(Role::turkishWindowStems)) {
            if (index + 1 < parts.size()) continue;
            bool leading = true;
            for (std::size_t part = 0; part + 1 < parts.size() && leading; ++part)
                leading = words[index + 1 - parts.size() + part].base == parts[part];
            if (leading && text::startsWith(word.base, parts.back()) &&
                isTurkishWindowRemainder(std::string_view(word.base).substr(parts.back().size())))
                return true;
        }
    }
    return false;
}

// «Калькулятор скинь до нуля», «gedit закрий», "The calculator, reset it to zero",
// "Hesap makinesi, 81'i 9'a böl": the application named first, and the request to it after.
bool addressedFirst(const std::vector<Word>& words, const std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (start < words.size() && isAny(words[start].base, Role::articles)) ++start;
    if (parts.empty() || start + parts.size() >= words.size()) return false;
    for (std::size_t part = 0; part < parts.size(); ++part)
        if (words[start + part].base != parts[part] || words[start + part].suffixed) return false;
    const std::size_t next = start + parts.size();
    if (!words[next].opensClause) return isActionVerb(words[next]);
    std::size_t verb = next;
    while (verb < words.size() && isAny(words[verb].base, Role::clauseFillers)) ++verb;
    // Turkish puts the verb last.
    return (verb < words.size() && isActionVerb(words[verb])) || isActionVerb(words.back());
}

bool addressesFirst(const std::vector<Word>& words, const PreparedCandidates& prepared) {
    return std::any_of(prepared.addressable.begin(), prepared.addressable.end(),
                       [&](const std::vector<std::string>& parts) { return addressedFirst(words, parts); });
}

bool isNumber(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "Wait 10 seconds and then minimise the calculator", "After 5 minutes, close gedit", "10
// saniye bekle ve …", «Через 10 секунд закрий gedit»: a delay before the request is no part
// of it, and what follows is read as a request of its own.
void dropLeadingDelay(std::vector<Word>& words) {
    const std::size_t start = leadOf(words);
    std::size_t at = start;
    bool waits = false;
    bool measured = false;
    bool before = false;
    if (at < words.size() && isAny(words[at].base, Role::delayVerbs)) {
        waits = true;
        ++at;
    } else if (at < words.size() && isAny(words[at].base, Role::delayPrepositions)) {
        before = true;
        ++at;
    }
    while (at < words.size() && (isAny(words[at].base, Role::delayAmounts) || isNumber(words[at].base))) ++at;
    while (at < words.size() && isAny(words[at].base, Role::delayUnits)) {
        measured = true;
        ++at;
    }
    // Turkish waits after the amount ("10 saniye bekle", "10 saniye sonra"), as a word order
    // may anywhere («Трохи зачекай …»).
    if (measured && at < words.size() &&
        (isAny(words[at].base, Role::delayEnds) || isAny(words[at].base, Role::delayVerbs))) {
        waits = true;
        ++at;
    }
    const std::size_t end = at;
    while (at < words.size() && isAny(words[at].base, Role::delayLinks)) ++at;
    if (!(measured && (waits || before)) && !(waits && at > end)) return;
    if (at >= words.size()) return;
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(start), words.begin() + static_cast<std::ptrdiff_t>(at));
    words[start].opensClause = true;
}

// Whether the word at `at` is the verb a request frame leads to.
bool isRequestedVerb(const std::vector<Word>& words, std::size_t at) {
    return at < words.size() &&
           (isActionVerb(words[at]) || isAny(words[at].base, Role::windowVerbs) ||
            isAny(words[at].base, Role::purposeVerbs) || isAny(words[at].base, Role::openingVerbs));
}

// Drops what asks for the action in words of its own ("do you mind", "is it possible for you
// to", «чи можна», «чи не могли б ви») when its verb follows, or after a Turkish verb's noun
// ("açmak mümkün mü", "kapatmanı rica ediyorum"), which becomes its verb; whether it did.
// What is left is a request led by its verb, whatever its question mark.
bool dropRequestFrame(std::vector<Word>& words) {
    const std::size_t start = leadOf(words);
    std::size_t at = start;
    for (std::size_t length = phraseAt(words, at, Role::requestFrames); length > 0;
         length = phraseAt(words, at, Role::requestFrames)) {
        at += length;
        while (at < words.size() &&
               (isAny(words[at].base, Role::clauseFillers) || isAny(words[at].base, Role::requestAddressees) ||
                isAny(words[at].base, Role::modifiers)) &&
               !isRequestedVerb(words, at))
            ++at;
    }
    if (at > start && isRequestedVerb(words, at)) {
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(start),
                    words.begin() + static_cast<std::ptrdiff_t>(at));
        words[start].opensClause = true;
        return true;
    }
    const std::size_t tail = phraseEndingAt(words, words.size(), Role::turkishRequestTails);
    if (tail == 0 || tail >= words.size()) return false;
    Word& noun = words[words.size() - tail - 1];
    for (std::string_view ending : wordsOf(Role::turkishVerbalNouns)) {
        if (!text::endsWith(noun.base, ending) || noun.base.size() == ending.size()) continue;
        Word verb = noun;
        verb.base.resize(noun.base.size() - ending.size());
        if (!isActionVerb(verb)) continue;
        noun = std::move(verb);
        words.resize(words.size() - tail);
        return true;
    }
    return false;
}

// Where the text single-quoted from `at` ends, past its closing mark, or npos. A single quote
// opens at a word's start and closes at a word's end; inside a word it is the apostrophe of
// "gedit'i" or "don't".
std::size_t singleQuoteEnd(std::string_view text, std::size_t at) {
    if (at > 0 && text[at - 1] != ' ' && text[at - 1] != '(') return std::string_view::npos;
    std::size_t from = std::string_view::npos;
    for (std::string_view open : {"'", "\u2018"})
        if (text.substr(at, open.size()) == open) from = at + open.size();
    if (from == std::string_view::npos || from >= text.size() || text[from] == ' ') return std::string_view::npos;
    for (std::size_t close = from + 1; close < text.size(); ++close)
        for (std::string_view mark : {"'", "\u2019"}) {
            if (text.substr(close, mark.size()) != mark || text[close - 1] == ' ') continue;
            const std::size_t after = close + mark.size();
            if (after == text.size() || std::string_view(" .,;:!?)").find(text[after]) != std::string_view::npos)
                return after;
        }
    return std::string_view::npos;
}

// "Translate into French: «…»", "Şunu İngilizceye çevir: …", 'Rephrase "…"': a text handed
// over to be worked on is material, whatever it asks; the request is the rest. The rest
// when a text verb asks for the work, or none.
std::optional<std::string> withoutMaterial(std::string_view lowered) {
    struct Quote {
        std::string_view open;
        std::string_view close;
    };
    constexpr Quote quotes[] = {
        {"\"", "\""}, {"\u201c", "\u201d"}, {"\u00ab", "\u00bb"}, {"\u201e", "\u201c"}, {"\u201e", "\u201d"}};
    std::string rest;
    bool cut = false;
    std::size_t at = 0;
    while (at < lowered.size()) {
        if (lowered[at] == ':') {
            cut = true;
            break;
        }
        const Quote* opened = nullptr;
        for (const Quote& quote : quotes)
            if (lowered.substr(at, quote.open.size()) == quote.open) {
                opened = &quote;
                break;
            }
        if (const std::size_t end = singleQuoteEnd(lowered, at); !opened && end != std::string_view::npos) {
            rest += ' ';
            at = end;
            cut = true;
            continue;
        }
        if (!opened) {
            rest += lowered[at++];
            continue;
        }
        cut = true;
        std::size_t close = lowered.find(opened->close, at + opened->open.size());
        // "„…“" and "„…”" close either way; an unclosed quote runs to the end.
        if (opened->open == "\u201e" && close == std::string_view::npos)
            close = lowered.find("\u201d", at + opened->open.size());
        at = close == std::string_view::npos ? lowered.size() : close + opened->close.size();
        rest += ' ';
    }
    if (!cut) return std::nullopt;
    const auto words = splitWords(rest);
    if (std::none_of(words.begin(), words.end(), [](const Word& word) { return isAny(word.base, Role::textVerbs); }))
        return std::nullopt;
    return rest;
}

// "Honestly, gedit is the best editor", "gedit en sevdiğim editör", «gedit — мій улюблений
// редактор»: words that judge, an opinion's opening, or what an application is said to be
// after a dash («Gedit — текстовий редактор»).
bool givesAnOpinion(std::string_view lowered, const std::vector<Word>& words) {
    for (std::size_t index = 0; index < words.size(); ++index)
        if (phraseAt(words, index, Role::opinionWords) > 0) return true;
    if (phraseAt(words, leadOf(words), Role::opinionMarkers) > 0) return true;
    return addressedWords(lowered).empty() &&
           std::any_of(std::begin(dashes), std::end(dashes),
                       [&](std::string_view dash) { return lowered.find(dash) != std::string_view::npos; });
}

// "gedit'i her gün kullanıyorum", "Firefox'u tavsiye ederim": a Turkish message that ends
// with a verb of the speaker's own says what they do, and asks for nothing.
bool endsWithTurkishSpeakerVerb(std::string_view lowered, const std::vector<Word>& words) {
    if (words.empty() || !isTurkish(lowered, words) || isActionVerb(words.back())) return false;
    const std::string_view last = words.back().base;
    return anyWordOf(Role::turkishSpeakerEndings, [&](std::string_view ending) {
        return text::endsWith(last, ending) && text::scalarCount(last) >= text::scalarCount(ending) + 3;
    });
}

// "Open an app I can calculate in", "Launch a program for editing text", "Hesap
// yapabileceğim bir uygulama aç", «Відкрий програму, в якій можна рахувати»: an application
// to open named by what it is for.
bool opensApplicationByPurpose(const std::vector<Word>& words) {
    for (std::size_t index = 0; index + 1 < words.size(); ++index) {
        // Turkish: the noun in its plain form, then the verb ("bir not uygulaması aç", "bir
        // tarayıcı aç").
        if ((isAny(words[index].base, Role::purposeNounsBefore) ||
             (isAny(words[index].base, Role::applicationKinds) && index > 0 &&
              isAny(words[index - 1].base, Role::indefinites))) &&
            !words[index].suffixed && !words[index + 1].opensClause && isAny(words[index + 1].base, Role::purposeVerbs))
            return true;
        if (!isAny(words[index].base, Role::purposeVerbs)) continue;
        std::size_t at = index + 1;
        bool indefinite = false;
        while (at < words.size() && !words[at].opensClause &&
               (isAny(words[at].base, Role::indefinites) || isAny(words[at].base, Role::modifiers))) {
            indefinite = indefinite || isAny(words[at].base, Role::indefinites);
            ++at;
        }
        if (at >= words.size() || words[at].opensClause) continue;
        // "Open any browser", «Запусти будь-який браузер»: a kind, left to choose.
        if (indefinite && isAny(words[at].base, Role::applicationKinds)) return true;
        // "Open a drawing app", "launch a text editing app".
        for (std::size_t noun = at; noun < words.size() && noun <= at + 2 && !words[noun].opensClause; ++noun)
            if (isAny(words[noun].base, Role::purposeNouns)) return true;
        if (!isAny(words[at].base, Role::purposeNounsDescribed) || at + 1 >= words.size()) continue;
        const Word& follower = words[at + 1];
        // "an application for a visa" is a form to fill in.
        const bool forAThing =
            follower.base == "for" && at + 2 < words.size() && isAny(words[at + 2].base, Role::articles);
        if (isAny(follower.base, Role::purposeFollowers) && !forAThing) return true;
    }
    return false;
}

// "What's 12 squared on the calculator?", "Hesap makinesinde 12'nin karesi kaç?", «Скільки
// буде 12 у квадраті на калькуляторі?», "How many tabs are open in firefox?": a question whose
// answer the application gives, asked of it as the place where it is answered (or as what
// shows it: "what does the calculator show"), is desktop work.
bool asksOfApplication(std::string_view lowered, const std::vector<Word>& words,
                       const WordsByFirstLetter& byFirstLetter, const PreparedCandidates& prepared) {
    bool value = false;
    bool count = false;
    bool number = false;
    bool shown = false;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::string_view word = words[index].base;
        value = value || isAny(word, Role::valueQuestionWords);
        shown = shown || isAny(word, Role::answerVerbs);
        count = count || phraseAt(words, index, Role::countQuestionWords) > 0;
        number = number || isNumber(word) || isAny(word, Role::numberWords);
        // "How many tabs can I open in firefox?" asks what one may do, not what it shows.
        if (isAny(word, Role::requestModals) && index + 1 < words.size() &&
            isAny(words[index + 1].base, Role::subjectPronouns))
            return false;
    }
    // "What the calculator says is wrong" says it; only its question mark asks.
    shown = shown && text::endsWith(text::trimmed(lowered), "?");
    if (!count && !(value && (number || shown))) return false;
    for (const auto& candidate : prepared.candidates) {
        if (candidate.strength != Strength::acted) continue;
        bool asked = false;
        forEachPlaceOf(
            words, byFirstLetter, candidate, [&](std::size_t start, std::size_t last, const WordMatch& match) {
                const Word& written = words[last];
                const Word* place = placeBefore(words, start);
                const Word* after =
                    last + 1 < words.size() && !words[last + 1].opensClause ? &words[last + 1] : nullptr;
                const bool cyrillic = isCyrillicWord(candidate.parts.back());
                if (place && isAny(place->base, Role::answerPlaces)) asked = true;
                if (!cyrillic && ((written.suffixed && isAny(written.ending, Role::turkishLocativeEndings)) ||
                                  (!match.ending.empty() && isAny(match.ending, Role::turkishLocativeEndings))))
                    asked = true;
                if (cyrillic && (match.ending == "і" || match.ending == "ах" || match.ending == "ом")) asked = true;
                if (after && (after->base == "ile" || isAny(after->base, Role::answerVerbs))) asked = true;
                // «Що покаже калькулятор …»: the verb before it.
                if (start > 0 && isAny(words[start - 1].base, Role::answerVerbs)) asked = true;
            });
        if (asked) return true;
    }
    return false;
}

}  // namespace

void prepare(const TessalDesktopApplicationNames& applications) { cachedCandidates(applications); }

bool isPrepared(const TessalDesktopApplicationNames& applications) {
    const auto known = preparedCandidates().load();
    return known && known->fingerprint == fingerprintOf(applications);
}

bool namesProjectWork(std::string_view lowered) { return isDevelopmentRequest(lowered, splitWords(lowered)); }

bool namesCode(std::string_view lowered) { return containsAny(lowered, Role::codePhrases); }

bool handsOverThisChat(std::string_view lowered) { return containsAny(lowered, Role::handoffPhrases); }

namespace {

using Rule = TessalAssistantRequestRule;

Verdict judgeRequest(std::string_view lowered, bool projectIsOpen, const TessalDesktopApplicationNames& applications) {
    auto words = withoutMentionedWords(requestWords(lowered));
    dropLeadingDelay(words);
    const bool framed = dropRequestFrame(words);
    if (words.empty()) return {};
    if (!framed && isAny(words.front().base, Role::interrogatives) &&
        !isAny(words.front().base, Role::valueQuestionWords))
        return {false, Rule::question};
    if (handsOverThisChat(lowered)) return {false, Rule::handOff};
    if (isDevelopmentRequest(lowered, words)) return {false, Rule::projectCode};
    const auto prepared = cachedCandidates(applications);
    const auto byFirstLetter = wordsByFirstLetter(words);
    if (asksOfApplication(lowered, words, byFirstLetter, *prepared)) return {true, Rule::askedOfApplication};
    if (!framed && (isAny(words.front().base, Role::interrogatives) || asksAQuestion(lowered, words, *prepared)))
        return {false, Rule::question};
    if (talksAbout(lowered, words)) return {false, Rule::talksAbout};
    if (writesAWork(words, byFirstLetter, *prepared)) return {false, Rule::writtenWork};
    const bool verb = std::any_of(words.begin(), words.end(), isActionVerb);
    // "I find the calculator useless": a verb of the speaker's own asks for nothing.
    const bool asked = std::any_of(words.begin(), words.end(), [&](const Word& word) {
        const std::size_t index = static_cast<std::size_t>(&word - words.data());
        return isActionVerb(word) && !(index > 0 && isAny(words[index - 1].base, Role::subjectPronouns));
    });
    if (!asked && !isPoliteRequest(words) && givesAnOpinion(lowered, words)) return {false, Rule::opinion};
    if (!framed && endsWithTurkishSpeakerVerb(lowered, words)) return {false, Rule::statement};
    if (verb && namesWindowAsPlace(words)) return {true, Rule::windowAsPlace};
    if (addressesFirst(words, *prepared)) return {true, Rule::addressedFirst};
    if (opensApplicationByPurpose(words)) return {true, Rule::applicationByPurpose};
    const auto addressed = addressedWords(lowered);
    if (verb) {
        for (std::size_t index = 0; index < std::size(applicationTerms); ++index)
            if (namesApplicationAsPlace(words, applicationTermParts()[index], applicationTerms[index].form))
                return {true, Rule::applicationAsPlace};
        // An installed name that is an ordinary word ("Logs", "Files") is the place of a
        // listed action only in a project, where it only offers the desktop tools.
        if (projectIsOpen)
            for (const auto& parts : prepared->nameParts)
                if (namesApplicationAsPlace(words, parts, Form::name)) return {true, Rule::applicationAsPlace};
    }
    if (!addressed.empty()) {
        for (const auto& parts : applicationTermParts())
            if (addressesApplication(addressed, parts)) return {true, Rule::addressedByMark};
        for (const auto& parts : prepared->nameParts)
            if (addressesApplication(addressed, parts)) return {true, Rule::addressedByMark};
    }
    // Whatever the verb, an application of this desktop acted on; talking about one
    // ("describe the calculator") is not acting in it.
    const auto any = [&](Role role) {
        return std::any_of(words.begin(), words.end(), [&](const Word& word) { return isAny(word.base, role); });
    };
    if (!verb && any(Role::talkVerbs)) return {false, Rule::talksAbout};
    if (!verb && any(Role::mentionVerbs) && !any(Role::writingPlaces)) return {false, Rule::talksAbout};
    if (namesApplicationInUse(words, addressed, byFirstLetter, *prepared)) return {true, Rule::applicationActedOn};
    return {};
}

}  // namespace

Verdict judge(std::string_view lowered, bool projectIsOpen, const TessalDesktopApplicationNames& applications) {
    // What is left without a text handed over to translate or correct is the request; the
    // text itself asks for nothing.
    if (const auto rest = withoutMaterial(lowered)) {
        const Verdict request = judgeRequest(*rest, projectIsOpen, applications);
        return request.isDesktopWork ? request : Verdict{false, Rule::textToHandle};
    }
    return judgeRequest(lowered, projectIsOpen, applications);
}

bool matches(std::string_view lowered, bool projectIsOpen, const TessalDesktopApplicationNames& applications) {
    return judge(lowered, projectIsOpen, applications).isDesktopWork;
}

}  // namespace tessal::TessalDesktopActionRequest

/*
 * Judges a request by its wording alone, in steps that can each end in a refusal. matches cuts out
 * the first clause, splits it with tokens, and looks for the first word among the entry's actions,
 * then for one of its terms anywhere in that clause. The words before the action decide the rest,
 * checked against the two word tables, which are the sole state kept between calls.
 */
#include "TessalApp/Integrations/TessalSkillSetupIntent.h"

#include <algorithm>
#include <unordered_set>

#include "Platform/Immortal.h"
#include "Platform/Text.h"

namespace tessal::TessalSkillSetupIntent {
namespace {

const std::unordered_set<std::string>& requestPrefixes() {
    static const auto& words = immortal<std::unordered_set<std::string>>(
        {"please", "kindly", "can", "could", "would", "will", "you", "help", "me", "to", "i", "want", "need", "like"});
    return words;
}

// Compared with whole lower-cased tokens. An apostrophe splits a word, so "don't" arrives as "don"
// and "t", and "don" has to be listed by itself.
const std::unordered_set<std::string>& negations() {
    static const auto& words = immortal<std::unordered_set<std::string>>(
        {"not", "never", "don", "dont", "without", "yapma", "oluşturma", "створюй", "не"});
    return words;
}

// Lets singular and plural meet: "slides" becomes "slide", while "gas", with three scalars, stays.
// Request and term both pass through here, so an odd stem such as "clas" still matches itself.
std::string normalised(std::string word) {
    if (text::scalars(word).size() >= 4 && word.back() == 's') word.pop_back();
    return word;
}

// The first non-empty piece between ";" and line feeds. A carriage return and line feed
// pair is one character that is not a line feed, so it does not split.
std::string firstClause(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t index = 0; index <= text.size(); ++index) {
        if (index < text.size()) {
            const bool lineFeed = text[index] == '\n' && (index == 0 || text[index - 1] != '\r');
            if (text[index] != ';' && !lineFeed) continue;
        }
        if (index > start) return std::string(text.substr(start, index - start));
        start = index + 1;
    }
    return {};
}

}  // namespace

std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> words;
    std::vector<char32_t> current;
    for (const char32_t scalar : text::scalars(text::lowercased(text::sanitizeUtf8(text)))) {
        if (text::isLetterOrNumber(scalar)) {
            current.push_back(scalar);
        } else if (!current.empty()) {
            words.push_back(text::fromScalars(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(text::fromScalars(current));
    return words;
}

bool matches(std::string_view request, const TessalSkillSetupCatalogEntry& entry) {
    const auto clause = text::trimmed(firstClause(request));
    if (!clause.empty() && (clause.front() == '`' || clause.front() == '>' || clause.front() == '"')) return false;
    const auto words = tokens(clause);
    const auto action = std::find_if(words.begin(), words.end(), [&](const std::string& word) {
        return std::find(entry.actions.begin(), entry.actions.end(), word) != entry.actions.end();
    });
    if (action == words.end()) return false;

    std::vector<std::string> normalisedWords;
    for (const auto& word : words) normalisedWords.push_back(normalised(word));
    const bool mentionsTerm = std::any_of(entry.terms.begin(), entry.terms.end(), [&](const std::string& term) {
        auto termWords = tokens(term);
        // An empty term has to be refused, because std::search finds an empty pattern at the start
        // of any range.
        if (termWords.empty() || termWords.size() > normalisedWords.size()) return false;
        for (auto& word : termWords) word = normalised(word);
        return std::search(normalisedWords.begin(), normalisedWords.end(), termWords.begin(), termWords.end()) !=
               normalisedWords.end();
    });
    if (!mentionsTerm) return false;

    const std::vector<std::string> prefix(words.begin(), action);
    const auto has = [&](std::string_view word) {
        return std::find(prefix.begin(), prefix.end(), word) != prefix.end();
    };
    if (std::any_of(prefix.begin(), prefix.end(), [](const std::string& word) { return negations().count(word) > 0; }))
        return false;
    // "i" is also a request word, so without this line "i make slides" would pass below; "i want
    // to make slides" still does.
    if (has("i") && !has("want") && !has("need") && !has("like")) return false;
    if (prefix.empty()) return true;
    if (std::all_of(prefix.begin(), prefix.end(),
                    [](const std::string& word) { return requestPrefixes().count(word) > 0; }))
        return true;
    // The request words are English, so an action with a non-ASCII letter is accepted after any
    // prefix that got this far: were "créer" an action, "peux-tu créer" would pass. Without the
    // cast, no byte could exceed 127 where char is signed.
    return std::any_of(action->begin(), action->end(),
                       [](char byte) { return static_cast<unsigned char>(byte) > 127; });
}

}  // namespace tessal::TessalSkillSetupIntent

/*
 * Decides whether a prompt asks to take the current chat or its task to another project, in
 * English, Turkish or Ukrainian wording, and which known project it means. The prompt is folded to
 * a plain form, screened for a few keywords, and stripped of code blocks, quoted lines and quoted
 * commands before the phrases are searched. The words after the phrase are then compared with each
 * project's name and path. Folding changes lengths but masking does not, so positions carry over
 * between the folded and masked texts, never to the original prompt. The compiled patterns are
 * shared by all threads and do not change once published.
 */
#include "TessalApp/Handoff/TessalChatHandoffIntent.h"

#include <array>
#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "Platform/Immortal.h"
#include "Platform/Regex.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

// The lead-in of every phrase: the start, a sentence mark or line feed, two or more
// white-space characters, or "and". A run of white space is tried from its first
// character only, which finds the same phrases and keeps the search linear in long runs.
constexpr std::string_view leadIn = R"((?:^|[.!?;]|(?<!\s)\n|(?<!\s)\s{2,}|\band\s+)\s*)";
constexpr std::string_view politeEnglish =
    R"((?:(?:please|can you|could you|would you|i want you to|i need you to)\s+)?)";

// Moves are tried before handoffs. The instructions decide whether a quoted segment is masked, and
// the namings whether a destination that fits no known project still reads like one. A phrase with
// a new verb also needs a keyword, or recognize returns before searching for it.
struct Patterns {
    std::vector<Regex> moves;
    std::vector<Regex> handoffs;
    std::vector<Regex> masks;
    Regex quotedSegment;
    std::array<Regex, 2> instructions;
    std::array<Regex, 3> namings;
    std::vector<std::string> keywords;
};

// The limit bounds a costly search; the callers below catch RegexError and go on as if the pattern
// had not matched.
Regex compile(const std::string& pattern) {
    Regex::Options options;
    options.timeLimit = std::chrono::milliseconds(250);
    return Regex(pattern, options);
}

std::string lead(std::string_view rest) { return std::string(leadIn) + std::string(rest); }

Patterns buildPatterns() {
    // Pattern words must be folded just as the prompt is, or they could not meet it. The Turkish
    // words are already written in folded form, such as lutfen. Since n folds regex syntax too,
    // text passed through it should hold no capital escape such as \S.
    const auto n = [](std::string_view text) { return TessalChatHandoffIntent::normalized(text); };
    // This form may run past a full stop, so "site.io" survives whole and endsName later decides
    // where the name stops. The bounded form ends at the stop and would yield "site".
    const std::string destination = R"((?<destination>[^\n!?;]+))";
    const std::string boundedDestination = R"((?<destination>[^\n.!?;]+))";
    const std::string subject = R"(\s+(?:this|the current|our current)\s+)";
    const std::string withContext = R"((?:\s+and\s+(?:its|the)\s+context)?)";
    // The initializers follow the field order of the struct; the empty lists are filled below.
    Patterns p{
        {},
        {},
        {},
        compile("`[^`\\n]*`|\"[^\"\\n]*\"|\u201C[^\u201D\\n]*\u201D|\u2018[^\u2019\\n]*\u2019|"
                "(?<![\\p{L}\\p{N}])'[^'\\n]*'(?![\\p{L}\\p{N}])"),
        {compile(R"(\b(?:move|send|transfer|handoff|hand|continue)\s+(?:this|the current|our current)\b)"),
         compile(n(R"(\b(?:bu\s+(?:istegi|gorevi|sohbeti|konusmayi)|перенеси|передай|надішли)\b)"))},
        {compile(R"(^(?:another|a different|the other|a new)\s+project\b)"),
         compile(R"(^(?:project|folder|проєкт|проект)\s+\S)"),
         compile(R"(^.{1,100}?\s+(?:project|folder|projesine|klasorune|проєкту|проекту)(?=\s|[.!?;]|$))")},
        {},
    };
    // The destination is the only capturing group in each phrase, and destinationOf reads it as
    // group 1. Any group added to a phrase must be non-capturing.
    p.moves.push_back(compile(lead(std::string(politeEnglish) + "move" + subject + "(?:chat|conversation)" +
                                   withContext + R"(\s+(?:to|into)\s+(?:the\s+)?)" + destination)));
    // The verb comes last here, so the destination is matched lazily and ends at the first verb
    // that stands as a whole word.
    p.moves.push_back(compile(
        lead(R"((?:lutfen\s+)?bu\s+(?:sohbeti|konusmayi)\s+(?<destination>[^\n.!?;]+?)\s+tasi(?=\s|[.!?;]|$))")));
    p.moves.push_back(compile(
        lead(n(R"((?:будь ласка[ ,]+)?перенеси\s+(?:цей чат|цю розмову)\s+(?:до|у|в)\s+)") + boundedDestination)));
    // These words include chat and conversation, so "move this chat to alpha" fits both lists; it
    // counts as a move only because the moves are searched first. "Send this chat to alpha" fits
    // the handoffs alone.
    const std::string task = "(?:request|task|chat|conversation|discussion)";
    p.handoffs.push_back(compile(lead(std::string(politeEnglish) + "(?:move|send|transfer|handoff|hand\\s+off)" +
                                      subject + task + withContext + R"(\s+(?:to|into)\s+(?:the\s+)?)" + destination)));
    p.handoffs.push_back(compile(
        lead(std::string(politeEnglish) + "hand" + subject + task + R"(\s+off\s+to\s+(?:the\s+)?)" + destination)));
    p.handoffs.push_back(compile(lead(std::string(politeEnglish) + "continue" + subject + task + withContext +
                                      R"(\s+(?:in|to|within)\s+(?:the\s+)?)" + destination)));
    p.handoffs.push_back(compile(lead(R"((?:lutfen\s+)?bu\s+(?:istegi|gorevi|sohbeti|konusmayi)\s+)"
                                      R"((?<destination>[^\n.!?;]+?)\s+(?:tasi|gonder|aktar)(?=\s|[.!?;]|$))")));
    p.handoffs.push_back(
        compile(lead(n(R"((?:будь ласка[ ,]+)?(?:перенеси|передай|надішли)\s+)") +
                     n(R"((?:цей запит|це завдання|цей чат|цю розмову)\s+(?:до|у|в)\s+)") + boundedDestination)));
    // A fence that is never closed masks everything to the end of the text.
    p.masks.push_back(compile(R"((?ms)^\s*```.*?(?:^\s*```[^\n]*(?:\n|$)|\z))"));
    p.masks.push_back(compile(R"((?ms)^\s*~~~.*?(?:^\s*~~~[^\n]*(?:\n|$)|\z))"));
    p.masks.push_back(compile(R"((?m)^\s*>[^\n]*)"));
    // Every phrase holds one of these words; text without them is not searched.
    for (std::string_view word :
         {"move", "send", "transfer", "hand", "continue", "bu", "перенеси", "передай", "надішли"})
        p.keywords.push_back(n(word));
    return p;
}

// Compiling the patterns takes milliseconds (ICU's own tables the first time), so a worker
// prepares them at start; whoever finishes first publishes, and nobody waits on another.
std::atomic<const Patterns*> published{nullptr};

const Patterns& patterns() {
    // The acquire load pairs with the exchange below, so a thread that sees the pointer also sees
    // finished patterns.
    if (const Patterns* ready = published.load(std::memory_order_acquire)) return *ready;
    auto made = std::make_unique<const Patterns>(buildPatterns());
    const Patterns* expected = nullptr;
    // Two threads may both build a set. The winner gives up ownership and its set is never freed,
    // so references to it stay valid; the loser's copy is deleted on return and it uses the
    // pointer the failed exchange left in expected.
    if (published.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return *made.release();
    return *expected;
}

std::vector<Regex::Match> matchesOf(const Regex& regex, std::string_view subject) {
    try {
        return regex.allMatches(subject);
    } catch (const RegexError&) {
        return {};
    }
}

// Writes one space per byte, so a three-byte quote mark becomes three spaces and every later
// offset stays true.
void blank(std::string& text, Regex::Match::Range range) {
    for (std::size_t index = range.begin; index < range.end && index < text.size(); ++index) text[index] = ' ';
}

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The destination of the first match of `regex`, as the stretch of `normalizedText` it
// covers, trimmed; none when it does not match.
std::optional<std::string> destinationOf(const Regex& regex, std::string_view masked, std::string_view normalizedText) {
    std::optional<Regex::Match> match;
    try {
        match = regex.firstMatch(masked);
    } catch (const RegexError&) {
        return std::nullopt;
    }
    // An absent group is treated like no match, so the caller goes on to the next pattern.
    if (!match || match->groups.size() < 2 || !match->groups[1]) return std::nullopt;
    auto [begin, end] = *match->groups[1];
    if (end > normalizedText.size() || begin > end) return std::nullopt;
    // A range that ends inside a blanked character moves to whole characters.
    while (begin < end && isContinuationByte(normalizedText[begin])) ++begin;
    while (end > begin && end < normalizedText.size() && isContinuationByte(normalizedText[end])) --end;
    // Taken from the unmasked text, so a quoted name that was blanked for the search can still be
    // compared with the projects.
    return text::trimmed(normalizedText.substr(begin, end - begin));
}

bool isWordCharacter(char32_t scalar) { return scalar == '_' || text::isLetterOrNumber(scalar); }

bool isSeparator(char32_t scalar) { return scalar == '_' || scalar == '-' || text::isWhitespace(scalar); }

// The end of the run of scalars from `from` for which `test` holds.
template <class Test>
std::size_t runEnd(std::string_view text, std::size_t from, Test test) {
    while (from < text.size()) {
        const auto scalar = text::scalarAt(text, from);
        if (!test(scalar.value)) break;
        from += scalar.length;
    }
    return from;
}

// What may follow a project's name: the end, a sentence mark or quote, or white space
// and one of the follow-on words as a whole word.
bool endsName(std::string_view text, std::size_t at) {
    // Keeps a short name from matching the start of a longer one. After "alpha", the rest "
    // project please" is accepted, " projects" is not because a letter follows the word, and "
    // beta" is not because it is no follow-on word.
    if (at >= text.size()) return true;
    const char32_t next = text::scalarAt(text, at).value;
    static const auto& marks = immortal<std::u32string>(U".,!?;\"'\u201C\u201D\u2018\u2019`");
    if (marks.find(next) != std::u32string::npos) return true;
    if (!text::isWhitespace(next)) return false;
    const std::size_t word = runEnd(text, at, [](char32_t c) { return text::isWhitespace(c); });
    for (std::string_view follow :
         {"project", "folder", "projesine", "klasorune", "and", "so", "it", "where", "with", "then", "to", "please"}) {
        if (text.substr(word, follow.size()) != follow) continue;
        const std::size_t after = word + follow.size();
        if (after >= text.size() || !isWordCharacter(text::scalarAt(text, after).value)) return true;
    }
    return false;
}

// The pieces in order from `at`, each after a run of separators, then the end of a name;
// a shorter separator run is tried when a longer one fails.
bool piecesFrom(std::string_view text, std::size_t at, const std::vector<std::string>& pieces, std::size_t index) {
    // For the name "my-app" the pieces are "my" and "app". In "my  app project" the separators
    // after "my" run from 2 to 4, "app" fits at 4, and endsName accepts " project". "myapp" fails,
    // since at least one separator is required between pieces.
    if (index == pieces.size()) return endsName(text, at);
    const auto pieceAt = [&](std::size_t from) {
        return text.substr(from, pieces[index].size()) == pieces[index] &&
               piecesFrom(text, from + pieces[index].size(), pieces, index + 1);
    };
    if (index == 0) return pieceAt(at);
    const std::size_t run = runEnd(text, at, isSeparator);
    // Positions inside a multi-byte white-space character are skipped, so a piece is compared only
    // at the start of a character.
    for (std::size_t from = run; from > at; --from)
        if ((from == text.size() || !isContinuationByte(text[from])) && pieceAt(from)) return true;
    return false;
}

std::string withoutQuotes(std::string_view text) {
    static const auto& quotes = immortal<std::u32string>(U"\"'\u201C\u201D\u2018\u2019`");
    // Works on scalars because the curly quotes take several bytes; quotes inside the text are
    // kept.
    const auto scalars = text::scalars(text);
    std::size_t begin = 0, end = scalars.size();
    const auto trims = [&](char32_t c) { return text::isWhitespace(c) || quotes.find(c) != std::u32string::npos; };
    while (begin < end && trims(scalars[begin])) ++begin;
    while (end > begin && trims(scalars[end - 1])) --end;
    return text::fromScalars({scalars.begin() + static_cast<long>(begin), scalars.begin() + static_cast<long>(end)});
}

// "/work/alpha/" gives "alpha", while "/" gives an empty string, which matchesDestination passes
// over.
std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Builds and publishes the patterns on the calling thread, so that a later recognize need not.
void TessalChatHandoffIntent::prepare() { (void)patterns(); }

// Dotless i becomes i and long dashes become hyphens, so these spellings compare equal. A long
// dash shrinks from three bytes to one, which is why offsets into the result do not fit the input.
std::string TessalChatHandoffIntent::normalized(std::string_view text) {
    std::string folded = text::caseAndAccentFolded(text);
    folded = text::replacingAll(folded, "\u0131", "i");
    folded = text::replacingAll(folded, "\u2013", "-");
    return text::replacingAll(folded, "\u2014", "-");
}

// Expects normalized text and returns text of the same byte length. Each mask sees what the
// earlier ones blanked, so quotes within a code block are gone before the quoted segments are
// searched.
std::string TessalChatHandoffIntent::maskedReferenceText(std::string_view normalizedText) {
    const auto& p = patterns();
    std::string masked(normalizedText);
    for (const auto& mask : p.masks)
        for (const auto& match : matchesOf(mask, masked))
            if (match.groups[0]) blank(masked, *match.groups[0]);
    // Only quoted segments that hold a command are blanked. In 'why did "move this chat to alpha"
    // fail' the phrase disappears, while in 'move this chat to "alpha"' the quoted name stays.
    for (const auto& match : matchesOf(p.quotedSegment, masked)) {
        if (!match.groups[0]) continue;
        const auto [begin, end] = *match.groups[0];
        const std::string_view segment = std::string_view(masked).substr(begin, end - begin);
        bool instruction = false;
        for (const auto& phrase : p.instructions) try {
                instruction = instruction || phrase.search(segment);
            } catch (const RegexError&) {
            }
        if (instruction) blank(masked, *match.groups[0]);
    }
    return masked;
}

// Accepts "another project", "folder x" or "billing project", but not "english", so "continue this
// discussion in english" is no hand-off unless a project bears that name.
bool TessalChatHandoffIntent::namesProject(std::string_view destination) {
    for (const auto& naming : patterns().namings) try {
            if (naming.search(destination)) return true;
        } catch (const RegexError&) {
        }
    return false;
}

// Any one of the display name, the full path or the last path component is enough. All are folded
// like the destination, which must already be normalized.
bool TessalChatHandoffIntent::matchesDestination(std::string_view destination, std::string_view name,
                                                 std::string_view path) {
    const std::string trimmedDestination = withoutQuotes(destination);
    const std::string_view text = trimmedDestination;
    for (const std::string& candidate : {std::string(name), std::string(path), lastComponent(path)}) {
        const std::string folded = text::trimmed(normalized(candidate));
        if (folded.empty()) continue;
        std::vector<std::string> pieces;
        std::string piece;
        for (char byte : folded) {
            // A run of these characters yields no empty piece, so "my - app" and "my_app" both
            // become "my" and "app".
            if (byte == ' ' || byte == '_' || byte == '-') {
                if (!piece.empty()) pieces.push_back(std::move(piece));
                piece.clear();
            } else {
                piece += byte;
            }
        }
        if (!piece.empty()) pieces.push_back(std::move(piece));
        // The name opens the destination, optionally after "project" or "folder".
        std::vector<std::size_t> starts{0};
        for (std::string_view word : {"project", "folder", "проєкт", "проект"})
            if (text.substr(0, word.size()) == word) {
                // For "project alpha" the run ends at 8, so the name is tried at 0 and at 8. Start
                // 0 is kept because a project may itself be called "project alpha".
                const std::size_t run = runEnd(text, word.size(), [](char32_t c) { return text::isWhitespace(c); });
                for (std::size_t from = run; from > word.size(); --from) starts.push_back(from);
            }
        for (std::size_t start : starts)
            if (piecesFrom(text, start, pieces, 0)) return true;
    }
    return false;
}

std::optional<TessalChatHandoffIntent> TessalChatHandoffIntent::recognize(
    std::string_view prompt, const std::map<std::string, std::string>& projects) {
    const std::string clean = text::isValidUtf8(prompt) ? std::string(prompt) : text::sanitizeUtf8(prompt);
    std::string trimmed = text::trimmed(clean);
    // The same numbers as requestBytes and requestCharacters; longer text is never searched, so
    // the two pairs should be changed together.
    if (trimmed.empty() || trimmed.size() > 12'000 || text::graphemeCount(trimmed) > 3'000) return std::nullopt;
    const std::string normal = normalized(trimmed);
    const auto& p = patterns();
    // A cheap screen: most of the work below is skipped for a prompt without any of the words. A
    // hit proves nothing, since "hand" is also found within "handle".
    bool mentions = false;
    for (const auto& keyword : p.keywords) mentions = mentions || normal.find(keyword) != std::string::npos;
    if (!mentions) return std::nullopt;
    const std::string masked = maskedReferenceText(normal);
    std::optional<std::string> destination;
    bool isMove = false;
    // The first pattern that yields a destination wins, and a move is settled before any handoff
    // pattern is tried.
    for (const auto& move : p.moves)
        if ((destination = destinationOf(move, masked, normal))) {
            isMove = true;
            break;
        }
    if (!destination)
        for (const auto& handoff : p.handoffs)
            if ((destination = destinationOf(handoff, masked, normal))) break;
    if (!destination) return std::nullopt;
    // Paths, not names, are collected, so two projects with the same name count as two.
    std::set<std::string> matched;
    for (const auto& [path, name] : projects)
        if (matchesDestination(*destination, name, path)) matched.insert(path);
    // A destination that fits no project is still accepted when it reads like one, as in "another
    // project"; the intent then has no path.
    if (matched.empty() && !namesProject(*destination)) return std::nullopt;
    TessalChatHandoffIntent intent;
    // The prompt keeps its own case and accents; the folded text serves only the comparison.
    intent.prompt = std::move(trimmed);
    // With two or more matches no project is guessed: the path stays empty and the choice is left
    // to the sheet.
    if (matched.size() == 1) intent.projectPath = *matched.begin();
    intent.isConversationMove = isMove;
    return intent;
}

}  // namespace tessal

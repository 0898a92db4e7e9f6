/*
 * Sorts a message by running judge's tests in a fixed order, where the first rule that fits
 * returns, so moving a test can change verdicts. The text is repaired and lower-cased once; the
 * tests read that text or, for website analysis, a copy with its links taken out. Constant word
 * lists feed small prefix, substring and whole-word helpers. isComputerRequest tries its own lists
 * first and leaves the rest to TessalDesktopActionRequest, whose prepared names last between
 * calls. The desktop test's reason for refusing is kept and returned when no later rule claims the
 * message.
 */
#include "TessalCore/Web/TessalAssistantRequestPolicy.h"

#include <cctype>
#include <string>
#include <vector>

#include "Platform/Immortal.h"
#include "Platform/Text.h"
#include "TessalCore/Web/TessalDesktopActionRequest.h"
#include "TessalCore/Web/TessalDesktopRequestWords.h"

namespace tessal::TessalAssistantRequestPolicy {
namespace {

using Words = std::vector<std::string_view>;

// Entries match character for character, spaces included.
const Words& questionOpeners =
    immortal<Words>({"how do i ", "how can i ", "how to ", "show me how ", "tell me how ", "explain ", "what if ",
                     "what happens ", "can i ", "could i ", "can you explain ", "nasıl "});
const Words& codingOpeners =
    immortal<Words>({"implement ", "refactor ", "debug ", "write code", "write a function", "write a swift",
                     "write a python", "fix the test", "fix this test", "fix the build", "fix this build"});
const Words& projectEditOpeners = immortal<Words>({"fix ", "add ", "update ", "build ", "create ", "change "});
const Words& codeMarkers =
    immortal<Words>({".swift", ".py", ".js", ".ts", "viewmodel", "view model", "source code", "unused import",
                     "failing test", "selection state", "compiler", "stack trace", "this function", "the function",
                     "this method", "the method", "readme", "package.swift"});
const Words& projectFileOpeners = immortal<Words>({"remove ", "rename ", "move ", "inspect "});
const Words& webPhrases =
    immortal<Words>({"search the web", "search online", "search internet", "look up ", "look this up", "browse ",
                     "find online", "on the internet", "check online", "verify online", "internet'te", "internette",
                     "web'de", "пошукай", "знайди в інтернеті"});
const Words& currentTopics = immortal<Words>({"opening hours", "weather", "exchange rate", "stock price", "news about",
                                              "who is the ceo", "who is the president", "güncel", "bugün",
                                              "hava durumu", "nöbetçi", "сьогодні", "погода", "актуальн"});
const Words& timeWords = immortal<Words>(
    {"latest ", "current ", "today", "tonight", "this week", "right now", "güncel", "bugün", "сьогодні"});
// Stems, found anywhere in the text: "pharmac" covers "pharmacy" and "pharmacies". "cafe" and
// "café" both stand here because the search compares bytes and folds no accents.
const Words& placeWords = immortal<Words>({"pharmac", "restaurant", "hotel", "cafe", "café", "dentist", "hospital",
                                           "museum", "eczane", "restoran", "otel", "аптек", "ресторан", "готел"});
// " in " keeps its spaces so that the letters inside "print" do not count as a lookup.
const Words& lookupWords =
    immortal<Words>({"list", "find", "recommend", "near", " in ", "listele", "bul", "öner", "знайди", "список"});

const Words& scopePhrases = immortal<Words>({"entire website",
                                             "whole website",
                                             "entire site",
                                             "whole site",
                                             "all subpages",
                                             "all its subpages",
                                             "all the subpages",
                                             "all pages",
                                             "all its pages",
                                             "every page",
                                             "every subpage",
                                             "including subpages",
                                             "including its subpages",
                                             "site-wide",
                                             "sitewide",
                                             "tüm web sitesi",
                                             "tüm sayfaları",
                                             "tüm alt sayfaları",
                                             "весь сайт",
                                             "усі сторінки",
                                             "всі сторінки"});
const Words& analysisVerbs = immortal<Words>(
    {"analyze", "analyse", "analysis", "review", "audit", "summarize", "inspect", "analiz", "проаналіз"});
const Words& siteNouns = immortal<Words>({"website", "site", "subpage", "sayfa", "сайт"});
const Words& crawlOpeners = immortal<Words>({"crawl ", "please crawl "});

// "Could I get you to …" asks for the action, as "could you …" does.
const Words& requestOpeners = immortal<Words>(
    {"could i get you to ", "can i get you to ", "could i ask you to ", "can i ask you to ", "could i have you ",
     "can i have you ", "would you be so kind as to ", "do me a favor and ", "do me a favour and ", "go ahead and "});
// isComputerRequest walks this list once, so a longer opener has to stand before its own
// beginning. With "can you " ahead of "can you please ", "can you please open" would be left as
// "please open", and "please " has already been tried by then.
const Words& politeOpeners = immortal<Words>(
    {"please ", "can you please ", "can you ", "can u ", "could you please ", "could you ", "would you please ",
     "would you ", "i want you to ", "i need you to ", "i'd like you to ", "lütfen ", "будь ласка, ", "будь ласка "});
// The closing space keeps "open " from matching "opening"; "uygulamayı aç" has none, so it also
// matches at the end of the text.
const Words& actionVerbs =
    immortal<Words>({"open ",      "launch ", "activate ", "click ",   "type ",         "press ",   "scroll ",
                     "switch to ", "close ",  "quit ",     "inspect ", "delete ",       "remove ",  "uninstall ",
                     "move ",      "rename ", "aç ",       "tıkla ",   "uygulamayı aç", "відкрий ", "натисни "});
// The desktop words, with the Linux applications of the same kinds beside the Mac ones.
const Words& computerWords =
    immortal<Words>({"mac",         "safari",   "chrome",      "finder",         "calculator",  "outlook",  "xcode",
                     "settings",    "browser",  "application", " apps",          "the app",     "button",   " menu",
                     "window",      "desktop",  "keyboard",    "mouse",          "dock",        "terminal", "firefox",
                     "chromium",    "nautilus", "dolphin",     "thunderbird",    "libreoffice", "editor",   "gedit",
                     " app ",       " app.",    "düzenleyici", "hesap makinesi", "pencere",     "uygulama", "редактор",
                     "калькулятор", "вікно",    "застосунок"});
// Openers that name the application to work in rather than the action; they need an
// application's name or kind even in a chat.
const Words& toolOpeners = immortal<Words>({"use ", "using ", "in the ", "with the "});
const Words& applicationKinds = immortal<Words>(
    {"calculator",     "editor",      "browser",  "terminal",    "firefox",  "chrome",    "chromium", "safari",
     "finder",         "nautilus",    "gedit",    "libreoffice", " app ",    "the app",   " app.",    "application",
     "hesap makinesi", "düzenleyici", "uygulama", "калькулятор", "редактор", "застосунок"});

const Words& launchVerbs = immortal<Words>({"open", "launch", "run"});
const Words& allowedWords =
    immortal<Words>({"the", "ios", "iphone", "ipad", "apple", "simulator", "device", "hub", "devicehub", "app",
                     "application", "here", "now", "on", "my", "mac", "please", "for", "me"});

bool startsWithAny(std::string_view text, const Words& words) {
    for (std::string_view word : words) {
        if (text.substr(0, word.size()) == word) return true;
    }
    return false;
}

// Knows no word boundaries: "otel" is found inside "hotel". An entry that needs a boundary carries
// its own spaces.
bool containsAny(std::string_view text, const Words& words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

bool isAny(std::string_view text, const Words& words) {
    for (std::string_view word : words) {
        if (text == word) return true;
    }
    return false;
}

// Every "http://..." or "https://..." run up to white space, "<" or ">" becomes one space.
std::string withoutLinks(std::string_view text) {
    std::string out;
    std::size_t index = 0;
    while (index < text.size()) {
        std::size_t prefix = text.substr(index, 8) == "https://" ? 8 : text.substr(index, 7) == "http://" ? 7 : 0;
        std::size_t end = index + prefix;
        if (prefix > 0) {
            while (end < text.size() && text[end] != '<' && text[end] != '>') {
                // Steps by whole scalars, so that white space of several bytes ends the link as a
                // plain space does.
                const text::Utf8Scalar scalar = text::scalarAt(text, end);
                if (text::isWhitespace(scalar.value)) break;
                end += scalar.length;
            }
        }
        // A scheme with nothing after it is no link and is copied as it stands. "see", a link and
        // "now" come out with three spaces between them: the two around the link and its
        // replacement.
        if (prefix > 0 && end > index + prefix) {
            out.push_back(' ');
            index = end;
        } else {
            out.push_back(text[index]);
            ++index;
        }
    }
    return out;
}

std::vector<std::string> whitespaceWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char32_t scalar : text::scalars(text)) {
        if (text::isWhitespace(scalar)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += text::fromScalar(scalar);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Needs a site and its whole extent. "audit the entire site" has a noun, a scope phrase and a verb
// and passes; "print all pages" lacks both noun and verb. A crawl opener replaces scope and verb,
// but a noun or a link is still needed.
bool isWebsiteAnalysis(std::string_view s, bool hasURL) {
    bool namesSite = hasURL || containsAny(s, siteNouns);
    bool wholeSite = (containsAny(s, scopePhrases) && containsAny(s, analysisVerbs)) || startsWithAny(s, crawlOpeners);
    return namesSite && wholeSite;
}

// Accepts a launch verb followed only by allowed words, among them the simulator or the device
// hub. "open the ios simulator" passes, "open the simulator settings" fails on "settings", and
// "open the app" has allowed words only but names no simulator.
bool isSimulatorLaunchRequest(std::string_view u) {
    auto scalars = text::scalars(u);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    auto trimmable = [](char32_t scalar) { return text::isWhitespace(scalar) || text::isPunctuation(scalar); };
    while (begin < end && trimmable(scalars[begin])) ++begin;
    while (end > begin && trimmable(scalars[end - 1])) --end;
    std::string trimmedText = text::fromScalars(std::vector<char32_t>(scalars.begin() + begin, scalars.begin() + end));
    std::vector<std::string> words = whitespaceWords(trimmedText);
    if (words.empty() || !isAny(words.front(), launchVerbs)) return false;
    bool namesSimulator = false;
    for (std::size_t index = 1; index < words.size(); ++index) {
        if (words[index] == "simulator" || words[index] == "devicehub") namesSimulator = true;
        if (words[index] == "device" && index + 1 < words.size() && words[index + 1] == "hub") namesSimulator = true;
        if (!isAny(words[index], allowedWords)) return false;
    }
    return namesSimulator;
}

// Whether `text` holds one of the names as a whole word (letters, digits, "-" and "."
// around it count as the word's own).
bool namesApplication(std::string_view text, const std::vector<std::string>& names) {
    auto isWordCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' ||
               (static_cast<unsigned char>(c) & 0x80) != 0;
    };
    for (const auto& name : names) {
        std::string lowered = TessalDesktopRequestWords::lowered(name);
        // Counts bytes, not letters. It also keeps an empty name out of the search, where it would
        // match at once.
        if (lowered.size() < 3) continue;
        for (std::size_t at = text.find(lowered); at != std::string_view::npos; at = text.find(lowered, at + 1)) {
            std::size_t end = at + lowered.size();
            bool before = at == 0 || !isWordCharacter(text[at - 1]);
            // A dot ends the word only at the text's end or before a space: "gedit." matches,
            // "gedit.conf" does not.
            bool after = end == text.size() || (text[end] != '.' && !isWordCharacter(text[end])) ||
                         (text[end] == '.' && (end + 1 == text.size() || text[end + 1] == ' '));
            if (before && after) return true;
        }
    }
    return false;
}

using Rule = TessalAssistantRequestRule;
using DesktopVerdict = TessalDesktopActionRequest::Verdict;

DesktopVerdict isComputerRequest(std::string_view t, bool projectIsOpen,
                                 const TessalDesktopApplicationNames& applications) {
    const std::vector<std::string>& names = applications.names;
    std::string_view u = t;
    for (std::string_view opener : requestOpeners)
        if (u.substr(0, opener.size()) == opener) u.remove_prefix(opener.size());
    // The request openers go first because "would you " is also the beginning of "would you be so
    // kind as to " and would leave the rest of it in place.
    for (std::string_view opener : politeOpeners) {
        if (u.substr(0, opener.size()) == opener) u.remove_prefix(opener.size());
    }
    if (isSimulatorLaunchRequest(u)) return {true, Rule::simulatorLaunch};
    // Has to come before the verb test, where "move " would claim a message about moving this
    // chat.
    if (TessalDesktopActionRequest::handsOverThisChat(u)) return {false, Rule::handOff};
    // The added spaces let " app " match at either end: "use my drawing app" has no space after
    // its last word.
    std::string padded = " " + std::string(u) + " ";
    // Installed names only in a project, where they only offer the desktop tools: in a chat
    // an entry named "Logs" or "Files" must not send "use the logs…" to the desktop.
    bool namesOne = projectIsOpen && namesApplication(u, names);
    // Code phrases rule this out everywhere, project work only in a chat. The opener alone is not
    // enough: "use simple words" names no application kind.
    if (startsWithAny(u, toolOpeners) &&
        // In a project the agent only gains the desktop tools; a chat would hand the code's
        // work to the automation centre.
        (namesOne || containsAny(padded, applicationKinds)) && !TessalDesktopActionRequest::namesCode(u) &&
        (projectIsOpen || !TessalDesktopActionRequest::namesProjectWork(u)))
        return {true, Rule::applicationToUse};
    // Matters only with a project open, where a leading verb also needs an application or a
    // desktop word; in a chat the verb is enough once code and project work are ruled out.
    bool desktopWord = namesOne || containsAny(padded, computerWords);
    // "Rename the calculator class" is work on code, not on the desktop, in a project and
    // in a chat alike: a chat answers it, and nothing acts on the Calculator.
    if (startsWithAny(u, actionVerbs) && !TessalDesktopActionRequest::namesCode(u) &&
        !TessalDesktopActionRequest::namesProjectWork(u) && (!projectIsOpen || desktopWord))
        return {true, Rule::leadingActionVerb};
    // The verb elsewhere, as Turkish puts it last and a request in any language may lead
    // with something else: an application named as the place of the action.
    return TessalDesktopActionRequest::judge(u, projectIsOpen, applications);
}

}  // namespace

Verdict judge(std::string_view message, bool projectIsOpen, const TessalDesktopApplicationNames& applicationNames) {
    using Kind = TessalAssistantRequestKind;
    std::string t = TessalDesktopRequestWords::lowered(text::sanitizeUtf8(message));
    if (t.empty() || t.find("```") != std::string::npos || t.front() == '>' || t.front() == '"')
        return {Kind::standard, Rule::notARequest};
    // "can i get you to open the editor" starts with the question opener "can i ", but the request
    // opener makes it a request.
    bool question = startsWithAny(t, questionOpeners) && !startsWithAny(t, requestOpeners);
    std::string s = withoutLinks(t);
    bool hasLink = s != t;
    // Reads the text without links, so that "review" or "site" inside an address does not count as
    // the user's wording.
    bool site = isWebsiteAnalysis(s, hasLink);
    if (startsWithAny(t, codingOpeners)) return {Kind::standard, Rule::codeRequest};
    // "Add 2 and 3 in the calculator" opens like a project edit but names its application.
    if (projectIsOpen && startsWithAny(t, projectEditOpeners) &&
        (question || !TessalDesktopActionRequest::matches(t, projectIsOpen, applicationNames)))
        return {Kind::standard, Rule::projectEdit};
    // A website analysis is searched without its links, since an address ending in ".js" would
    // turn it into code. For other messages a link with such an ending does count.
    if (containsAny(site ? s : t, codeMarkers)) return {Kind::standard, Rule::codeRequest};
    // Why the desktop refused it, for a chat that nothing else claims.
    Rule refusal = question ? Rule::question : Rule::plainChat;
    // A question takes neither the website nor the desktop branch; it can still become a web
    // search below, and otherwise ends as a chat.
    if (!question) {
        if (site) return {Kind::websiteAnalysis, Rule::wholeWebsite};
        const DesktopVerdict desktop = isComputerRequest(t, projectIsOpen, applicationNames);
        if (desktop.isDesktopWork) return {Kind::computerTask, desktop.rule.value_or(Rule::applicationActedOn)};
        // Only remembered here, since a rule below may still claim the message.
        refusal = desktop.rule.value_or(Rule::plainChat);
    }
    // Ahead of the web tests, so that "remove the weather widget" in a project does not become a
    // web search because of "weather".
    if (projectIsOpen && startsWithAny(t, projectFileOpeners)) return {Kind::standard, Rule::projectFile};
    if (containsAny(t, webPhrases)) return {Kind::webSearch, Rule::webPhrase};
    if (t.find("http://") != std::string::npos || t.find("https://") != std::string::npos)
        return {Kind::webSearch, Rule::link};
    bool topic = containsAny(t, currentTopics);
    // "today" counts only in a chat. "bugün", "güncel" and "сьогодні" are current topics too and
    // still count in a project.
    bool time = !projectIsOpen && containsAny(t, timeWords);
    bool place = containsAny(t, placeWords);
    // A topic or a time is enough alone; a place needs a lookup word beside it. "find a pharmacy"
    // searches the web, while a mere "hotel" in the text does not.
    if (containsAny(t, lookupWords) ? topic || time || place : topic || time)
        return {Kind::webSearch, Rule::currentTopic};
    return {Kind::standard, refusal};
}

TessalAssistantRequestKind classify(std::string_view message, bool projectIsOpen,
                                    const TessalDesktopApplicationNames& applicationNames) {
    return judge(message, projectIsOpen, applicationNames).kind;
}

// Keeps one set, so preparing other names replaces it. judge does not depend on this call: it
// builds the set itself when it needs one that is missing, at the cost of doing so on its own
// thread.
void prepare(const TessalDesktopApplicationNames& applicationNames) {
    TessalDesktopActionRequest::prepare(applicationNames);
}

// False again once a set for other names has replaced this one.
bool isPrepared(const TessalDesktopApplicationNames& applicationNames) {
    return TessalDesktopActionRequest::isPrepared(applicationNames);
}

}  // namespace tessal::TessalAssistantRequestPolicy

/*
 * Decides whether one proposed desktop step may run by itself, needs the user's review or is
 * refused, and returns that verdict with a sentence explaining it. The evaluate function is the
 * entry point: it first applies the checks that hold whatever the kind of step, then the keyboard
 * bans, then hands the step to a helper for its kind. Clicks and text entry see an element through
 * nativeLabels, whose lower-cased labels are compared with fixed tables and patterns. Web
 * addresses are reduced by origin to one canonical form, so that requested, approved and wanted
 * sites can be compared as plain strings.
 */
#include "TessalAutomation/Desktop/AutomationPolicy.h"

#include <algorithm>

#include "Platform/Immortal.h"
#include "Platform/Regex.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalAutomation/Desktop/TessalDevelopmentApplicationCatalog.h"
#include "TessalAutomation/Desktop/TessalDevelopmentMenuPolicy.h"

namespace tessal::AutomationPolicy {

namespace {

const std::set<std::string>& calculatorIDs() {
    static const auto& ids = immortal<std::set<std::string>>({"org.gnome.Calculator", "org.kde.kcalc"});
    return ids;
}

// Entries must be lower case with single spaces, because they are compared with the output of
// nativeLabels. The match is on the whole label: "find next" passes, "find friends" does not.
const std::set<std::string>& benignNavigation() {
    static const auto& labels = immortal<std::set<std::string>>(
        {"back", "forward", "go back", "go forward", "previous", "home", "search", "find", "find next", "find previous",
         "refresh", "reload", "show sidebar", "hide sidebar", "show more", "show less"});
    return labels;
}

// Signs appear in both typographic and ASCII spellings, and as words, because a key may be
// labelled by its symbol or its name. A key passes only if every one of its labels is listed, so a
// missing spelling sends that key to review.
const std::set<std::string>& calculatorLabels() {
    static const auto& labels = immortal<std::set<std::string>>({"0",           "1",
                                                                 "2",           "3",
                                                                 "4",           "5",
                                                                 "6",           "7",
                                                                 "8",           "9",
                                                                 ".",           ",",
                                                                 "+",           "\u2212",
                                                                 "-",           "\u00D7",
                                                                 "*",           "\u00F7",
                                                                 "/",           "=",
                                                                 "%",           "+/\u2212",
                                                                 "+/-",         "add",
                                                                 "plus",        "subtract",
                                                                 "minus",       "multiply",
                                                                 "times",       "divide",
                                                                 "equals",      "equal",
                                                                 "decimal",     "decimal separator",
                                                                 "percent",     "percentage",
                                                                 "change sign", "negate",
                                                                 "clear",       "all clear",
                                                                 "ac",          "c"});
    return labels;
}

// These key tables hold lower-case names, since pressKey lowers the name before looking it up.
// Unlike the tables inside functions, which are built on first call, these references are
// initialized with the file's other namespace-scope variables.
const auto& browserKeys = immortal<std::set<std::string>>({"back", "forward", "reload"});
const auto& focusKeys = immortal<std::set<std::string>>(
    {"up", "down", "left", "right", "arrowup", "arrowdown", "arrowleft", "arrowright", "tab", "escape"});
// Keys that can trigger whatever has the focus, so they are never automatic, even in a browser.
const auto& submittingKeys = immortal<std::set<std::string>>({"return", "enter", "space"});
// Compared with the role exactly, including case. Any other role makes typeText ask for review
// before it looks at labels or text.
const auto& textEntryRoles = immortal<std::set<std::string>>({"AXTextField", "AXSearchField", "AXComboBox"});
const auto& commandQueryNames =
    immortal<std::set<std::string>>({"cmd", "command", "exec", "execute", "shell", "script"});
// Whole query names that make an address sensitive whatever their value. They complement
// sensitivePattern, which has no entry for words such as "token" or "code": "?code=5" is caught
// only here.
const auto& sensitiveQueryNames =
    immortal<std::set<std::string>>({"token", "access_token", "auth", "authorization", "api_key", "apikey", "password",
                                     "passwd", "secret", "session", "sessionid", "code"});

Regex::Options insensitive() {
    Regex::Options options;
    options.caseInsensitive = true;
    return options;
}

// The word boundaries keep harmless words out: "pay" matches in "pay now" but not in "display".
// The optional spaces let one entry cover both "sign in" and "signin". The pattern is used on
// element labels as well as on decoded address parts.
const Regex& sensitivePattern() {
    static const auto& regex = immortal<Regex>(
        "\\b(send|post|publish|submit|pay|payment|buy|purchase|checkout|delete|erase|trash|remove|"
        "reset|install|uninstall|permission|permissions|allow|approve|accept|agree|terms|login|logout|"
        "sign\\s*in|sign\\s*out|log\\s*in|log\\s*out|security|password|passkey|credential|credentials|"
        "authorize|authenticate|authentication|transfer|download|upload|save|share|unsubscribe)\\b",
        insensitive());
    return regex;
}

// Applied to the fragment alone. The underscore is a word character, so "token" does not match
// inside "access_token", which is why the longer name has its own entry.
const Regex& fragmentPattern() {
    static const auto& regex =
        immortal<Regex>("\\b(token|access_token|secret|session|api_key|password)\\b", insensitive());
    return regex;
}

const Regex& searchFieldPattern() {
    static const auto& regex = immortal<Regex>(
        "\\A(search|find)(\\b|\\s)|\\A(address|address and search|smart search)(\\s+(bar|field))?\\z|"
        "\\A(search or enter (website|address|url))\\z");
    return regex;
}

// Web addresses in prose: with a scheme, starting with "www.", or a bare domain name.
// A bare name after "@" is a mail address, not a link.
const Regex& linkPattern() {
    static const auto& regex = immortal<Regex>(
        "\\bhttps?://[^\\s<>\"'`]+"
        "|(?<![@\\w.\\-])www\\.[^\\s<>\"'`]+"
        "|(?<![@\\w.\\-/])(?:[a-z0-9](?:[a-z0-9\\-]{0,61}[a-z0-9])?\\.)+[a-z]{2,63}(?::[0-9]{1,5})?"
        "(?:/[^\\s<>\"'`]*)?(?![\\w@\\-])",
        insensitive());
    return regex;
}

// A name without scheme or "www." counts as a link only under a familiar top-level
// domain, so that file names ("notes.txt", "main.py") are not taken for websites.
bool isBareDomain(std::string_view lowered) {
    static const auto& generic = immortal<std::set<std::string, std::less<>>>(
        {"com", "org",  "net",    "edu",  "gov",  "mil",  "int",  "io",    "dev",  "app",   "ai",   "info", "biz",
         "xyz", "site", "online", "tech", "page", "blog", "news", "cloud", "shop", "store", "wiki", "eu"});
    static const auto& fileExtensions = immortal<std::set<std::string, std::less<>>>(
        {"js", "py", "rs", "md", "sh", "ts", "cs", "go", "rb", "pl", "pm", "ps", "so", "db",
         "gz", "xz", "hs", "kt", "ml", "mm", "el", "cc", "hh", "ui", "qm", "mk", "in"});
    // Cuts off port and path first: "example.com:8080/a.py" is judged by "com", not by "py". If
    // neither sign occurs, find_first_of returns npos and substr keeps the whole text.
    std::string_view host = lowered.substr(0, lowered.find_first_of(":/"));
    std::string_view tld = host.substr(host.rfind('.') + 1);
    if (generic.contains(tld)) {
        return true;
    }
    // Two letters are taken as a country domain unless they are a listed extension: "example.de"
    // passes, "main.py" does not, and "notes.txt" fails on length.
    return tld.size() == 2 && !fileExtensions.contains(tld);
}

// A time-out is never taken as a harmless answer: sensitive when unsure.
bool matchesSensitive(const Regex& regex, std::string_view subject) {
    try {
        return regex.search(subject);
    } catch (const RegexError&) {
        return true;
    }
}

struct QueryItem {
    std::string name;
    std::optional<std::string> value;
};

// Text that cannot be percent-decoded is kept as written, so it still reaches the sensitivity
// checks instead of vanishing. The result is sanitized because escapes can spell bytes that are
// not valid UTF-8.
std::string decodedOrRaw(std::string_view text) {
    auto decoded = percentDecoded(text);
    return text::sanitizeUtf8(decoded ? *decoded : std::string(text));
}

// Splits before decoding, so an encoded "%26" stays inside its value instead of starting a new
// item. Only the first equals sign separates: "a=1&b&c=x=y" gives a with "1", b without a value,
// and c with "x=y".
std::vector<QueryItem> queryItems(const URLComponents& components) {
    std::vector<QueryItem> items;
    if (!components.percentEncodedQuery || components.percentEncodedQuery->empty()) {
        return items;
    }
    for (const auto& piece : text::split(*components.percentEncodedQuery, "&")) {
        auto equals = piece.find('=');
        if (equals == std::string::npos) {
            items.push_back({decodedOrRaw(piece), std::nullopt});
        } else {
            items.push_back({decodedOrRaw(piece.substr(0, equals)), decodedOrRaw(piece.substr(equals + 1))});
        }
    }
    return items;
}

// Compares whole decoded names without regard to case: "?CMD=x" counts, "?command_id=3" does not.
// An address that does not parse yields false, so callers test origin first, which rejects such
// addresses.
bool hasCommandQuery(std::string_view url) {
    auto components = URLComponents::parse(url);
    if (!components) {
        return false;
    }
    for (const auto& item : queryItems(*components)) {
        if (commandQueryNames.contains(text::lowercased(item.name))) {
            return true;
        }
    }
    return false;
}

// Looks at path, query and fragment, not at the host. Like hasCommandQuery it returns false for an
// address that does not parse and relies on the caller having checked origin before.
bool sensitiveURL(std::string_view url) {
    auto components = URLComponents::parse(url);
    if (!components) {
        return false;
    }
    auto items = queryItems(*components);
    // Joins the decoded parts with spaces so that words from neighbouring parts cannot run
    // together and lose their word boundaries. For "/shop/checkout?x=1" the text begins
    // "/shop/checkout x 1", and "checkout" matches.
    std::string combined = decodedOrRaw(components->percentEncodedPath);
    combined += ' ';
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) {
            combined += ' ';
        }
        combined += items[index].name + ' ' + items[index].value.value_or("");
    }
    combined += ' ';
    std::string fragment = components->percentEncodedFragment ? decodedOrRaw(*components->percentEncodedFragment) : "";
    combined += fragment;
    if (matchesSensitive(sensitivePattern(), combined)) {
        return true;
    }
    for (const auto& item : items) {
        if (sensitiveQueryNames.contains(text::lowercased(item.name))) {
            return true;
        }
    }
    // The fragment is not split into items, so the name table above never sees it. This second
    // pattern catches cases such as "#access_token=abc".
    return matchesSensitive(fragmentPattern(), fragment);
}

bool isSearchField(const NativeElementInfo& element) {
    if (element.role == "AXSearchField" || element.subrole == "AXSearchField") {
        return true;
    }
    // The current value is left out, since it is the field's content and says nothing about its
    // purpose. A pattern error on one label counts as no match, which leads typeText towards
    // review, not towards automatic entry.
    for (const auto& label : nativeLabels(element, false)) {
        try {
            if (searchFieldPattern().search(label)) {
                return true;
            }
        } catch (const RegexError&) {
        }
    }
    return false;
}

// An exact, case-sensitive comparison. Element actions must therefore read "click" or "typeText",
// although evaluate lowers the case of the step kind.
bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// True for an empty list, so click must return for unlabelled controls before it calls this.
bool allIn(const std::vector<std::string>& labels, const std::set<std::string>& table) {
    return std::all_of(labels.begin(), labels.end(), [&](const auto& label) { return table.contains(label); });
}

bool anySensitive(const std::vector<std::string>& labels) {
    return std::any_of(labels.begin(), labels.end(),
                       [](const auto& label) { return matchesSensitive(sensitivePattern(), label); });
}

// The checks run from strictest to mildest. A sensitive address goes to review even when its
// origin is approved or named in the goal, because that test comes before the origin comparison.
AutomationDecision openURL(std::string_view applicationID, const std::optional<std::string>& url, std::string_view goal,
                           const std::set<std::string>& approvedOrigins) {
    if (!browserIDs().contains(std::string(applicationID))) {
        return AutomationDecision::refused("Web addresses require a supported browser.");
    }
    auto urlOrigin = url ? origin(*url) : std::nullopt;
    // An origin exists only if there was an address, so reading the address after the first test
    // is valid.
    if (!urlOrigin || hasCommandQuery(*url)) {
        return AutomationDecision::refused(
            "Only ordinary HTTP or HTTPS addresses without credentials or command parameters are allowed.");
    }
    if (sensitiveURL(*url)) {
        return AutomationDecision::review(
            "This address may perform an account, publishing, payment or destructive action.");
    }
    std::set<std::string> approved;
    for (const auto& entry : approvedOrigins) {
        if (auto entryOrigin = origin(entry)) {
            approved.insert(*entryOrigin);
        }
    }
    if (approved.contains(*urlOrigin) || explicitOrigins(goal).contains(*urlOrigin)) {
        return AutomationDecision::automatic("The website origin was explicitly requested or already approved.");
    }
    return AutomationDecision::review("Opening a new website requires your approval.");
}

// Each test either settles the verdict or falls through to the next, and whatever no test
// recognizes ends in review. Sensitive labels are tested before the allowing branches, so none of
// those can make such a control automatic.
AutomationDecision click(std::string_view applicationID, const std::optional<NativeElementInfo>& element,
                         std::string_view goal) {
    if (!element || !contains(element->actions, "click")) {
        return AutomationDecision::review("No verified native clickable element is available.");
    }
    // Includes the value, so a sensitive or unknown word there counts as much as one in the title.
    auto labels = nativeLabels(*element, true);
    if (labels.empty()) {
        return AutomationDecision::review("An unlabeled control requires your review.");
    }
    if (anySensitive(labels)) {
        return AutomationDecision::review(
            "This control may send data, change an account, make a purchase or remove content.");
    }
    // An empty result means that this policy has no opinion and the general rules below apply.
    if (auto decision = TessalDevelopmentMenuPolicy::evaluate(*element, labels, goal)) {
        return *decision;
    }
    // A browser link with an address is judged by that address from here on, because link texts
    // are free prose that no label table could cover. A link without an address falls through to
    // the label tables.
    if (element->role == "AXLink" && browserIDs().contains(std::string(applicationID)) && element->url) {
        if (!origin(*element->url) || hasCommandQuery(*element->url)) {
            return AutomationDecision::refused("This native link is not an ordinary credential-free web address.");
        }
        if (sensitiveURL(*element->url)) {
            return AutomationDecision::review(
                "This native link may change an account, send sensitive data or remove content.");
        }
        return AutomationDecision::automatic("Follow a verified native browser hyperlink.");
    }
    // One unlisted label is enough to leave this branch. A button labelled "7" passes, but the
    // same button with the description "seven" does not.
    if (calculatorIDs().contains(std::string(applicationID)) && element->role == "AXButton" &&
        allIn(labels, calculatorLabels())) {
        return AutomationDecision::automatic("Use a verified Calculator number or arithmetic control.");
    }
    if (allIn(labels, benignNavigation())) {
        return AutomationDecision::automatic("Use an exactly recognized native navigation or search control.");
    }
    return AutomationDecision::review("This native control is outside routine navigation.");
}

// Text is placed automatically only if the element is a text-entry role, has no sensitive label,
// is recognized as a search or address field, and the text itself occurs in the goal. Any miss
// leads to review, never to refusal.
AutomationDecision typeText(const std::optional<NativeElementInfo>& element, const std::optional<std::string>& text,
                            std::string_view goal) {
    if (!element || !contains(element->actions, "typeText") || !textEntryRoles.contains(element->role)) {
        return AutomationDecision::review("Text entry requires a verified native search or address field.");
    }
    if (anySensitive(nativeLabels(*element, false))) {
        return AutomationDecision::review("Text entry in this account or security field needs your review.");
    }
    if (!isSearchField(*element)) {
        return AutomationDecision::review("Review text entry outside a recognized search or address field.");
    }
    // Being part of the goal ties the text to what the user wrote: with the goal "search for blue
    // shoes", "Blue Shoes" passes and "red shoes" does not. Empty text is excluded explicitly
    // because it would be contained in any goal. Control characters are excluded because they
    // could act as key presses.
    if (text && !text->empty() && text::graphemeCount(*text) <= 3000 && !text::containsControlCharacters(*text) &&
        text::containsIgnoringCaseAndAccents(goal, *text)) {
        return AutomationDecision::automatic(
            "Place text from your request into a verified native search or address field.");
    }
    return AutomationDecision::review(
        "Automatic search text must be copied literally from your own task, rather than from app content.");
}

// A missing key becomes an empty name, which is in none of the tables and so ends in refusal.
AutomationDecision pressKey(std::string_view applicationID, const std::optional<std::string>& key) {
    std::string name = text::lowercased(key.value_or(""));
    if (browserKeys.contains(name)) {
        if (browserIDs().contains(std::string(applicationID))) {
            return AutomationDecision::automatic("Routine browser navigation.");
        }
        return AutomationDecision::refused("Browser navigation requires a supported browser.");
    }
    if (focusKeys.contains(name)) {
        return AutomationDecision::automatic(
            "Routine focus or navigation key; the native controller rechecks the target.");
    }
    if (submittingKeys.contains(name)) {
        return AutomationDecision::review("Return and Space can submit or activate a control. Review this step.");
    }
    return AutomationDecision::refused("This keyboard shortcut is not supported.");
}

}  // namespace

// Compared exactly, including case, so an application known under several IDs needs an entry for
// each. The same list decides where addresses, browser links and browser keys are accepted, and it
// is part of knownApplicationIDs.
const std::set<std::string>& browserIDs() {
    static const auto& ids = immortal<std::set<std::string>>(
        {"chromium", "google-chrome", "firefox-esr", "firefox", "org.mozilla.firefox", "brave-browser",
         "microsoft-edge", "vivaldi-stable", "opera", "org.gnome.Epiphany",
         // Flatpak
         "org.chromium.Chromium", "com.google.Chrome", "com.brave.Browser", "com.microsoft.Edge", "com.vivaldi.Vivaldi",
         "com.opera.Opera"});
    return ids;
}

// Entries keep their usual spelling, since terminalIndex lowers them. The form of an entry
// matters: isTerminal also finds a dotless entry as the last label of a dotted ID, and the last
// label of a dotted entry as a plain ID.
const std::set<std::string>& terminalIDs() {
    static const auto& ids = immortal<std::set<std::string>>(
        {// GNOME, GTK and their neighbours.
         "org.gnome.Terminal", "gnome-terminal", "org.gnome.Console", "kgx", "org.gnome.Ptyxis", "app.devsuite.Ptyxis",
         "com.raggesilver.BlackBox", "io.elementary.terminal", "com.gexperts.Tilix", "mate-terminal", "xfce4-terminal",
         "lxterminal", "terminator", "guake", "tilda", "sakura", "roxterm", "termit", "terminology", "deepin-terminal",
         "com.github.amezin.ddterm",
         // KDE and Qt.
         "org.kde.konsole", "org.kde.yakuake", "qterminal", "qterminal-drop", "qterminal_drop", "cool-retro-term",
         // X11 classics.
         "xterm", "uxterm", "rxvt-unicode", "urxvt", "urxvtc", "urxvt-tabbed", "rxvt", "mlterm", "pterm", "eterm",
         "stterm", "zutty", "xiterm+thai",
         // GPU-drawn and newer terminals.
         "kitty", "Alacritty", "foot", "footclient", "foot-server", "com.mitchellh.ghostty", "org.wezfurlong.wezterm",
         "org.contourterminal.Contour", "dev.warp.Warp", "com.rioterm.Rio", "dev.commandline.waveterm",
         // The names Debian gives xterm.
         "debian-xterm", "debian-uxterm"});
    return ids;
}

namespace {

// Changes only the letters A to Z and leaves other bytes alone, so the result does not depend on
// locale.
std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// The last label of a reverse-DNS ID ("org.kde.yakuake" -> "yakuake").
std::string_view lastLabel(std::string_view id) { return id.substr(id.rfind('.') + 1); }

// Lookup tables derived from terminalIDs. The transparent comparator lets isTerminal search with a
// string_view without building a string.
struct TerminalIndex {
    std::set<std::string, std::less<>> ids;             // every entry, lower-cased
    std::set<std::string, std::less<>> plainIDs;        // entries without a dot
    std::set<std::string, std::less<>> reverseDNSLast;  // last labels of the dotted entries
};

const TerminalIndex& terminalIndex() {
    // The lambda runs once, on the first call, and C++ guarantees this even if several threads
    // arrive together.
    static const auto& index = immortal<TerminalIndex>([] {
        TerminalIndex result;
        for (const auto& id : terminalIDs()) {
            std::string lowered = asciiLowercased(id);
            if (lowered.find('.') == std::string::npos) {
                result.plainIDs.insert(lowered);
            } else {
                result.reverseDNSLast.insert(std::string(lastLabel(lowered)));
            }
            // Must stay last in the loop, because the move leaves the string in an unspecified
            // state and the branches above still read it.
            result.ids.insert(std::move(lowered));
        }
        return result;
    }());
    return index;
}

}  // namespace

// Ignores case and bridges the two ways of naming an application. "yakuake" is found through
// "org.kde.yakuake", and a dotted ID ending in ".kitty" through "kitty".
bool isTerminal(std::string_view applicationID) {
    const auto& index = terminalIndex();
    const std::string lowered = asciiLowercased(applicationID);
    if (index.ids.contains(lowered)) {
        return true;
    }
    if (lowered.find('.') == std::string::npos) {
        return index.reverseDNSLast.contains(lowered);
    }
    // A dotted ID is compared only with dotless entries, not with the last labels of other dotted
    // ones. Otherwise the entry "org.gnome.Console" would turn every ID ending in ".Console" into
    // a terminal.
    return index.plainIDs.contains(lastLabel(lowered));
}

// Typing and key presses are refused for these IDs, which evaluate compares exactly. Some of them,
// such as "org.gnome.Settings", are also known applications: opening them is automatic, typing
// into them is not.
const std::set<std::string>& protectedApplicationIDs() {
    static const auto& ids = immortal<std::set<std::string>>(
        {"org.gnome.seahorse.Application", "org.keepassxc.KeePassXC", "org.gnome.World.Secrets", "bitwarden",
         "1password", "org.kde.kwalletmanager5", "org.gnome.Settings", "systemsettings",
         // Their Flatpak, older and newer names.
         "com.bitwarden.desktop", "gnome-control-center", "org.kde.kwalletmanager"});
    return ids;
}

// Decides only whether a launch step is automatic; an ID outside this set leads to review, not
// refusal.
const std::set<std::string>& knownApplicationIDs() {
    static const auto& ids = immortal<std::set<std::string>>([] {
        std::set<std::string> result{"org.gnome.Calculator", "org.kde.kcalc",      "org.gnome.TextEditor",
                                     "org.gnome.gedit",      "org.kde.kwrite",     "org.gnome.Evolution",
                                     "thunderbird",          "org.gnome.Settings", "systemsettings"};
        result.insert(browserIDs().begin(), browserIDs().end());
        const auto& development = TessalDevelopmentApplicationCatalog::applicationIDs();
        result.insert(development.begin(), development.end());
        return result;
    }());
    return ids;
}

// Returns the labels trimmed, lower-cased, with each run of whitespace made one space, sorted and
// without duplicates or empty entries. A title "Go  Back" and a description "go back" give the
// single label "go back". The tables and searchFieldPattern rely on this form.
std::vector<std::string> nativeLabels(const NativeElementInfo& element, bool includeValue) {
    std::vector<std::string> candidates;
    if (includeValue) {
        candidates.push_back(element.value);
    }
    candidates.push_back(element.title);
    candidates.push_back(element.description);
    std::set<std::string> labels;
    for (const auto& candidate : candidates) {
        std::string lowered = text::lowercased(text::trimmed(candidate));
        std::vector<char32_t> collapsed;
        for (char32_t scalar : text::scalars(lowered)) {
            if (text::isWhitespace(scalar)) {
                if (collapsed.empty() || collapsed.back() != U' ') {
                    collapsed.push_back(U' ');
                }
            } else {
                collapsed.push_back(scalar);
            }
        }
        if (!collapsed.empty()) {
            labels.insert(text::fromScalars(collapsed));
        }
    }
    return {labels.begin(), labels.end()};
}

std::optional<std::string> origin(std::string_view url) {
    auto components = URLComponents::parse(url);
    if (!components || !components->scheme) {
        return std::nullopt;
    }
    std::string scheme = text::lowercased(*components->scheme);
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    if (!components->host) {
        return std::nullopt;
    }
    std::string host = text::lowercased(*components->host);
    // Refuses addresses with a user or password part, in which the text before "@" can look like
    // the host.
    if (host.empty() || components->user || components->password) {
        return std::nullopt;
    }
    if (components->port && (*components->port < 1 || *components->port > 65535)) {
        return std::nullopt;
    }
    if (url.size() > 8192 || text::containsControlCharacters(url)) {
        return std::nullopt;
    }
    std::string result = scheme + "://" + host;
    // The default depends on the scheme: port 443 is dropped for https but kept for http.
    std::int64_t defaultPort = scheme == "https" ? 443 : 80;
    if (components->port && *components->port != defaultPort) {
        result += ":" + std::to_string(*components->port);
    }
    return result;
}

// Collects the origins that a text names, which openURL uses to tell a site the user asked for. If
// the pattern fails with an error the set is empty, so the address needs another approval or a
// review.
std::set<std::string> explicitOrigins(std::string_view text) {
    std::set<std::string> origins;
    std::vector<Regex::Match> matches;
    try {
        matches = linkPattern().allMatches(text);
    } catch (const RegexError&) {
        return origins;
    }
    for (const auto& match : matches) {
        const auto& range = *match.groups[0];
        std::string link(text.substr(range.begin, range.end - range.begin));
        // Sentence punctuation after a link is not part of it.
        while (!link.empty() && std::string_view(".,;:!?)]}").find(link.back()) != std::string_view::npos) {
            link.pop_back();
        }
        std::string lowered = text::lowercased(link);
        if (!text::startsWith(lowered, "http://") && !text::startsWith(lowered, "https://")) {
            if (!text::startsWith(lowered, "www.") && !isBareDomain(lowered)) {
                continue;
            }
            link = "http://" + link;
        }
        if (auto linkOrigin = origin(link)) {
            origins.insert(*linkOrigin);
        }
    }
    return origins;
}

// The order is part of the rules. Application and element checks come first and bind every kind of
// step, so even an inspection is refused when its element is a secure field. The keyboard bans
// must precede the dispatch, since typeText and pressKey do not know about terminals or protected
// applications.
AutomationDecision evaluate(std::string_view kind, std::string_view applicationID,
                            const std::optional<NativeElementInfo>& element, const std::optional<std::string>& text,
                            const std::optional<std::string>& key, const std::optional<std::string>& url,
                            std::string_view goal, const std::set<std::string>& approvedOrigins) {
    std::string k = text::lowercased(kind);
    std::string application(applicationID);
    if (application.empty()) {
        return AutomationDecision::refused("A specific installed application is required.");
    }
    if (element && element->applicationID != application) {
        return AutomationDecision::refused("The native element belongs to a different application.");
    }
    // The flag alone is not relied on: a role or subrole containing "secure" in any case, such as
    // "AXSecureTextField", is enough.
    if (element && (element->isSecure || text::lowercased(element->role).find("secure") != std::string::npos ||
                    text::lowercased(element->subrole).find("secure") != std::string::npos)) {
        return AutomationDecision::refused("Secure fields cannot be read or controlled.");
    }
    bool keyboard = k == "typetext" || k == "presskey";
    if (keyboard && isTerminal(application)) {
        return AutomationDecision::refused("Terminal text and keyboard control are disabled.");
    }
    if (keyboard && protectedApplicationIDs().contains(application)) {
        return AutomationDecision::refused(
            "Text and keyboard control are disabled in password managers and system settings.");
    }
    if (k == "inspect" || k == "focus" || k == "activate" || k == "wait" || k == "complete") {
        return AutomationDecision::automatic("Read-only inspection or routine application focus.");
    }
    if (k == "launch") {
        if (knownApplicationIDs().contains(application)) {
            return AutomationDecision::automatic("Open a known installed application.");
        }
        return AutomationDecision::review("Review opening this application before the agent continues.");
    }
    if (k == "openurl") {
        return openURL(application, url, goal, approvedOrigins);
    }
    if (k == "click") {
        return click(application, element, goal);
    }
    if (k == "typetext") {
        return typeText(element, text, goal);
    }
    if (k == "presskey") {
        return pressKey(application, key);
    }
    // A kind that no branch recognizes is refused, so a new kind of step stays blocked until it
    // gets its own branch.
    return AutomationDecision::refused("This action is not supported by the native controller.");
}

}  // namespace tessal::AutomationPolicy

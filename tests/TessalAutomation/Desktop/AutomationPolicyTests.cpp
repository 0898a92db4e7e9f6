#include <gtest/gtest.h>

#include <string>

#include "TessalAutomation/Desktop/AutomationPolicy.h"

namespace tessal {
namespace {

using Kind = AutomationDecision::Kind;

struct PolicyCase {
    std::string name;
    std::string kind;
    std::string applicationID;
    std::optional<NativeElementInfo> element;
    std::optional<std::string> text;
    std::optional<std::string> key;
    std::optional<std::string> url;
    std::string goal;
    std::set<std::string> approved;
    Kind expected;
    std::string reason;
};

NativeElementInfo policyElement(std::string applicationID, std::string role, std::string title,
                                std::vector<std::string> actions = {"click"}) {
    NativeElementInfo element;
    element.elementID = 3;
    element.applicationID = std::move(applicationID);
    element.role = std::move(role);
    element.title = std::move(title);
    element.actions = std::move(actions);
    return element;
}

NativeElementInfo withSubrole(NativeElementInfo element, std::string subrole) {
    element.subrole = std::move(subrole);
    return element;
}

NativeElementInfo withDescription(NativeElementInfo element, std::string description) {
    element.description = std::move(description);
    return element;
}

NativeElementInfo withValue(NativeElementInfo element, std::string value) {
    element.value = std::move(value);
    return element;
}

NativeElementInfo withURL(NativeElementInfo element, std::string url) {
    element.url = std::move(url);
    return element;
}

NativeElementInfo secure(NativeElementInfo element) {
    element.isSecure = true;
    return element;
}

NativeElementInfo searchField(std::string applicationID, std::string title = "Search") {
    return policyElement(std::move(applicationID), "AXTextField", std::move(title), {"typeText"});
}

const char* const kRoutine = "Read-only inspection or routine application focus.";
const char* const kSecure = "Secure fields cannot be read or controlled.";
const char* const kTerminal = "Terminal text and keyboard control are disabled.";
const char* const kProtected = "Text and keyboard control are disabled in password managers and system settings.";
const char* const kOrdinary = "Only ordinary HTTP or HTTPS addresses without credentials or command parameters are allowed.";
const char* const kSensitiveControl = "This control may send data, change an account, make a purchase or remove content.";
const char* const kOutside = "This native control is outside routine navigation.";
const char* const kTypedFromGoal = "Place text from your request into a verified native search or address field.";
const char* const kNotLiteral = "Automatic search text must be copied literally from your own task, rather than from app content.";
const char* const kMenuOperation = "Use the exactly requested operation in your editor's verified native menu.";

std::vector<PolicyCase> policyCases() {
    const std::string firefox = "firefox-esr";
    const std::string calc = "org.gnome.Calculator";
    const std::string builder = "org.gnome.Builder";
    auto buildItem = policyElement(builder, "AXMenuItem", "Build");
    return {
        {"empty application refused even for inspect", "inspect", "", {}, {}, {}, {}, "", {},
         Kind::refused, "A specific installed application is required."},
        {"element of another application", "click", firefox, policyElement("chromium", "AXButton", "Back"), {}, {}, {}, "", {},
         Kind::refused, "The native element belongs to a different application."},
        {"secure flag", "click", firefox, secure(policyElement(firefox, "AXButton", "Back")), {}, {}, {}, "", {},
         Kind::refused, kSecure},
        {"secure subrole in any case refuses even activate", "activate", firefox,
         withSubrole(policyElement(firefox, "AXTextField", "Password"), "AXSECUREtextfield"), {}, {}, {}, "", {},
         Kind::refused, kSecure},
        {"secure in the role", "typeText", firefox, policyElement(firefox, "AXSecureTextField", "pin", {"typeText"}),
         "1234", {}, {}, "1234", {}, Kind::refused, kSecure},
        {"typing in a terminal even into a search field", "typeText", "org.gnome.Terminal",
         searchField("org.gnome.Terminal"), "ls", {}, {}, "ls", {}, Kind::refused, kTerminal},
        {"keys in a terminal", "pressKey", "kitty", {}, {}, "tab", {}, "", {}, Kind::refused, kTerminal},
        {"keys in a terminal under its plain ID", "pressKey", "yakuake", {}, {}, "escape", {}, "", {}, Kind::refused,
         kTerminal},
        {"keys in a terminal under its reverse-DNS ID", "pressKey", "org.codeberg.dnkl.foot", {}, {}, "up", {}, "", {},
         Kind::refused, kTerminal},
        {"keys in a terminal whatever the letter case", "pressKey", "alacritty", {}, {}, "tab", {}, "", {},
         Kind::refused, kTerminal},
        {"typing in a Flatpak terminal", "typeText", "com.raggesilver.BlackBox", searchField("com.raggesilver.BlackBox"),
         "ls", {}, {}, "ls", {}, Kind::refused, kTerminal},
        {"another vendor's ID with a terminal's last label is no terminal", "pressKey", "app.drey.Warp", {}, {}, "tab",
         {}, "", {}, Kind::automatic, "Routine focus or navigation key; the native controller rechecks the target."},
        {"click in a terminal is not the terminal rule", "click", "org.gnome.Terminal",
         policyElement("org.gnome.Terminal", "AXButton", "Back"), {}, {}, {}, "", {}, Kind::automatic,
         "Use an exactly recognized native navigation or search control."},
        {"typing in a password manager", "typeText", "org.keepassxc.KeePassXC",
         searchField("org.keepassxc.KeePassXC"), "bank", {}, {}, "find bank", {}, Kind::refused, kProtected},
        {"keys in system settings", "pressKey", "org.gnome.Settings", {}, {}, "down", {}, "", {}, Kind::refused, kProtected},
        {"system settings still open without review", "launch", "org.gnome.Settings", {}, {}, {}, {}, "", {},
         Kind::automatic, "Open a known installed application."},
        {"kinds are lower-cased", "ACTIVATE", "xterm", {}, {}, {}, {}, "", {}, Kind::automatic, kRoutine},
        {"wait", "wait", "pid:42", {}, {}, {}, {}, "", {}, Kind::automatic, kRoutine},
        {"underscore kind unsupported", "type_text", firefox, {}, "x", {}, {}, "x", {}, Kind::refused,
         "This action is not supported by the native controller."},
        {"launch a terminal needs review", "launch", "org.gnome.Terminal", {}, {}, {}, {}, "", {}, Kind::review,
         "Review opening this application before the agent continues."},
        {"launch a browser", "launch", "chromium", {}, {}, {}, {}, "", {}, Kind::automatic, "Open a known installed application."},
        {"launch a development application", "launch", "org.qt-project.qtcreator", {}, {}, {}, {}, "", {}, Kind::automatic,
         "Open a known installed application."},
        {"launch a Flatpak editor", "launch", "com.visualstudio.code", {}, {}, {}, {}, "", {}, Kind::automatic,
         "Open a known installed application."},
        {"openurl outside a browser", "openURL", "org.gnome.TextEditor", {}, {}, {}, "https://example.com", "", {},
         Kind::refused, "Web addresses require a supported browser."},
        {"openurl without url", "openurl", firefox, {}, {}, {}, {}, "", {}, Kind::refused, kOrdinary},
        {"openurl with credentials", "openurl", firefox, {}, {}, {}, "https://user:pw@example.com/", "", {}, Kind::refused, kOrdinary},
        {"openurl other scheme", "openurl", firefox, {}, {}, {}, "file:///etc/passwd", "", {}, Kind::refused, kOrdinary},
        {"openurl port zero", "openurl", firefox, {}, {}, {}, "https://example.com:0/", "", {}, Kind::refused, kOrdinary},
        {"openurl command query", "openurl", firefox, {}, {}, {}, "https://example.com/run?CMD=ls", "", {}, Kind::refused, kOrdinary},
        {"openurl login path", "openurl", firefox, {}, {}, {}, "https://example.com/login", "https://example.com", {},
         Kind::review, "This address may perform an account, publishing, payment or destructive action."},
        {"openurl access_token fragment", "openurl", firefox, {}, {}, {}, "https://example.com/cb#x=1&access_token=9",
         "https://example.com", {}, Kind::review, "This address may perform an account, publishing, payment or destructive action."},
        {"openurl sensitive query name", "openurl", firefox, {}, {}, {}, "https://example.com/?code=5", "https://example.com", {},
         Kind::review, "This address may perform an account, publishing, payment or destructive action."},
        {"openurl origin in the goal", "openurl", firefox, {}, {}, {}, "HTTPS://Example.COM:443/docs",
         "read https://example.com/start please", {}, Kind::automatic,
         "The website origin was explicitly requested or already approved."},
        {"openurl goal differs in scheme", "openurl", firefox, {}, {}, {}, "https://example.com/docs",
         "read http://example.com/start", {}, Kind::review, "Opening a new website requires your approval."},
        {"openurl bare domain in the goal is http", "openurl", firefox, {}, {}, {}, "http://example.org/a",
         "look at example.org.", {}, Kind::automatic, "The website origin was explicitly requested or already approved."},
        {"openurl mail address is no link", "openurl", firefox, {}, {}, {}, "http://example.org/a",
         "write to me@example.org", {}, Kind::review, "Opening a new website requires your approval."},
        {"openurl approved address", "openurl", "org.mozilla.firefox", {}, {}, {}, "https://docs.example.com/x", "",
         {"not a url", "https://docs.example.com/other?q=1"}, Kind::automatic,
         "The website origin was explicitly requested or already approved."},
        {"openurl new website", "openurl", firefox, {}, {}, {}, "https://example.net/", "open a page", {}, Kind::review,
         "Opening a new website requires your approval."},
        {"click without element", "click", firefox, {}, {}, {}, {}, "", {}, Kind::review,
         "No verified native clickable element is available."},
        {"click element that cannot be pressed", "click", firefox, policyElement(firefox, "AXButton", "Back", {"typeText"}),
         {}, {}, {}, "", {}, Kind::review, "No verified native clickable element is available."},
        {"click unlabeled", "click", firefox, policyElement(firefox, "AXButton", "  \n "), {}, {}, {}, "", {}, Kind::review,
         "An unlabeled control requires your review."},
        {"click send", "click", "org.gnome.Evolution", policyElement("org.gnome.Evolution", "AXButton", "Send now"), {}, {}, {},
         "", {}, Kind::review, kSensitiveControl},
        {"click send in the calculator", "click", calc, policyElement(calc, "AXButton", "send"), {}, {}, {}, "", {},
         Kind::review, kSensitiveControl},
        {"click sign in through the value", "click", firefox,
         withValue(policyElement(firefox, "AXButton", "Go"), "Sign  In"), {}, {}, {}, "", {}, Kind::review, kSensitiveControl},
        {"calculator digit", "click", calc, policyElement(calc, "AXButton", "7"), {}, {}, {}, "", {}, Kind::automatic,
         "Use a verified Calculator number or arithmetic control."},
        {"kcalc minus sign", "click", "org.kde.kcalc", policyElement("org.kde.kcalc", "AXButton", "\u2212"), {}, {}, {}, "", {},
         Kind::automatic, "Use a verified Calculator number or arithmetic control."},
        {"calculator digit with a second label", "click", calc,
         withDescription(policyElement(calc, "AXButton", "7"), "seven"), {}, {}, {}, "", {}, Kind::review, kOutside},
        {"calculator label elsewhere", "click", "org.gnome.TextEditor",
         policyElement("org.gnome.TextEditor", "AXButton", "7"), {}, {}, {}, "", {}, Kind::review, kOutside},
        {"back anywhere after normalising", "click", "pid:77", policyElement("pid:77", "AXButton", "  Go\t BACK "), {}, {}, {},
         "", {}, Kind::automatic, "Use an exactly recognized native navigation or search control."},
        {"browser link", "click", firefox, withURL(policyElement(firefox, "AXLink", "Docs"), "https://example.com/docs"), {},
         {}, {}, "", {}, Kind::automatic, "Follow a verified native browser hyperlink."},
        {"browser link to a command address", "click", firefox,
         withURL(policyElement(firefox, "AXLink", "Docs"), "https://example.com/?exec=1"), {}, {}, {}, "", {}, Kind::refused,
         "This native link is not an ordinary credential-free web address."},
        {"browser link with a token", "click", firefox,
         withURL(policyElement(firefox, "AXLink", "Docs"), "https://example.com/?token=1"), {}, {}, {}, "", {}, Kind::review,
         "This native link may change an account, send sensitive data or remove content."},
        {"link outside a browser falls through", "click", "org.gnome.TextEditor",
         withURL(policyElement("org.gnome.TextEditor", "AXLink", "Docs"), "https://example.com/"), {}, {}, {}, "", {},
         Kind::review, kOutside},
        {"editor navigation menu whatever the goal", "click", builder, policyElement(builder, "AXMenuBarItem", "Window"), {},
         {}, {}, "how do I run", {}, Kind::automatic, "Open an exactly recognized native navigation menu of your editor."},
        {"requested build", "click", builder, buildItem, {}, {}, {}, "build the app", {}, Kind::automatic, kMenuOperation},
        {"build after a sentence", "click", builder, buildItem, {}, {}, {}, "fix the warning. then build", {}, Kind::automatic,
         kMenuOperation},
        {"polite build", "click", builder, buildItem, {}, {}, {}, "please build it", {}, Kind::automatic, kMenuOperation},
        {"question about build", "click", builder, buildItem, {}, {}, {}, "how do I build this", {}, Kind::review, kOutside},
        {"can i build", "click", builder, buildItem, {}, {}, {}, "can i build it", {}, Kind::review, kOutside},
        {"explain build", "click", builder, buildItem, {}, {}, {}, "explain build settings", {}, Kind::review, kOutside},
        {"rebuild is not build", "click", builder, buildItem, {}, {}, {}, "rebuild everything", {}, Kind::review, kOutside},
        {"quoted goal", "click", builder, buildItem, {}, {}, {}, "\"build the app\"", {}, Kind::review, kOutside},
        {"fenced goal", "click", builder, buildItem, {}, {}, {}, "build it ```x```", {}, Kind::review, kOutside},
        // Every line break starts a request and its blanks are retried one by one, so the
        // search for the request runs out of time before it reaches "build it"; the
        // unfinished search never counts as a request. With few lines it finds it.
        {"request found after a few lines", "click", builder, buildItem, {}, {}, {}, "x\n\n\n x. build it", {},
         Kind::automatic, kMenuOperation},
        {"regular-expression time-out is never automatic", "click", builder, buildItem, {}, {}, {},
         "x" + std::string(20000, '\n') + " x. build it", {}, Kind::review, kOutside},
        {"two labels never match the menu rule", "click", builder,
         withDescription(policyElement(builder, "AXMenuItem", "Build"), "Compile"), {}, {}, {}, "build it", {}, Kind::review,
         kOutside},
        {"menu rule only in development applications", "click", "org.gnome.TextEditor",
         policyElement("org.gnome.TextEditor", "AXMenuItem", "Run"), {}, {}, {}, "run it", {}, Kind::review, kOutside},
        {"text into a search field from the goal", "typeText", firefox, searchField(firefox), "Crème Brûlée", {}, {},
         "find a CREME BRULEE recipe", {}, Kind::automatic, kTypedFromGoal},
        {"text not from the goal", "typetext", firefox, searchField(firefox), "something else", {}, {}, "find a recipe", {},
         Kind::review, kNotLiteral},
        {"text with a line break", "typetext", firefox, searchField(firefox), "a\nb", {}, {}, "a\nb", {}, Kind::review, kNotLiteral},
        {"text with a tab", "typetext", firefox, searchField(firefox), "a\tb", {}, {}, "a\tb", {}, Kind::review, kNotLiteral},
        {"text of 3001 characters", "typetext", firefox, searchField(firefox), std::string(3001, 'a'), {}, {},
         std::string(3001, 'a'), {}, Kind::review, kNotLiteral},
        {"text of 3000 characters", "typetext", firefox, searchField(firefox), std::string(3000, 'a'), {}, {},
         std::string(3000, 'a'), {}, Kind::automatic, kTypedFromGoal},
        {"text into a button", "typetext", firefox, policyElement(firefox, "AXButton", "Search", {"typeText"}), "x", {}, {},
         "x", {}, Kind::review, "Text entry requires a verified native search or address field."},
        {"text into a login field", "typetext", firefox, searchField(firefox, "Login name"), "me", {}, {}, "me", {},
         Kind::review, "Text entry in this account or security field needs your review."},
        {"text into an ordinary field", "typetext", firefox, searchField(firefox, "Subject"), "hi", {}, {}, "hi", {},
         Kind::review, "Review text entry outside a recognized search or address field."},
        {"searchbox subrole", "typetext", firefox, withSubrole(searchField(firefox, ""), "AXSearchField"), "hi", {}, {},
         "say hi", {}, Kind::automatic, kTypedFromGoal},
        {"address and search bar", "typetext", firefox, searchField(firefox, "Address and search bar"), "hi", {}, {}, "hi", {},
         Kind::automatic, kTypedFromGoal},
        {"address followed by another word", "typetext", firefox, searchField(firefox, "Address book"), "hi", {}, {}, "hi", {},
         Kind::review, "Review text entry outside a recognized search or address field."},
        {"search inside a longer word", "typetext", firefox, searchField(firefox, "Research"), "hi", {}, {}, "hi", {},
         Kind::review, "Review text entry outside a recognized search or address field."},
        {"reload in a browser", "pressKey", firefox, {}, {}, "Reload", {}, "", {}, Kind::automatic, "Routine browser navigation."},
        {"reload outside a browser", "presskey", "org.gnome.TextEditor", {}, {}, "reload", {}, "", {}, Kind::refused,
         "Browser navigation requires a supported browser."},
        {"tab", "presskey", "org.gnome.TextEditor", {}, {}, "TAB", {}, "", {}, Kind::automatic,
         "Routine focus or navigation key; the native controller rechecks the target."},
        {"return", "presskey", firefox, {}, {}, "return", {}, "", {}, Kind::review,
         "Return and Space can submit or activate a control. Review this step."},
        {"shortcut", "presskey", firefox, {}, {}, "ctrl+w", {}, "", {}, Kind::refused, "This keyboard shortcut is not supported."},
        {"absent key", "presskey", firefox, {}, {}, {}, {}, "", {}, Kind::refused, "This keyboard shortcut is not supported."},
    };
}

TEST(AutomationPolicyTest, DecidesEveryCaseByTheFirstMatchingRule) {
    for (const auto& item : policyCases()) {
        SCOPED_TRACE(item.name);
        auto decision = AutomationPolicy::evaluate(item.kind, item.applicationID, item.element, item.text, item.key,
                                                   item.url, item.goal, item.approved);
        EXPECT_EQ(decision.kind, item.expected);
        EXPECT_EQ(decision.reason, item.reason);
    }
}

TEST(AutomationPolicyTest, OriginKeepsOnlySchemeHostAndAnOtherPort) {
    struct OriginCase {
        std::string url;
        std::optional<std::string> origin;
    };
    const std::vector<OriginCase> cases{
        {"HTTPS://Example.COM:443/a?b#c", "https://example.com"},
        {"http://example.com:8080/", "http://example.com:8080"},
        {"http://example.com:80", "http://example.com"},
        {"https://example.com:80", "https://example.com:80"},
        {"https://[::1]:8443/", "https://[::1]:8443"},
        {"ftp://example.com/", std::nullopt},
        {"https:///path", std::nullopt},
        {"https://user@example.com/", std::nullopt},
        {"https://example.com:65536/", std::nullopt},
        {"https://example.com:0/", std::nullopt},
        {"example.com", std::nullopt},
        {"https://exa mple.com/", std::nullopt},
        {"https://example.com/" + std::string(8200, 'a'), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.url.substr(0, 60));
        EXPECT_EQ(AutomationPolicy::origin(item.url), item.origin);
    }
}

TEST(AutomationPolicyTest, FindsLinkOriginsInProse) {
    EXPECT_EQ(AutomationPolicy::explicitOrigins("see https://a.example/x, then www.b.example and c.example.org:8080/y. "
                                                "Mail d@e.example; file notes.txt"),
              (std::set<std::string>{"https://a.example", "http://www.b.example", "http://c.example.org:8080"}));
    EXPECT_TRUE(AutomationPolicy::explicitOrigins("nothing here").empty());
}

// The terminals Debian and Flathub ship, under the IDs their desktop entries use.
TEST(AutomationPolicyTest, CommonTerminalsTakeNoKeys) {
    for (const char* terminal :
         {"org.gnome.Ptyxis", "org.kde.yakuake", "mate-terminal", "lxterminal", "qterminal", "io.elementary.terminal",
          "terminology", "guake", "com.raggesilver.BlackBox", "rxvt-unicode", "cool-retro-term", "gnome-terminal",
          "org.gnome.Console", "kgx", "konsole", "tilix", "com.gexperts.Tilix", "org.wezfurlong.wezterm", "ghostty",
          "org.alacritty.Alacritty", "org.contourterminal.Contour", "com.github.amezin.ddterm", "sakura", "tilda",
          "xfce4-terminal", "terminator", "urxvt", "mlterm", "debian-uxterm"}) {
        for (const char* key : {"up", "tab", "escape"}) {
            auto decision = AutomationPolicy::evaluate("pressKey", terminal, std::nullopt, std::nullopt, key, std::nullopt,
                                                       "", {});
            EXPECT_EQ(decision, AutomationDecision::refused(kTerminal)) << terminal << " " << key;
        }
    }
}

TEST(AutomationPolicyTest, TablesKeepTerminalsOutOfTheKnownApplications) {
    for (const auto& terminal : AutomationPolicy::terminalIDs()) {
        EXPECT_FALSE(AutomationPolicy::knownApplicationIDs().contains(terminal)) << terminal;
    }
    for (const auto& known : AutomationPolicy::knownApplicationIDs()) {
        EXPECT_FALSE(AutomationPolicy::isTerminal(known)) << known;
    }
    for (const auto& browser : AutomationPolicy::browserIDs()) {
        EXPECT_TRUE(AutomationPolicy::knownApplicationIDs().contains(browser)) << browser;
    }
}

}  // namespace
}  // namespace tessal

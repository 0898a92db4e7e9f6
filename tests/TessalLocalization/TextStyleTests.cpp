/*
 * Splits localized texts into placeholders or words and reports the first fragment that breaks a
 * style rule, with an empty string meaning the text keeps it. The rule functions sit in two tables
 * keyed by language, so the same function is first proved on sample sentences and then run over
 * the installed string tables. The later tests read those tables directly and compare texts with
 * word lists, with each other or with the endings expected of a noun. Scanning is done on decoded
 * scalars, while the plain searches and offsets work on UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Platform/ResourceBundle.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalSharedResources.h"
#include "support/TestSupport.h"

// The translators' rules that a machine can check: Turkish texts never put a suffix on
// a placeholder, Ukrainian texts never put a placeholder before a noun that would have
// to agree with the number filled in, and both name the modes as the glossary does.

namespace tessal {
namespace {

// Every form a counted noun takes after a number (1, 2-4, 5+ and the genitive singular
// of "до 21 ..."): after a placeholder any of them is wrong for some numbers.
const std::set<std::u32string>& ukrainianCountedNounForms() {
    // Built once and searched by exact match, so the spelling and case must be those of the text:
    // "символів" is found, "Символів" is not.
    static const std::set<std::u32string> forms = {
        U"токен",        U"токени",      U"токенів",   U"токена",                // tokens
        U"символ",       U"символи",     U"символів",  U"символу",  U"символа",  // characters
        U"секунда",      U"секунди",     U"секунд",                              // seconds
        U"хвилина",      U"хвилини",     U"хвилин",                              // minutes
        U"година",       U"години",      U"годин",                               // hours
        U"день",         U"дні",         U"днів",      U"дня",                   // days
        U"файл",         U"файли",       U"файлів",    U"файлу",    U"файла",    // files
        U"рядок",        U"рядки",       U"рядків",    U"рядка",                 // lines
        U"зображення",   U"зображень",                                           // images
        U"повідомлення", U"повідомлень",                                         // messages
        U"крок",         U"кроки",       U"кроків",    U"кроку",                 // steps
        U"спроба",       U"спроби",      U"спроб",                               // attempts
        U"байт",         U"байти",       U"байтів",    U"байта",                 // bytes
        U"елемент",      U"елементи",    U"елементів", U"елемента",              // items
    };
    return forms;
}

// The typewriter apostrophe, the typographic one and the modifier letter all count, because texts
// may use each of them inside a word.
bool isApostropheScalar(char32_t c) { return c == U'\'' || c == U'\u2019' || c == U'\u02BC'; }

bool isLatinLetterScalar(char32_t c) {
    // The range from U+00C0 to U+024F takes in ç, ğ, ı, İ, ö, ş and ü. The multiplication and
    // division signs lie inside it but are not letters, so "%@×" is not taken for a suffix.
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
           (c >= U'\u00C0' && c <= U'\u024F' && c != U'\u00D7' && c != U'\u00F7');
}

// The Cyrillic block includes і, ї, є and ґ. Spaces and punctuation lie outside it, and that is
// what ends a word in the noun scan below.
bool isCyrillicWordScalar(char32_t c) { return (c >= U'\u0400' && c <= U'\u04FF') || isApostropheScalar(c); }

// Each placeholder of a template ("%@", "%ld", "%1$@") with the scalars that follow it;
// "%%" is a literal percent sign.
struct PlaceholderAndRest {
    std::string placeholder;
    // Runs to the end of the text, later placeholders included: for "%@ ile %@" the first rest is
    // " ile %@".
    std::u32string rest;
};

std::vector<PlaceholderAndRest> placeholdersWithWhatFollows(const std::string& text) {
    // "%%" must be an alternative of its own and come first. It consumes both signs, so in "%%d"
    // the second one cannot start a false "%d". A space is an accepted flag, so "% d" also counts
    // as a placeholder.
    static const std::regex pattern(
        "%%|%(?:[0-9]+\\$)?[-+ 0'#]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|q|z|t|j)?[@sdiuxXofFeEgGc]");
    std::vector<PlaceholderAndRest> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        if (it->str() == "%%") continue;
        // The match offsets are byte positions, so the tail is cut from the UTF-8 text before it
        // is decoded. A match ends in an ASCII letter or "@", which keeps the cut on a character
        // boundary.
        const auto after = text::scalars(std::string_view(text).substr(it->position() + it->length()));
        found.push_back({it->str(), std::u32string(after.begin(), after.end())});
    }
    return found;
}

// Faults are collected as scalars but compared with the samples and printed as UTF-8.
std::string utf8Of(const std::u32string& scalars) {
    return text::fromScalars(std::vector<char32_t>(scalars.begin(), scalars.end()));
}

// The placeholder with the letters glued to it ("%@'ı", "%ldden"), or empty.
std::string turkishSuffixOnPlaceholder(const std::string& text) {
    for (const auto& [placeholder, rest] : placeholdersWithWhatFollows(text)) {
        // Counts the letters and apostrophes that touch the placeholder; a space or full stop
        // stops it at once. "%@'ı silinemedi" gives 2 and returns "%@'ı", while "%@ MB'tan" gives
        // 0 because the suffix is on the unit. An apostrophe alone is enough to be reported.
        std::size_t glued = 0;
        while (glued < rest.size() && (isLatinLetterScalar(rest[glued]) || isApostropheScalar(rest[glued]))) ++glued;
        if (glued > 0) return placeholder + utf8Of(rest.substr(0, glued));
    }
    return {};
}

// The placeholder with the counted noun that follows it ("%ld символів"), or empty.
std::string ukrainianNounAgreeingWithPlaceholder(const std::string& text) {
    for (const auto& [placeholder, rest] : placeholdersWithWhatFollows(text)) {
        // Whitespace is skipped here but kept in the reported fragment, which is cut from position
        // 0, so a no-break space shows up in the fault as it stands in the text.
        std::size_t start = 0;
        while (start < rest.size() && text::isWhitespace(rest[start])) ++start;
        std::size_t end = start;
        while (end < rest.size() && isCyrillicWordScalar(rest[end])) ++end;
        // Just the word directly after the placeholder is looked up, and as a whole. In "%@ МБ."
        // it is "МБ", which is no counted noun; before a full stop it is empty and matches
        // nothing.
        const std::u32string word = rest.substr(start, end - start);
        if (ukrainianCountedNounForms().contains(word)) return placeholder + utf8Of(rest.substr(0, end));
    }
    return {};
}

// The words of a text, each with whether a "«" opens it and what stands before it.
struct Word {
    // The word exactly as written, case included, since the mode rules tell "Plan" from "plan".
    std::u32string letters;
    bool quoted = false;
    // All text between the previous word and this one, kept so that a fault of several words can
    // be put together again.
    std::u32string before;
};

// Alternates between a gap and a word. "режиму «Агента»." yields "режиму" with nothing before it,
// then "Агента", quoted, with " «" before it; the closing "»." follows the last word and is
// dropped.
std::vector<Word> wordsOf(const std::string& text) {
    const auto scalars = text::scalars(text);
    std::vector<Word> words;
    std::u32string gap;
    for (std::size_t i = 0; i < scalars.size();) {
        if (!text::isLetterOrNumber(scalars[i])) {
            gap += scalars[i++];
            continue;
        }
        Word word;
        // The quote mark has to touch the word, because the last scalar of the gap is the one that
        // decides.
        word.quoted = !gap.empty() && gap.back() == U'\u00AB';
        word.before = gap;
        // An apostrophe cannot open a word, but it stays inside one, so "з’явиться" is a single
        // word.
        while (i < scalars.size() && (text::isLetterOrNumber(scalars[i]) || isApostropheScalar(scalars[i])))
            word.letters += scalars[i++];
        words.push_back(std::move(word));
        // Without this reset the next word would carry the gap of this one and could be taken as
        // quoted.
        gap.clear();
    }
    return words;
}

// Joins the words from first on with the text that stood between them, leaving out what precedes
// the first: three words starting at "агента" give back "агента й плану". The caller must have
// checked that first + count does not pass the end of the list.
std::string modeFault(const std::vector<Word>& words, std::size_t first, std::size_t count) {
    std::u32string found;
    for (std::size_t i = first; i < first + count; ++i)
        found += (i == first ? U"" : words[i].before) + words[i].letters;
    return utf8Of(found);
}

// The modes' English names, which a translation never keeps.
bool isEnglishModeName(const std::u32string& word) { return word == U"Agent" || word == U"Plan" || word == U"Work"; }

// Turkish names the modes Ajan, Planlama and Çalışma: "Plan" alone is the English name
// ("Plan modu", "Sohbet, Plan ve…"), except for a plan that is ready ("Plan hazır").
std::string turkishModeNameOutsideTheGlossary(const std::string& text) {
    const auto words = wordsOf(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool next = i + 1 < words.size();
        // Has to come before the test for English names, which would otherwise report the "Plan"
        // of "Plan hazır".
        if (words[i].letters == U"Plan" && next && words[i + 1].letters == U"hazır") continue;
        if (isEnglishModeName(words[i].letters)) return modeFault(words, i, 1);
        // The lower-case word is a fault only before a word starting with "mod", so "plan modunda"
        // is reported whole. "Planı" and "Planlama" are other words to these exact comparisons and
        // pass.
        if (words[i].letters == U"plan" && next && words[i + 1].letters.starts_with(U"mod"))
            return modeFault(words, i, 2);
    }
    return {};
}

// Every form of the Ukrainian modes' names «План», «Агент» and «Робота».
bool isUkrainianModeWord(const std::u32string& word) {
    // Holds the correct names along with the inflected ones. Being in this set is no fault in
    // itself; the rule below decides by the quotes and the neighbouring words.
    static const std::set<std::u32string> forms = {
        U"план",    U"плану",  U"плані",  U"планом", U"агент",   U"агента", U"агенту",
        U"агентом", U"Агент",  U"Агента", U"Агенту", U"Агентом", U"План",   U"Плану",
        U"Робота",  U"Роботи", U"робота", U"роботи", U"роботі",  U"роботу", U"роботою",
    };
    return forms.contains(word);
}

bool isUkrainianModeNoun(const std::u32string& word) {
    static const std::set<std::u32string> forms = {U"режим",   U"режиму",  U"режимі", U"режимом", U"режими",
                                                   U"режимів", U"режимах", U"Режим",  U"Режиму",  U"Режимі"};
    return forms.contains(word);
}

// Ukrainian names a mode in «…» as the glossary writes it: «План», «Агент», «Робота»
// ("режим «План»", "в режимах «Агент» і «План»"); never "режим плану", "завдання агента
// або плану" or «Агента».
std::string ukrainianModeNameOutsideTheGlossary(const std::string& text) {
    // The forms allowed inside «…». A quoted mode word outside this set is a fault, so «Агента»
    // and a lower-case «план» are both reported.
    static const std::set<std::u32string> nominative = {U"План", U"Агент", U"Робота"};
    // Conjunctions that link two mode names; they let the rule recognise a pair such as "агента
    // або плану" even with no "режим" in front.
    static const std::set<std::u32string> joining = {U"і", U"й", U"та", U"або", U"чи"};
    const auto words = wordsOf(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& word = words[i];
        if (isEnglishModeName(word.letters)) return modeFault(words, i, 1);
        // Quoted words are judged here, when the loop reaches them. For "режиму «Агента»" the step
        // at "режиму" passes because the next word is quoted, and the following step returns
        // "Агента" alone.
        if (word.quoted && isUkrainianModeWord(word.letters) && !nominative.contains(word.letters))
            return modeFault(words, i, 1);
        // The last word has no neighbour, and both remaining checks read words[i + 1].
        if (i + 1 >= words.size()) continue;
        const Word& next = words[i + 1];
        // The noun must be followed at once by an unquoted mode word: "Режим плану" is reported,
        // while "режим схвалення" passes because "схвалення" names no mode.
        if (isUkrainianModeNoun(word.letters) && !next.quoted && isUkrainianModeWord(next.letters))
            return modeFault(words, i, 2);
        // Mode words are also ordinary words, so one standing alone proves nothing. "робота
        // агента" passes because "агента" is no conjunction, whereas "агента й плану" has two
        // unquoted mode words around "й" and is returned as three words.
        if (i + 2 < words.size() && !word.quoted && isUkrainianModeWord(word.letters) &&
            joining.contains(next.letters) && !words[i + 2].quoted && isUkrainianModeWord(words[i + 2].letters))
            return modeFault(words, i, 3);
    }
    return {};
}

struct StyleRule {
    // Also the name of the ".lproj" folder that the installed texts are read from.
    const char* language;
    // Returns the offending fragment, or an empty string when the text keeps the rule.
    std::string (*fault)(const std::string&);
};

const StyleRule styleRules[] = {
    {"tr", turkishSuffixOnPlaceholder},
    {"uk", ukrainianNounAgreeingWithPlaceholder},
};

// Kept apart from styleRules because a sample is run through every rule of its language in one
// table. With both tables merged, "Plan modu" would also go to the suffix rule, which finds
// nothing there, and the expected fault would not match.
const StyleRule modeNameRules[] = {
    {"tr", turkishModeNameOutsideTheGlossary},
    {"uk", ukrainianModeNameOutsideTheGlossary},
};

struct StyleCase {
    const char* language;
    std::string text;
    std::string fault;  // empty: the text keeps the rule
};

TEST(TextStyle, RulesFindTheWordsGluedToAPlaceholder) {
    // The samples without a fault mark the borders of the rules: a suffix on the unit instead of
    // the placeholder, a literal "%%", and a counted noun placed before the number, as in "в
    // токенах: %@".
    const StyleCase cases[] = {
        {"tr", "Dosya %@'ı silinemedi.", "%@'ı"},
        {"tr", "Sınır %ld'den küçük.", "%ld'den"},
        {"tr", "Model %1$@\u2019de çalışıyor.", "%1$@\u2019de"},
        {"tr", "%@ın ayarları", "%@ın"},
        {"tr", "%@ modeli bu bilgisayara indirilmemiş.", ""},
        {"tr", "Her görsel %@ MB'tan küçük olmalıdır.", ""},
        {"tr", "Bağlam %@ ile %@ belirteç arasında olmalıdır.", ""},
        {"tr", "Yüzde %% oranında, %@.", ""},
        {"uk", "Назва щонайбільше %ld символів.", "%ld символів"},
        {"uk", "Контекст має бути від %@ до %@ токенів.", "%@ токенів"},
        {"uk", "Зачекайте %@\u00A0секунд.", "%@\u00A0секунд"},
        {"uk", "Знайдено %2$@ файли.", "%2$@ файли"},
        {"uk", "Максимальний розмір контексту в токенах: %@.", ""},
        {"uk", "Додані зображення перевищують %@ МБ.", ""},
        {"uk", "Модель %@ не завантажено.", ""},
    };
    for (const StyleCase& c : cases) {
        for (const StyleRule& rule : styleRules) {
            // Making one side a string_view compares the characters; two const char pointers would
            // be compared by address.
            if (std::string_view(rule.language) == c.language) {
                EXPECT_EQ(rule.fault(c.text), c.fault) << c.text;
            }
        }
    }
}

TEST(TextStyle, RulesFindAModeNamedOutsideTheGlossarysForm) {
    // Sentences come in faulty and accepted pairs where possible, such as "Режим плану" and "Режим
    // «План»", so that a rule grown too strict fails here as well as one grown too loose.
    const StyleCase cases[] = {
        {"tr", "Plan modu yalnızca okuyabilir.", "Plan"},
        {"tr", "Sohbet, Plan ve proje Ajan görevlerini destekler.", "Plan"},
        {"tr", "Plan · Yalnızca okuyarak akıl yürütme", "Plan"},
        {"tr", "Bir Agent görevi", "Agent"},
        {"tr", "Bu plan modunda çalışır.", "plan modunda"},
        {"tr", "Planlama modu yalnızca okuyabilir.", ""},
        {"tr", "Sohbet, Planlama ve proje Ajan görevlerini destekler.", ""},
        {"tr", "Plan hazır · Salt okunur", ""},
        {"tr", "Proje Planı", ""},
        {"uk", "Режим плану може оглядати застосунки.", "Режим плану"},
        {"uk", "Доступно в режимі роботи.", "режимі роботи"},
        {"uk", "використовуйте режим Агента.", "режим Агента"},
        {"uk", "Запити агента й плану також мають вкладатися в ліміт.", "агента й плану"},
        {"uk", "Виберіть проєкт для завдань агента або плану.", "агента або плану"},
        {"uk", "Перейдіть до режиму «Агента».", "Агента"},
        {"uk", "Режим Plan лише для читання.", "Plan"},
        {"uk", "Режим «План» лише для читання.", ""},
        {"uk", "Запити в режимах «Агент» і «План» також мають вкладатися в ліміт.", ""},
        {"uk", "У чаті «Робота» попросіть.", ""},
        {"uk", "Тут з’явиться робота агента.", ""},
        {"uk", "Вибір схвалення діє, коли режим схвалення вимкнено.", ""},
        {"uk", "План готовий", ""},
    };
    for (const StyleCase& c : cases) {
        for (const StyleRule& rule : modeNameRules) {
            if (std::string_view(rule.language) == c.language) {
                EXPECT_EQ(rule.fault(c.text), c.fault) << c.text;
            }
        }
    }
}

nlohmann::json installedStringTable(std::string_view bundleName, std::string_view language) {
    // The loaded bundle is dereferenced without a check, so it has to be installed where the test
    // can find it. The parser throws on malformed JSON, which fails the test instead of giving an
    // empty table.
    const auto folder = loadTessalResourceBundle(bundleName)->path() / (std::string(language) + ".lproj");
    return nlohmann::json::parse(test::readFile(folder / "Localizable.json"));
}

constexpr std::string_view bundlesWithTexts[] = {"Tessal_TessalLocalization.bundle", "Tessal_Tessal.bundle"};

TEST(TextStyle, InstalledTurkishAndUkrainianTextsKeepTheRules) {
    // Both tables are joined here because an installed text must keep the rules of both at once.
    std::vector<StyleRule> rules(std::begin(styleRules), std::end(styleRules));
    rules.insert(rules.end(), std::begin(modeNameRules), std::end(modeNameRules));
    for (std::string_view bundle : bundlesWithTexts) {
        for (const StyleRule& rule : rules) {
            const nlohmann::json table = installedStringTable(bundle, rule.language);
            for (const auto& [key, value] : table.items()) {
                // Entries that are not plain strings hold no text these rules can scan, and get on
                // them would throw.
                if (!value.is_string()) continue;
                const std::string text = value.get<std::string>();
                const std::string fault = rule.fault(text);
                // An expectation, not an assertion, so one run lists the faulty texts of both
                // bundles. Each rule stops at its first fault, so a text with two shows them one
                // at a time.
                EXPECT_TRUE(fault.empty()) << bundle << " " << rule.language << ": " << key << " has \"" << fault
                                           << "\" in \"" << text << "\"";
            }
        }
    }
}

// Words the glossary rules out: Apple's platform words, and translations that once said
// the wrong thing.
TEST(TextStyle, InstalledTurkishAndUkrainianTextsAvoidRuledOutWords) {
    // The word boundaries keep "Mac" from matching inside a longer word such as "Macar"; the other
    // names match anywhere in the text.
    const std::regex platformWords("\\bMac\\b|macOS|Keychain|Finder|Xcode");
    // The entries are searched as substrings with case respected. Stems such as "denetlen"
    // therefore cover their inflected forms, and "ихідна папка" lacks its first letter to match
    // both "Вихідна" and "вихідна". The lone "'" bans the typewriter apostrophe and leaves the
    // typographic one allowed.
    const std::vector<std::pair<const char*, std::vector<std::string>>> ruledOut = {
        {"tr", {"alışveriş",       "düşünme anahtar",
                "görme desteğ",    "yerel araç",
                "Yerel Ajan araç", "denetlen",
                "denetlemek",      "denetleyin",
                "Yeniden denetle", "özelliklerini denetle",
                "denetimi:",       "Araç denetimi",
                "Uçbirim",         "kullanılabilir sürüm",
                "Sürümü indir",    "tek model yüklü",
                "Tek bir yüklü",   "Dengeli ve Derin",
                "Vazgeç",          "'"}},
        {"uk",
         {"обмін інструментами",
          "надрукува",
          "нечитабельн",
          "підтримка зору",
          "підтримкою зору",
          "підтримки зору",
          "ихідна папка",
          "ихідну папку",
          "ихідні папки",
          "завантаженої моделі",
          "завантажену модель",
          "ключ API",
          "ключа API",
          "ключів API",
          "ключі API",
          "підтримку зору",
          "Збалансований і Глибокий",
          "Відтворення сторінок",
          "підключення до моделі",
          "підключення моделі",
          "підключення до моделей",
          "Відновлення виведення",
          "'"}},
    };
    for (std::string_view bundle : bundlesWithTexts) {
        for (const auto& [language, words] : ruledOut) {
            const nlohmann::json table = installedStringTable(bundle, language);
            for (const auto& [key, value] : table.items()) {
                if (!value.is_string()) continue;
                const std::string text = value.get<std::string>();
                EXPECT_FALSE(std::regex_search(text, platformWords))
                    << bundle << " " << language << ": " << key << " names Apple's platform in \"" << text << "\"";
                for (const std::string& word : words) {
                    EXPECT_EQ(text.find(word), std::string::npos)
                        << bundle << " " << language << ": " << key << " says \"" << word << "\" in \"" << text << "\"";
                }
            }
        }
    }
}

// A command reached from several places reads the same in each, and a sentence that
// sends the user to it quotes its name whole where the language quotes names.
TEST(TextStyle, ACommandReadsTheSameWhereverItIsNamed) {
    // Pairs of keys whose texts must be identical within each language. A missing key reads as an
    // empty string, which differs from any real text of its partner.
    const std::vector<std::pair<const char*, const char*>> sameCommand = {
        {"sidebarManageModels", "workspaceManageModels"},
    };
    // The key of a sentence, then the key of the command whose full name it must contain between «
    // and ».
    const std::vector<std::pair<const char*, const char*>> quotedInUkrainian = {
        {"statusDownloadingModel", "workspaceManageModels"},
    };
    for (const char* language : {"en", "tr", "uk"}) {
        const nlohmann::json table = installedStringTable("Tessal_Tessal.bundle", language);
        for (const auto& [one, other] : sameCommand)
            EXPECT_EQ(table.value(one, std::string()), table.value(other, std::string()))
                << language << ": " << one << " and " << other;
    }
    const nlohmann::json ukrainian = installedStringTable("Tessal_Tessal.bundle", "uk");
    for (const auto& [sentence, command] : quotedInUkrainian) {
        const std::string quoted = "«" + ukrainian.value(command, std::string()) + "»";
        EXPECT_NE(ukrainian.value(sentence, std::string()).find(quoted), std::string::npos)
            << sentence << " quotes " << quoted;
    }
    // Every Ukrainian sentence that quotes a command quotes the button's text whole,
    // its ellipsis too.
    for (const char* command : {"workspaceManageModels"}) {
        const std::string name = ukrainian.value(command, std::string());
        // The name without its ellipsis, so that a quotation which lost the "…" is still found and
        // then compared. If the name has none, rfind gives npos and substr keeps the whole name.
        const std::string opening = "«" + name.substr(0, name.rfind("…"));
        for (std::string_view bundle : bundlesWithTexts) {
            const nlohmann::json table = installedStringTable(bundle, "uk");
            for (const auto& [key, value] : table.items()) {
                if (!value.is_string()) continue;
                const std::string text = value.get<std::string>();
                // The search goes on one byte further so that a second quotation in the same text
                // is checked too. The compared length is the name plus 4 because « and » take two
                // bytes each in UTF-8. A text that ends early just compares as unequal.
                for (auto at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1))
                    EXPECT_EQ(text.compare(at, name.size() + 4, "«" + name + "»"), 0)
                        << bundle << " uk: " << key << " quotes " << command << " as other than «" << name << "» in \""
                        << text << "\"";
            }
        }
    }
}

// The kind of a computer step names the action as a noun, as its neighbours do ("click":
// tıklama / клацання), never its outcome ("tamamlandı", «завершено»); a step that only
// looks is no check («перевірка»), which a command review is.
TEST(TextStyle, TheKindsOfAComputerStepReadAsActionNouns) {
    const nlohmann::json turkish = installedStringTable("Tessal_Tessal.bundle", "tr");
    const nlohmann::json ukrainian = installedStringTable("Tessal_Tessal.bundle", "uk");
    const auto endsWith = [](const std::string& text, std::string_view end) {
        // The length is tested first, since the subtraction is unsigned and would wrap for a text
        // shorter than the ending.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    int kinds = 0;
    for (const auto& [key, value] : turkish.items()) {
        // Searching backwards from position 0 can match only at the start, so this selects the
        // keys that begin with "controlKind".
        if (key.rfind("controlKind", 0) != 0 || !value.is_string()) continue;
        ++kinds;
        const std::string tr = value.get<std::string>();
        // Turkish action nouns take -ma or -me according to the vowel before, as in "tıklama".
        EXPECT_TRUE(endsWith(tr, "ma") || endsWith(tr, "me")) << key << " tr \"" << tr << "\"";
        const std::string uk = ukrainian.value(key, std::string());
        // These endings mark the impersonal result forms, such as "завершено".
        EXPECT_FALSE(endsWith(uk, "но") || endsWith(uk, "то")) << key << " uk \"" << uk << "\"";
        EXPECT_NE(uk, "перевірка") << key;
    }
    // Keeps the test from passing with nothing checked if the key prefix changes.
    EXPECT_GE(kinds, 9);
}

}  // namespace
}  // namespace tessal

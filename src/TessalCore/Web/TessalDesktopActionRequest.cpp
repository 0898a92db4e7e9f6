#include "TessalCore/Web/TessalDesktopActionRequest.h"

#include <algorithm>
#include <optional>

#include "Platform/Text.h"

namespace tessal::TessalDesktopActionRequest {
namespace {

using Words = std::vector<std::string_view>;

// Action verbs as whole words, wherever they stand: English bases, Turkish imperatives
// with their polite, "-ip" and question forms (the verb comes last there), Ukrainian
// imperatives, infinitives and the past forms of "I need you to …".
const Words actionVerbs = {
    "open", "launch", "start", "activate", "focus", "click", "tap", "type", "write", "enter", "input", "press", "hit",
    "scroll", "switch", "go", "close", "quit", "minimize", "maximize", "add", "subtract", "multiply", "divide",
    "calculate", "compute", "sum", "select", "paste", "fill", "drag", "navigate", "delete", "remove", "move", "rename",
    "inspect", "put", "insert", "search", "run", "find", "clear", "erase", "reset", "copy", "cut", "save", "undo",
    "redo", "replace", "highlight", "show", "zoom", "reload", "refresh", "print",
    // Turkish
    "aç", "açın", "açıp", "açar", "açabilir", "açsana", "başlat", "başlatın", "başlatıp", "başlatır", "başlatabilir",
    "çalıştır", "çalıştırın", "çalıştırıp", "çalıştırır", "çalıştırabilir", "kapat", "kapatın", "kapatıp", "kapatır",
    "kapatabilir", "tıkla", "tıklayın", "tıklayıp", "tıklar", "tıklayabilir", "bas", "basın", "basıp", "basar",
    "basabilir", "yaz", "yazın", "yazıp", "yazar", "yazabilir", "gir", "girin", "girip", "girer", "girebilir", "topla",
    "toplayın", "toplayıp", "toplar", "toplayabilir", "çıkar", "çıkarın", "çıkarıp", "çıkarabilir", "çarp", "çarpın",
    "çarpıp", "çarpar", "çarpabilir", "böl", "bölün", "bölüp", "böler", "bölebilir", "hesapla", "hesaplayın",
    "hesaplayıp", "hesaplar", "hesaplayabilir", "seç", "seçin", "seçip", "seçer", "seçebilir", "git", "gidin", "gidip",
    "gider", "gidebilir", "geç", "geçin", "geçip", "geçer", "geçebilir", "kaydır", "kaydırın", "kaydırıp",
    "kaydırabilir", "ekle", "ekleyin", "ekleyip", "ekler", "ekleyebilir", "yapıştır", "yapıştırın", "yapıştırıp",
    "yapıştırabilir", "sil", "silin", "silip", "siler", "silebilir", "bul", "bulun", "bulup", "bulur", "bulabilir",
    "ara", "arayın", "arayıp", "arar", "arayabilir", "temizle", "temizleyin", "temizleyip", "temizler",
    "temizleyebilir", "sıfırla", "sıfırlayın", "sıfırlayıp", "kopyala", "kopyalayın", "kopyalayıp", "kaydet",
    "kaydedin", "kaydedip", "göster", "gösterin", "gösterip",
    // Ukrainian
    "відкрий", "відкрийте", "відкрити", "відкрив", "відкрила", "запусти", "запустіть", "запустити", "запустив",
    "запустила", "закрий", "закрийте", "закрити", "натисни", "натисніть", "натиснути", "натиснув", "натиснула",
    "клацни", "клацніть", "клацнути", "введи", "введіть", "ввести", "ввів", "ввела", "напиши", "напишіть", "написати",
    "написав", "написала", "надрукуй", "надрукуйте", "надрукувати", "надрукував", "набери", "наберіть", "набрати",
    "набрав", "набрала", "додай", "додайте", "додати", "додав", "додала", "склади", "складіть", "скласти", "склав",
    "склала", "порахуй", "порахуйте", "порахувати", "порахував", "порахувала", "обчисли", "обчисліть", "обчислити",
    "помнож", "помножте", "помножити", "відніми", "відніміть", "відняти", "поділи", "поділіть", "поділити", "перейди",
    "перейдіть", "перейти", "вибери", "виберіть", "вибрати", "прокрути", "прокрутіть", "прокрутити", "встав", "вставте",
    "вставити", "видали", "видаліть", "видалити", "знайди", "знайдіть", "знайти", "пошукай", "пошукайте", "шукай",
    "очисти", "очистіть", "очистити", "зітри", "зітріть", "скинь", "запиши", "запишіть", "записати", "скопіюй",
    "скопіюйте", "скопіювати", "збережи", "збережіть", "зберегти", "покажи", "покажіть"};

// Verbs of two words, read as one ("bring up the calculator", "work out 15% of 80"); the
// opening ones also make the application after them the place of the action.
struct Phrasal {
    std::string_view verb;
    std::string_view particle;
    bool opens;
};
const std::vector<Phrasal> phrasalVerbs = {
    {"bring", "up", true},  {"pull", "up", true},     {"fire", "up", true},     {"boot", "up", true},
    {"start", "up", true},  {"open", "up", true},     {"call", "up", true},     {"switch", "over", true},
    {"work", "out", false}, {"figure", "out", false}, {"look", "for", false},   {"search", "for", false},
    {"type", "in", false},  {"key", "in", false},     {"punch", "in", false},   {"clear", "out", false},
    {"wipe", "out", false}, {"look", "up", false},    {"write", "down", false}, {"jot", "down", false},
    {"fill", "in", false},  {"clean", "up", false}};
// Who asks "would you mind …" names the action with its -ing form.
const Words gerundLeads = {"mind"};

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

const std::vector<Term> applicationTerms = {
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

// The words before an application that make it the place of the action.
const Words placeWords = {"in",   "into", "inside", "on", "onto",  "to",        "using", "with", "via", "within",
                          "from", "у",    "в",      "до", "через", "допомогою", "з",     "із",   "зі",  "на"};
const Words openingVerbs = {"open",      "launch",      "start",         "run",        "activate",    "focus",
                            "close",     "quit",        "use",           "reopen",     "restart",     "відкрий",
                            "відкрийте", "відкрити",    "відкрив",       "відкрила",   "запусти",     "запустіть",
                            "запустити", "запустив",    "запустила",     "закрий",     "закрийте",    "закрити",
                            "увімкни",   "скористайся", "скористайтеся", "використай", "використайте"};
// Parts of an application's window that it owns: "the display of the calculator", «екран
// калькулятора» (the application in the genitive right after the part).
const Words ownedParts = {"display",    "screen",  "window",   "field",   "box",     "button",  "menu",    "tab",
                          "toolbar",    "sidebar", "contents", "content", "history", "memory",  "result",  "keypad",
                          "bar",        "panel",   "input",    "text",    "екран",   "екрані",  "екрана",  "дисплей",
                          "дисплеї",    "вікно",   "вікні",    "вікна",   "поле",    "полі",    "поля",    "кнопку",
                          "кнопка",     "кнопці",  "меню",     "вміст",   "вмісту",  "історію", "історії", "результат",
                          "результату", "рядок",   "рядку",    "вкладку", "вкладці", "панель",  "панелі",  "текст"};
const Words articles = {"the", "a", "an", "my", "your", "this", "that", "its"};
// Words between the place word and the application that change nothing.
const Words modifiers = {"the",  "a",         "an",         "my",         "your",      "this", "that",
                         "our",  "its",       "text",       "web",        "default",   "new",  "gnome",
                         "kde",  "текстовий", "текстовому", "текстового", "текстовім", "мій",  "моєму",
                         "мого", "моїй",      "цей",        "цьому",      "цього",     "веб"};
// Turkish case endings on a noun or, after an apostrophe, on a name.
const Words turkishEndings = {"i",   "ı",   "u",   "ü",   "yi",   "yı",   "yu",    "yü",    "ni",   "nı",  "nu",  "nü",
                              "e",   "a",   "ye",  "ya",  "ne",   "na",   "de",    "da",    "te",   "ta",  "nde", "nda",
                              "den", "dan", "ten", "tan", "nden", "ndan", "le",    "la",    "yle",  "yla", "in",  "ın",
                              "un",  "ün",  "nin", "nın", "deki", "daki", "ndeki", "ndaki", "teki", "taki"};
const Words turkishFollowers = {"ile",           "uygulamasını", "uygulamasında", "uygulamasına",
                                "uygulamasıyla", "penceresini",  "penceresinde",  "penceresine",
                                "programını",    "programında",  "programıyla"};
const Words ukrainianEndings = {"", "а", "у", "і", "ом", "ові", "и", "ів", "ах", "ам", "ами"};

// A question about the desktop asks for an answer, not for the action.
const Words interrogatives = {"what",  "why",  "how",   "when",  "where", "which",  "who",  "whose",
                              "is",    "are",  "does",  "do",    "did",   "should", "ne",   "neden",
                              "niçin", "niye", "nasıl", "hangi", "kim",   "що",     "чому", "як",
                              "коли",  "де",   "який",  "яка",   "яке",   "які",    "хто",  "навіщо"};

// Words of a request about the project's code: English whole words, Turkish and
// Ukrainian beginnings of words.
const Words developmentWords = {
    "test",          "tests",          "testing",    "unit",     "module",    "modules",    "function",  "functions",
    "method",        "methods",        "class",      "classes",  "component", "components", "bug",       "bugs",
    "feature",       "features",       "code",       "codebase", "source",    "repository", "repo",      "commit",
    "branch",        "package",        "packages",   "library",  "api",       "endpoint",   "endpoints", "docs",
    "documentation", "implementation", "project",    "struct",   "interface", "variable",   "schema",    "parser",
    "extension",     "output",         "emulator",   "widget",   "widgets",   "plugin",     "script",    "scripts",
    "screen",        "dialog",         "controller", "service",  "database",  "migration",  "handler"};
const Words developmentStems = {"test",    "modül",     "fonksiyon", "işlev",      "sınıf",  "metod",     "metot",
                                "bileşen", "hata",      "kod",       "proje",      "depo",   "paket",     "kütüphane",
                                "eklenti", "betik",     "özellik",   "тест",       "модул",  "функці",    "метод",
                                "клас",    "компонент", "помилк",    "баг",        "код",    "репозитор", "проєкт",
                                "проект",  "пакет",     "бібліотек", "документац", "плагін", "скрипт"};
// A file of the project named by its extension ("main.cpp", "app.py").
const Words sourceExtensions = {"c",   "h",   "cc",   "cpp",  "cxx",  "hpp", "hh",   "m",     "mm",     "swift",
                                "py",  "js",  "jsx",  "ts",   "tsx",  "rs",  "go",   "java",  "kt",     "kts",
                                "rb",  "php", "cs",   "json", "yaml", "yml", "toml", "md",    "txt",    "html",
                                "htm", "css", "scss", "sh",   "qml",  "xml", "sql",  "cmake", "gradle", "vue",
                                "lua", "ini", "cfg",  "conf", "csv",  "lock"};
// Phrases that name code or hand this chat over; the policy's own lists say the same.
const Words codePhrases = {"source code",  "swift file", "python file",  "this function",
                           "the function", "readme",     "package.swift"};
const Words handoffPhrases = {"this chat", "the chat",   "this conversation", "the conversation", "bu sohbet",
                              "sohbeti",   "цю розмову", "цей чат",           "розмову",          "чат до проєкту"};

bool isAny(std::string_view word, const Words& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool containsAny(std::string_view text, const Words& phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](std::string_view phrase) { return text.find(phrase) != std::string_view::npos; });
}

// A word of the message: letters, digits, "-" and "_". An apostrophe inside a word ends
// its base; what follows is the ending Turkish writes on a name ("gedit'i", "3'ü").
struct Word {
    std::string base;
    bool suffixed = false;
    std::string ending;  // after the apostrophe: "i" of "gedit'i", "s" of "calculator's"
};

std::vector<Word> splitWords(std::string_view text) {
    std::vector<Word> words;
    Word current;
    bool inEnding = false;
    auto finish = [&] {
        if (current.base.find_first_not_of("-_") != std::string::npos) words.push_back(std::move(current));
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
    return std::any_of(phrasalVerbs.begin(), phrasalVerbs.end(),
                       [&](const Phrasal& phrasal) { return phrasal.opens && isPhrasal(word, phrasal); });
}

// "typing" → "type", "opening" → "open", "dropping" → "drop": the action verb of an -ing
// form, or none.
std::optional<std::string> actionOfGerund(std::string_view word) {
    if (word.size() < 5 || !text::endsWith(word, "ing")) return std::nullopt;
    const std::string stem(word.substr(0, word.size() - 3));
    if (isAny(stem, actionVerbs)) return stem;
    if (isAny(stem + "e", actionVerbs)) return stem + "e";
    if (stem.size() >= 2 && stem[stem.size() - 1] == stem[stem.size() - 2] &&
        isAny(std::string_view(stem).substr(0, stem.size() - 1), actionVerbs))
        return stem.substr(0, stem.size() - 1);
    return std::nullopt;
}

// The message's words with each two-word verb joined into one ("bring up") and an -ing
// form after "mind" read as its verb ("mind typing" is "mind type").
std::vector<Word> requestWords(std::string_view text) {
    std::vector<Word> words = splitWords(text);
    std::vector<Word> joined;
    for (std::size_t index = 0; index < words.size(); ++index) {
        Word word = std::move(words[index]);
        if (index + 1 < words.size() && !word.suffixed) {
            const auto& next = words[index + 1];
            for (const auto& phrasal : phrasalVerbs) {
                if (word.base == phrasal.verb && next.base == phrasal.particle) {
                    word.base += ' ';
                    word.base += phrasal.particle;
                    ++index;
                    break;
                }
            }
        }
        if (!joined.empty() && isAny(joined.back().base, gerundLeads))
            if (auto verb = actionOfGerund(word.base)) word.base = std::move(*verb);
        joined.push_back(std::move(word));
    }
    return joined;
}

bool isActionVerb(const Word& word) {
    return isAny(word.base, actionVerbs) ||
           std::any_of(phrasalVerbs.begin(), phrasalVerbs.end(),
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
        if (isAny(text.substr(dot + 1, end - dot - 1), sourceExtensions)) return true;
    }
    return false;
}

bool isDevelopmentRequest(std::string_view text, const std::vector<Word>& words) {
    if (namesSourceFile(text) || containsAny(text, codePhrases)) return true;
    return std::any_of(words.begin(), words.end(), [](const Word& word) {
        return isAny(word.base, developmentWords) ||
               std::any_of(developmentStems.begin(), developmentStems.end(),
                           [&](std::string_view stem) { return text::startsWith(word.base, stem); });
    });
}

// The word before `index` that is not a modifier, or none.
const Word* placeBefore(const std::vector<Word>& words, std::size_t index) {
    while (index > 0) {
        --index;
        if (!isAny(words[index].base, modifiers)) return &words[index];
    }
    return nullptr;
}

bool isPlace(const Word* before) {
    return before &&
           (isAny(before->base, placeWords) || isAny(before->base, openingVerbs) || isOpeningPhrasal(*before));
}

// Whether the application starting at `start` owns what is acted on: it follows a part
// of a window ("екран калькулятора", "вікні gedit") or "of" after one ("the display of
// the calculator").
bool ownsPart(const std::vector<Word>& words, std::size_t start) {
    const Word* before = placeBefore(words, start);
    if (!before) return false;
    if (isAny(before->base, ownedParts)) return true;
    if (before->base != "of") return false;
    std::size_t index = static_cast<std::size_t>(before - words.data());
    while (index > 0 && isAny(words[index - 1].base, articles)) --index;
    return index > 0 && isAny(words[index - 1].base, ownedParts);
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
                   (last.suffixed || isPlace(before) || owner || (after && isAny(after->base, turkishFollowers)));
        case Form::turkish: {
            if (!text::startsWith(last.base, stem)) return false;
            const std::string_view ending = std::string_view(last.base).substr(stem.size());
            if (ending.empty()) return last.suffixed || (after && isAny(after->base, turkishFollowers));
            return isAny(ending, turkishEndings);
        }
        case Form::ukrainian: {
            if (!text::startsWith(last.base, stem)) return false;
            const std::string_view ending = std::string_view(last.base).substr(stem.size());
            if (!isAny(ending, ukrainianEndings)) return false;
            return ending == "і" || ending == "ах" || isPlace(before) || (owner && (ending == "а" || ending == "у"));
        }
    }
    return false;
}

bool namesApplicationAsPlace(const std::vector<Word>& words, std::string_view term, Form form) {
    const auto parts = termWords(term);
    if (parts.empty() || parts.size() > words.size()) return false;
    for (std::size_t start = 0; start + parts.size() <= words.size(); ++start) {
        bool leading = true;
        for (std::size_t part = 0; part + 1 < parts.size() && leading; ++part)
            leading = words[start + part].base == parts[part];
        if (!leading) continue;
        const std::size_t lastIndex = start + parts.size() - 1;
        const Word* after = lastIndex + 1 < words.size() ? &words[lastIndex + 1] : nullptr;
        if (standsAsPlace(form, words[lastIndex], parts.back(), placeBefore(words, start), after,
                          ownsPart(words, start)))
            return true;
    }
    return false;
}

// "gedit: type hello", "Hesap makinesi: 2 ile 3'ü topla": the application alone before a
// colon addresses the request to it.
bool addressesApplication(std::string_view lowered, std::string_view term) {
    const std::size_t colon = lowered.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::vector<std::string> head;
    for (auto& word : splitWords(lowered.substr(0, colon)))
        if (!isAny(word.base, modifiers)) head.push_back(std::move(word.base));
    return !head.empty() && head == termWords(term);
}

}  // namespace

bool namesProjectWork(std::string_view lowered) { return isDevelopmentRequest(lowered, splitWords(lowered)); }

bool matches(std::string_view lowered, bool projectIsOpen, const std::vector<std::string>& applicationNames) {
    const auto words = requestWords(lowered);
    if (words.empty() || isAny(words.front().base, interrogatives)) return false;
    if (containsAny(lowered, handoffPhrases)) return false;
    if (std::none_of(words.begin(), words.end(), isActionVerb)) return false;
    if (isDevelopmentRequest(lowered, words)) return false;
    for (const auto& term : applicationTerms)
        if (addressesApplication(lowered, term.words) || namesApplicationAsPlace(words, term.words, term.form))
            return true;
    // Installed names only in a project, where they only offer the desktop tools: in a chat
    // an entry named "Logs" or "Files" must not send "write the logs in files" away.
    if (!projectIsOpen) return false;
    for (const auto& name : applicationNames) {
        const std::string written = text::lowercased(text::trimmed(name));
        if (written.size() >= 3 &&
            (addressesApplication(lowered, written) || namesApplicationAsPlace(words, written, Form::name)))
            return true;
    }
    return false;
}

}  // namespace tessal::TessalDesktopActionRequest

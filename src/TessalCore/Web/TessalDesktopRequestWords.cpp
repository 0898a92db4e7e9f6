/*
 * Keeps the vocabulary of request phrasing in one constant table and answers lookups by role over
 * it. The first lookup of any kind builds three views of that table per role: the entries in
 * order, a hash set of them, and each entry cut into words. Later lookups only read what was
 * built. Whole-word questions go to the set, substring questions scan the ordered entries, and
 * callers that walk a message word by word take the cut phrases. The table is lower case and is
 * compared byte for byte, so text has to go through the lower-casing function here before it is
 * looked up.
 */
#include "TessalCore/Web/TessalDesktopRequestWords.h"

#include <cstddef>
#include <unordered_set>

#include "Platform/Immortal.h"
#include "Platform/Text.h"

namespace tessal::TessalDesktopRequestWords {
namespace {

// Tags a row with the language its words come from. `any` is for rows that belong to no single
// language, such as file extensions, host endings, launcher programs and the comma that marks an
// address. A lookup is given a role and no language, so a new language needs an enumerator and
// rows, while the lookup functions stay as they are.
enum class Language { any, english, turkish, ukrainian };

// The words of each role by language, "|" between them. One reading serves every language:
// a word of another language is a row, not a branch.
struct Lexicon {
    // Used as an index into the per-role tables, so it has to be a value below Role::count.
    // Several rows may carry the same role, and their words are then appended to one list in table
    // order. The same word may also stand under several roles: "open" is an action verb, a window
    // verb, a purpose verb and a state such as "with gedit open".
    Role role;
    // The language does not narrow a lookup, because the words of every language of a role end up
    // in one list. Turkish "on" (ten) is a number word, so isAny("on", Role::numberWords) is true
    // for an English sentence as well. Before adding a short word, check what it means in the
    // other languages, since it will be matched there too.
    Language language;
    // Views a string literal, which lives as long as the process, so the views cut from it later
    // never dangle. A "|" at the start, at the end or doubled yields an empty entry. The rows of
    // Ukrainian endings and Turkish possessives start with "|" on purpose of this rule: their
    // empty entry stands for a word with no ending added.
    std::string_view words;
};

// Adjacent literals are joined with nothing between them, so a line that is continued has to end
// in its own "|"; without it the last word of one line and the first of the next become a single
// entry. The one line that ends in a space instead carries on a phrase: "be a dear " and "and"
// make "be a dear and". Entries are taken exactly as typed, with no trimming and no lower-casing,
// so a capital letter or a space beside a "|" would keep that entry from matching lowered text.
constexpr Lexicon lexicon[] = {
    {Role::actionVerbs, Language::english,
     "open|launch|start|activate|focus|click|tap|type|write|enter|input|press|hit|scroll|switch|go|close|quit|minimize|"
     "maximize|add|subtract|multiply|divide|calculate|compute|sum|select|paste|fill|drag|navigate|delete|remove|move|"
     "rename|inspect|put|insert|search|run|find|clear|erase|reset|copy|cut|save|undo|redo|replace|highlight|show|zoom|"
     "reload|refresh|print"},
    // Verbs whose object is often a window itself, in both spellings.
    {Role::actionVerbs, Language::english,
     "cancel|dismiss|minimise|maximise|unminimize|unminimise|unmaximize|unmaximise|hide|unhide|restore|confirm|accept|"
     "decline|tick|untick|uncheck|exit"},
    {Role::actionVerbs, Language::turkish,
     "aç|açın|açıp|açar|açabilir|açsana|başlat|başlatın|başlatıp|başlatır|başlatabilir|çalıştır|çalıştırın|çalıştırıp|"
     "çalıştırır|çalıştırabilir|kapat|kapatın|kapatıp|kapatır|kapatabilir|tıkla|tıklayın|tıklayıp|tıklar|tıklayabilir|"
     "bas|basın|basıp|basar|basabilir|yaz|yazın|yazıp|yazar|yazabilir|gir|girin|girip|girer|girebilir|topla|toplayın|"
     "toplayıp|toplar|toplayabilir|çıkar|çıkarın|çıkarıp|çıkarabilir|çarp|çarpın|çarpıp|çarpar|çarpabilir|böl|bölün|"
     "bölüp|böler|bölebilir|hesapla|hesaplayın|hesaplayıp|hesaplar|hesaplayabilir|seç|seçin|seçip|seçer|seçebilir|git|"
     "gidin|gidip|gider|gidebilir|geç|geçin|geçip|geçer|geçebilir|kaydır|kaydırın|kaydırıp|kaydırabilir|ekle|ekleyin|"
     "ekleyip|ekler|ekleyebilir|yapıştır|yapıştırın|yapıştırıp|yapıştırabilir|sil|silin|silip|siler|silebilir|bul|"
     "bulun|bulup|bulur|bulabilir|ara|arayın|arayıp|arar|arayabilir|temizle|temizleyin|temizleyip|temizler|"
     "temizleyebilir|sıfırla|sıfırlayın|sıfırlayıp|kopyala|kopyalayın|kopyalayıp|kaydet|kaydedin|kaydedip|göster|"
     "gösterin|gösterip"},
    {Role::actionVerbs, Language::turkish,
     "küçült|küçültün|küçültüp|küçültür|büyüt|büyütün|büyütüp|büyütür|gizle|gizleyin|gizleyip|onayla|onaylayın|"
     "onaylayıp|reddet|reddedin|işaretle|işaretleyin"},
    {Role::actionVerbs, Language::ukrainian,
     "відкрий|відкрийте|відкрити|відкрив|відкрила|запусти|запустіть|запустити|запустив|запустила|закрий|закрийте|"
     "закрити|натисни|натисніть|натиснути|натиснув|натиснула|клацни|клацніть|клацнути|введи|введіть|ввести|ввів|ввела|"
     "напиши|напишіть|написати|написав|написала|надрукуй|надрукуйте|надрукувати|надрукував|набери|наберіть|набрати|"
     "набрав|набрала|додай|додайте|додати|додав|додала|склади|складіть|скласти|склав|склала|порахуй|порахуйте|"
     "порахувати|порахував|порахувала|обчисли|обчисліть|обчислити|помнож|помножте|помножити|відніми|відніміть|відняти|"
     "поділи|поділіть|поділити|перейди|перейдіть|перейти|вибери|виберіть|вибрати|прокрути|прокрутіть|прокрутити|встав|"
     "вставте|вставити|видали|видаліть|видалити|знайди|знайдіть|знайти|пошукай|пошукайте|шукай|очисти|очистіть|"
     "очистити|зітри|зітріть|скинь|запиши|запишіть|записати|скопіюй|скопіюйте|скопіювати|збережи|збережіть|зберегти|"
     "покажи|покажіть"},
    {Role::actionVerbs, Language::ukrainian,
     "скасуй|скасуйте|скасувати|сховай|сховайте|сховати|приховай|згорни|згорніть|згорнути|розгорни|розгорніть|"
     "розгорнути|мінімізуй|максимізуй|підтверди|підтвердіть|відхили|відхиліть"},
    // The future of "you" asks for the action as the imperative does: «Закриєш калькулятор?».
    {Role::actionVerbs, Language::ukrainian,
     "відкриєш|відкриєте|закриєш|закриєте|запустиш|запустите|перезапустиш|натиснеш|натиснете|клацнеш|клацнете|"
     "введеш|введете|напишеш|напишете|надрукуєш|надрукуєте|набереш|наберете|додаси|додасте|складеш|складете|"
     "порахуєш|порахуєте|обчислиш|обчислите|помножиш|помножите|віднімеш|віднімете|поділиш|поділите|перейдеш|"
     "перейдете|вибереш|виберете|прокрутиш|прокрутите|вставиш|вставите|видалиш|видалите|знайдеш|знайдете|"
     "пошукаєш|пошукаєте|очистиш|очистите|зітреш|зітрете|скинеш|скинете|запишеш|запишете|скопіюєш|скопіюєте|"
     "збережеш|збережете|покажеш|покажете|згорнеш|згорнете|розгорнеш|розгорнете|скасуєш|скасуєте|сховаєш|"
     "сховаєте|увімкнеш|увімкнете|вимкнеш|вимкнете"},
    {Role::gerundLeads, Language::english, "mind"},
    {Role::placeWords, Language::english, "in|into|inside|on|onto|to|using|with|via|within|from"},
    {Role::placeWords, Language::ukrainian, "у|в|до|через|допомогою|з|із|зі|на"},
    {Role::openingVerbs, Language::english, "open|launch|start|run|activate|focus|close|quit|use|reopen|restart"},
    {Role::openingVerbs, Language::ukrainian,
     "відкрий|відкрийте|відкрити|відкрив|відкрила|запусти|запустіть|запустити|запустив|запустила|закрий|закрийте|"
     "закрити|увімкни|скористайся|скористайтеся|використай|використайте"},
    {Role::ownedParts, Language::english,
     "display|screen|window|field|box|button|menu|tab|toolbar|sidebar|contents|content|history|memory|result|keypad|"
     "bar|panel|input|text|top|bottom|end|beginning|middle"},
    {Role::ownedParts, Language::ukrainian,
     "екран|екрані|екрана|дисплей|дисплеї|вікно|вікні|вікна|поле|полі|поля|кнопку|кнопка|кнопці|меню|вміст|вмісту|"
     "історію|історії|результат|результату|рядок|рядку|вкладку|вкладці|панель|панелі|текст"},
    {Role::articles, Language::english, "the|a|an|my|your|this|that|its"},
    {Role::modifiers, Language::english, "the|a|an|my|your|this|that|our|its|text|web|default|new|gnome|kde"},
    {Role::asides, Language::english, "please|kindly"},
    {Role::asides, Language::turkish, "lütfen"},
    {Role::asides, Language::ukrainian, "будь|ласка|будь-ласка"},
    // "for me": «Запусти мені калькулятор».
    {Role::modifiers, Language::ukrainian, "мені|нам|собі"},
    {Role::modifiers, Language::ukrainian,
     "текстовий|текстовому|текстового|текстовім|мій|моєму|мого|моїй|цей|цьому|цього|веб"},
    {Role::turkishEndings, Language::turkish,
     "i|ı|u|ü|yi|yı|yu|yü|ni|nı|nu|nü|e|a|ye|ya|ne|na|de|da|te|ta|nde|nda|den|dan|ten|tan|nden|ndan|le|la|yle|yla|in|"
     "ın|un|ün|nin|nın|deki|daki|ndeki|ndaki|teki|taki"},
    {Role::turkishFollowers, Language::turkish,
     "ile|uygulamasını|uygulamasında|uygulamasına|uygulamasıyla|penceresini|penceresinde|penceresine|programını|"
     "programında|programıyla"},
    {Role::ukrainianEndings, Language::ukrainian, "|а|у|і|ом|ові|и|ів|ах|ам|ами"},
    {Role::interrogatives, Language::english, "what|why|how|when|where|which|who|whose|is|are|does|do|did|should"},
    {Role::interrogatives, Language::turkish, "ne|neden|niçin|niye|nasıl|hangi|kim"},
    {Role::interrogatives, Language::ukrainian, "що|чому|як|коли|де|який|яка|яке|які|хто|навіщо"},
    {Role::developmentWords, Language::english,
     "test|tests|testing|unit|module|modules|function|functions|method|methods|class|classes|component|components|bug|"
     "bugs|feature|features|code|codebase|source|repository|repo|commit|branch|package|packages|library|api|endpoint|"
     "endpoints|docs|documentation|implementation|project|struct|interface|variable|schema|parser|extension|output|"
     "emulator|widget|widgets|plugin|script|scripts|controller|service|database|migration|handler|docstring|"
     "docstrings|parameter|parameters|constructor|destructor|enum|namespace|typedef|refactor|linter|compile|regex|"
     "crash|crashes|crashing|segfault|regression|python|rust|javascript|typescript|kotlin|golang|haskell|java|react|"
     "flutter|swiftui|electron|django"},
    {Role::developmentStems, Language::turkish,
     "test|modül|fonksiyon|işlev|sınıf|metod|metot|bileşen|hata|kod|proje|depo|paket|kütüphane|eklenti|betik|özellik|"
     "parametre|derle"},
    {Role::developmentStems, Language::ukrainian,
     "тест|модул|функці|метод|клас|компонент|помилк|баг|код|репозитор|проєкт|проект|пакет|бібліотек|документац|плагін|"
     "скрипт|параметр|компіл"},
    {Role::sourceExtensions, Language::any,
     "c|h|cc|cpp|cxx|hpp|hh|m|mm|swift|py|js|jsx|ts|tsx|rs|go|java|kt|kts|rb|php|cs|json|yaml|yml|toml|css|scss|sh|qml|"
     "xml|sql|cmake|gradle|vue|lua|ini|cfg|conf|lock"},
    {Role::documentExtensions, Language::any,
     "txt|md|markdown|csv|log|rtf|odt|ods|odp|doc|docx|xls|xlsx|ppt|pptx|pdf|epub|html|htm|png|jpg|jpeg|gif|webp|bmp|"
     "svg|mp3|mp4|wav|ogg|mkv|zip|tar|gz|7z|rar|iso|deb|rpm|exe|msi|dmg|appimage|apk|desktop"},
    {Role::hostEndings, Language::any,
     "com|org|net|io|dev|app|edu|gov|info|biz|co|me|tr|ua|uk|de|fr|eu|us|ru|pl|nl|it|es|ai|test|local|site|online|tv|"
     "xyz|example"},
    {Role::developmentPhrases, Language::english, "regular expression|bash script|shell script|regexp"},
    {Role::developmentPhrases, Language::turkish, "düzenli ifade|komut dosyası|betiğ"},
    {Role::developmentPhrases, Language::ukrainian, "регулярний вираз|регулярного виразу"},
    {Role::codePhrases, Language::english,
     "source code|swift file|python file|this function|the function|readme|package.swift"},
    {Role::handoffPhrases, Language::english, "this chat|the chat|this conversation|the conversation"},
    {Role::handoffPhrases, Language::turkish, "bu sohbet|sohbeti"},
    {Role::handoffPhrases, Language::ukrainian, "цю розмову|цей чат|розмову|чат до проєкту"},
    {Role::misspellableTerms, Language::english,
     "calculator|editor|browser|terminal|manager|gedit|mousepad|galculator|konsole|firefox|chromium|nautilus|dolphin|"
     "thunderbird|libreoffice"},
    {Role::misspellableTerms, Language::turkish,
     "makinesi|makinası|düzenleyici|düzenleyicisi|tarayıcı|tarayıcısı|yöneticisi"},
    {Role::misspellableTerms, Language::ukrainian, "калькулятор|редактор|браузер|термінал"},
    {Role::applicationNounsAfter, Language::english, "app|application|window|program"},
    {Role::applicationNounsAfter, Language::turkish,
     "uygulaması|uygulamasını|uygulamasında|uygulamasına|uygulamasıyla|penceresi|penceresini|penceresinde|penceresine|"
     "programı|programını|programında|programıyla"},
    {Role::applicationNounsBefore, Language::ukrainian,
     "вікно|вікні|вікна|застосунок|застосунку|застосунком|програму|програмі|програма|програмою"},
    {Role::indefinites, Language::english, "a|an|some|any|another"},
    {Role::indefinites, Language::turkish, "bir"},
    {Role::indefinites, Language::ukrainian, "якийсь|будь-який|якусь|будь-яку|якоїсь"},
    {Role::topicWords, Language::english, "about|of|for|like"},
    {Role::topicWords, Language::ukrainian, "про|щодо"},
    {Role::topicWordsAfter, Language::turkish, "hakkında|hakkındaki|gibi"},
    {Role::subjectPronouns, Language::english, "i|we|they|he|she"},
    {Role::subjectPronouns, Language::turkish, "ben|biz|onlar"},
    {Role::subjectPronouns, Language::ukrainian, "я|ми|вони|він|вона"},
    {Role::talkVerbs, Language::english,
     "describe|explain|compare|review|recommend|suggest|define|summarize|summarise|discuss|tell|rate|criticize|praise"},
    {Role::talkVerbs, Language::english, "contrast"},
    {Role::mentionVerbs, Language::english, "spell|say|pronounce|rhyme"},
    {Role::mentionVerbs, Language::turkish, "söyle|söyleyin|hecele"},
    {Role::mentionVerbs, Language::ukrainian, "скажи|скажіть|вимов"},
    {Role::talkVerbs, Language::turkish,
     "anlatır|açıklar|karşılaştırır|söyler|anlat|açıkla|karşılaştır|özetle|öner|tanımla|anlatın|açıklayın|"
     "karşılaştırın|kıyasla|kıyaslayın|özetleyin|"
     "değerlendir|yorumla"},
    {Role::talkVerbs, Language::ukrainian,
     "опиши|поясни|порівняй|розкажи|порадь|підсумуй|опишіть|поясніть|порівняйте|розкажіть|"
     "перелічи|оціни"},
    {Role::notActingVerbs, Language::english,
     "build|create|make|design|develop|implement|code|program|draw|invent|remember|imagine|consider|forget|love|like|"
     "hate|buy|sell|choose|pick|install|uninstall|download|thank|thanks|recall|learn|study|teach|praise"},
    {Role::verbParticles, Language::english, "up|out|down|off|over|away|back"},
    {Role::greetings, Language::english, "hey|hi|hello|ok|okay"},
    {Role::greetings, Language::turkish, "merhaba"},
    {Role::greetings, Language::ukrainian, "привіт|гей"},
    {Role::windowStates, Language::english,
     "fullscreen|full|maximized|maximised|minimized|minimised|visible|invisible|active|transparent|dark|light|big|"
     "small|large|wide|narrow|tall|readable"},
    {Role::causativeVerbs, Language::english, "let|have|get"},
    {Role::clauseFillers, Language::ukrainian, "чи|можеш|можете|ти|ви|і|й|та|потім|тепер|будь|ласка|спершу|а"},
    {Role::clauseFillers, Language::english,
     "and|then|now|please|kindly|pls|plz|also|just|so|hey|ok|okay|quickly|first|next"},
    {Role::clauseFillers, Language::turkish, "ve|sonra|şimdi|lütfen|hadi"},
    {Role::openStatesAfter, Language::english, "open|opened|running"},
    {Role::openStatesAfter, Language::turkish, "açık|açıkken"},
    {Role::openStatesAfter, Language::ukrainian, "відкритий|відкрито|відкрита|запущений|запущено"},
    {Role::openStatesBefore, Language::ukrainian, "відкритий|відкритому|відкритого|запущений|запущеному"},
    {Role::inflectedEndings, Language::any, "ed|ing|ly|ion|ions|ness|ment|ments"},
    {Role::turkishPossessives, Language::turkish, "|si|sı|su|sü|i|ı|u|ü"},
    {Role::objectFollowers, Language::english,
     "to|into|in|on|onto|at|and|then|with|by|from|for|back|up|down|off|out|over|please|now|again|too|but|or|as|so"},
    {Role::objectFollowers, Language::turkish, "ve|ile"},
    {Role::objectFollowers, Language::ukrainian, "до|на|в|у|з|і|й|та|потім|ще|знову|будь"},
    {Role::launcherPrograms, Language::any, "env|sh|bash|dash|flatpak|snap|sudo|pkexec|xdg-open|gio"},
    {Role::ukrainianVowels, Language::ukrainian, "а|я|о|е|и|і|й|у|ю|ь|є|ї"},
    {Role::questionWordsAnywhere, Language::turkish,
     "kim|kimi|kime|kimin|kimler|kimde|ne|neyi|neye|neden|nedir|nelerdir|nesi|nasıl|nasıldır|hangi|hangisi|hangisini|"
     "kaç|kaçta|kaçıncı|nerede|nereye|nereden|neresi|niçin|niye|mı|mi|mu|mü|mıdır|midir|mudur|müdür|mıydı|miydi|"
     "muydu|müydü"},
    {Role::questionWordsLeading, Language::english, "what|why|how|when|where|which|who|whose|whom"},
    {Role::questionWordsLeading, Language::ukrainian,
     "що|чому|як|коли|де|який|яка|яке|які|хто|навіщо|нащо|чим|чи|скільки|куди|звідки|котрий|котра|чий|чия|чиє|хіба|"
     "невже|кого|кому|яким|якою|якому"},
    {Role::requestModals, Language::english, "can|could|would|will|wouldn't|won't"},
    {Role::requestAddressees, Language::english, "you|u"},
    {Role::requestEndings, Language::turkish,
     "mısın|misin|musun|müsün|mısınız|misiniz|musunuz|müsünüz|sana|sene|sanıza|senize|mıyız|miyiz|muyuz|müyüz"},
    {Role::statementSubjects, Language::english, "it|this|that|there|these|those"},
    {Role::statementSubjects, Language::turkish, "bu|şu|o"},
    {Role::statementSubjects, Language::ukrainian, "це|воно|він|вона|там|цей|ця"},
    {Role::requestWords, Language::english, "please|pls|plz|kindly"},
    {Role::requestWords, Language::turkish, "lütfen|rica"},
    {Role::requestWords, Language::ukrainian, "можеш|можете|зможеш|зможете|міг|могла|могли|ласка|будь-ласка"},
    {Role::composeVerbs, Language::english, "write|compose|draft|generate|create|pen|craft"},
    {Role::composeVerbs, Language::turkish,
     "yaz|yazın|yazar|yazabilir|yazsana|oluştur|oluşturun|hazırla|hazırlayın|üret"},
    {Role::composeVerbs, Language::ukrainian,
     "напиши|напишіть|написати|склади|складіть|створи|створіть|придумай|придумайте|згенеруй|згенеруйте"},
    {Role::writtenWorks, Language::english,
     "poem|poems|essay|essays|story|stories|song|songs|haiku|limerick|sonnet|ode|ballad|rap|verse|verses|article|"
     "articles|blog|tweet|joke|jokes|riddle|speech|paragraph|report|slogan|tagline|quiz|tutorial|guide|summary|"
     "review|description|biography|history|eulogy|lyrics|post|posts|letter|email|message|note|toast|speech"},
    {Role::writtenWorks, Language::turkish,
     "şiir|şiiri|şiirler|makale|makalesi|deneme|denemesi|hikaye|hikâye|hikayesi|öykü|öyküsü|şarkı|şarkısı|fıkra|"
     "özet|özeti|inceleme|destan|tweet|gönderi|gönderisi|yazı|yazısı|mektup|mesaj|not|kompozisyon|mani|dörtlük|"
     "tanıtım"},
    {Role::writtenWorks, Language::ukrainian,
     "вірш|віршик|вірша|есе|оповідання|історію|казку|пісню|статтю|твір|жарт|анекдот|огляд|допис|реферат|промову|"
     "хайку|лимерик|сонет|оду|баладу|реп|опис|біографію|рецензію|пост|замітку|нотатку|лист|листа|розповідь|книгу|"
     "сценарій|тост|привітання"},
    {Role::relativeWords, Language::english, "which|whom|whose"},
    {Role::relativeWords, Language::ukrainian, "якій|якому|якім|яких|котрій|котрому|чому"},
    {Role::writingPlaces, Language::english, "in|into|inside"},
    {Role::writingPlaces, Language::ukrainian, "у|в|до"},
    {Role::turkishPlaceEndings, Language::turkish,
     "e|a|ye|ya|ne|na|de|da|te|ta|nde|nda|deki|daki|teki|taki|ndeki|ndaki"},
    {Role::windowNouns, Language::english,
     "dialog|dialogue|window|popup|pop-up|prompt|pane|dialogs|dialogues|windows|popups|pop-ups|prompts|panes"},
    {Role::windowNouns, Language::ukrainian, "вікні|вікно|діалозі|діалог|віконці|віконце|вікна|вікон|діалоги"},
    {Role::windowModifiers, Language::english, "all|every|each|both|other"},
    {Role::windowModifiers, Language::turkish, "tüm|bütün|her|diğer"},
    {Role::windowModifiers, Language::ukrainian,
     "усі|всі|кожне|кожен|інші|обидва|обидві|діалогове|діалогового|діалоговому|це|те|поточне"},
    {Role::turkishWindowStems, Language::turkish, "pencere|iletişim kutu|kutusu"},
    {Role::wordNounsBefore, Language::english, "word|string|spelling"},
    {Role::wordNounsBefore, Language::ukrainian, "слово|слова|словом"},
    {Role::wordNounsAfter, Language::turkish, "kelimesini|kelimesi|kelimesinin|sözcüğünü|sözcüğü"},
    {Role::windowVerbs, Language::english, "close|open|dismiss|cancel|minimize|minimise|maximize|maximise|focus|exit"},
    {Role::windowVerbs, Language::english, "hide|confirm|accept|decline|restore"},
    {Role::windowVerbs, Language::ukrainian,
     "закрий|закрийте|відкрий|відкрийте|згорни|згорніть|розгорни|розгорніть|скасуй|скасуйте|сховай|сховайте|"
     "мінімізуй|максимізуй|підтверди|підтвердіть|відхили|відхиліть"},
    {Role::addressingMarks, Language::any, ","},
    {Role::transliterations, Language::ukrainian,
     "а=a|б=b|в=v|г=g|ґ=g|д=d|е=e|є=ye|ж=zh|з=z|и=y|і=i|ї=yi|й=y|к=k|л=l|м=m|н=n|о=o|п=p|р=r|с=s|т=t|у=u|ф=f|х=kh|"
     "ц=ts|ч=ch|ш=sh|щ=shch|ь=|ю=yu|я=ya|'=|’="},
    {Role::requestFrames, Language::english,
     "do you mind|would you mind|mind|do you think you could|do you think you can|any chance you could|"
     "any chance you can|is there any chance you could|is there any way you could|is there a way you could|"
     "is it possible for you to|would it be possible for you to|would it be possible to|are you able to|"
     "would you be able to|will you be able to|could you possibly|can you possibly|could you maybe|can you maybe|"
     "do me a favour and|do me a favor and|i was wondering if you could|i wonder if you could|"
     "i'd appreciate it if you could|i would appreciate it if you could|would you like to|i would like you to|"
     "i'd like you to|i want you to|i need you to|can you|could you|would you|will you|please|kindly|may i ask you to|"
     "can i ask you to|could i ask you to|i'd be grateful if you could|i would be grateful if you could|if you could|"
     "if you can|it would be great if you could|how about|what about|why don't you|why not|shall we|let's|be a dear "
     "and"},
    {Role::requestFrames, Language::ukrainian,
     "чи можна|можна|чи не можна|чи не могли б ви|чи не могли б|чи не міг би ти|чи не міг би|чи не могла б ти|"
     "чи не могла б|ти не міг би|ти не могла б|ви не могли б|не міг би ти|не могла б ти|не могли б ви|"
     "чи можеш ти|чи можете ви|чи можеш|чи можете|можеш|можете|зможеш|зможете|чи зможеш|чи зможете|прошу|"
     "прошу тебе|прошу вас|будь ласка|будь-ласка|хочу щоб ти|мені потрібно щоб ти|потрібно"},
    {Role::turkishVerbalNouns, Language::turkish, "mak|mek|manı|meni|masını|mesini|mayı|meyi|man|men|manız|meniz"},
    {Role::turkishRequestTails, Language::turkish,
     "mümkün mü|mümkün müdür|mümkün mu|rica ediyorum|rica ederim|rica edeceğim|istiyorum|ister misin|ister misiniz"},
    {Role::turkishVerbNouns, Language::turkish, "iptal|kabul|onay|kontrol|terk"},
    {Role::turkishLightVerbs, Language::turkish, "et|edin|eder|edip|edebilir|etsene|ediver|edebilirsin"},
    {Role::delayVerbs, Language::english, "wait|pause|sleep|hold|hang"},
    {Role::delayVerbs, Language::turkish, "bekle|bekleyin|bekleyip|bekledikten"},
    {Role::delayVerbs, Language::ukrainian, "зачекай|зачекайте|почекай|почекайте|чекай|зачекавши|почекавши"},
    {Role::delayPrepositions, Language::english, "after|in|within"},
    {Role::awaitWords, Language::english, "until|till"},
    {Role::delayPrepositions, Language::ukrainian, "через|після|за"},
    {Role::delayAmounts, Language::english,
     "for|on|a|an|one|two|three|four|five|six|seven|eight|nine|ten|fifteen|twenty|thirty|few|couple|of|half|"
     "another|more"},
    {Role::delayAmounts, Language::turkish, "bir|iki|üç|dört|beş|altı|yedi|sekiz|dokuz|on|yirmi|otuz|birkaç|yarım"},
    {Role::delayAmounts, Language::ukrainian,
     "одну|одна|один|дві|два|три|чотири|п'ять|десять|двадцять|тридцять|кілька|декілька|пару|пів"},
    {Role::delayUnits, Language::english,
     "second|seconds|sec|secs|s|minute|minutes|min|mins|moment|moments|bit|while|hour|hours"},
    {Role::delayUnits, Language::turkish, "saniye|sn|dakika|dk|saat"},
    {Role::delayUnits, Language::ukrainian,
     "секунд|секунду|секунди|сек|хвилин|хвилину|хвилини|хв|мить|годину|години|трохи"},
    {Role::delayEnds, Language::turkish, "sonra|içinde|bekle|bekleyin|bekleyip|bekledikten"},
    {Role::delayLinks, Language::english, "and|then|afterwards"},
    {Role::delayLinks, Language::turkish, "ve|sonra|ardından"},
    {Role::delayLinks, Language::ukrainian, "і|й|та|а|потім|тоді|після|цього"},
    {Role::textVerbs, Language::english,
     "translate|rephrase|reword|paraphrase|proofread|correct|rewrite|summarize|summarise|shorten|simplify|polish|"
     "improve|edit|fix|check|respond|reply|answer|explain|interpret|transliterate|spellcheck|spell-check|say|express"},
    {Role::textVerbs, Language::turkish,
     "çevir|çevirin|çevirir|çevirebilir|tercüme|düzelt|düzeltin|düzeltir|özetle|özetleyin|kısalt|sadeleştir|açıkla|"
     "yanıtla|cevapla"},
    {Role::textVerbs, Language::ukrainian,
     "переклади|перекладіть|перекласти|перекладеш|виправ|виправте|перефразуй|перефразуйте|перепиши|перепишіть|"
     "відредагуй|відредагуйте|скороти|спрости|підсумуй|поясни|відповідай|відповісти|перевір|перевірте"},
    {Role::opinionMarkers, Language::english,
     "honestly|frankly|personally|to be honest|tbh|in my opinion|imo|i think|i feel|i believe|i find|"
     "if you ask me|in my view"},
    {Role::opinionMarkers, Language::turkish,
     "açıkçası|bence|bana göre|dürüst olmak gerekirse|doğrusu|kanımca|bana kalırsa|şahsen"},
    {Role::opinionMarkers, Language::ukrainian,
     "чесно кажучи|чесно|на мою думку|як на мене|мені здається|по-моєму|особисто я|відверто кажучи|щиро кажучи"},
    {Role::opinionWords, Language::english,
     "best|worst|favourite|favorite|great|awesome|terrible|awful|underrated|overrated|amazing|fantastic|horrible|"
     "useless|brilliant|excellent|superb|lousy|ugly|beautiful|love|hate|sucks|rocks|like|likes|enjoy|prefer|dislike"},
    {Role::opinionWords, Language::turkish,
     "en iyi|en kötü|en sevdiğim|sevdiğim|favorim|favori|harika|berbat|mükemmel|muhteşem|kullanışlı|kullanışsız|"
     "rezalet|bayılıyorum|bayıldım|nefret|seviyorum|severim|sevdim|beğeniyorum|beğendim|beğenmedim|sevmiyorum"},
    {Role::opinionWords, Language::ukrainian,
     "найкращий|найкраща|найкраще|найгірший|найгірша|улюблений|улюблена|улюблене|чудовий|чудова|чудове|жахливий|"
     "жахлива|корисний|корисна|зручний|зручна|незручний|кращий|гірший|обожнюю|ненавиджу|подобається|подобаються|"
     "люблю|подобався|подобалася"},
    {Role::turkishSpeakerEndings, Language::turkish,
     "yorum|yoruz|rım|rim|rum|rüm|rız|riz|ruz|rüz|dım|dim|dum|düm|tım|tim|tum|tüm|dık|dik|duk|dük|tık|tik|tuk|tük|"
     "mışım|mişim|muşum|müşüm|acağım|eceğim|malıyım|meliyim|mam|mem"},
    {Role::prepositions, Language::english,
     "in|on|at|for|from|with|under|over|since|until|till|by|about|to|into|of|after|before|during|through|within|"
     "without|between|among"},
    {Role::prepositions, Language::ukrainian,
     "під|над|за|для|від|без|після|перед|між|про|по|при|серед|крім|через|у|в|з|із|зі|на|до|о|об"},
    {Role::exceptionsBefore, Language::english,
     "except|excluding|besides|other than|apart from|aside from|instead of|rather than|but not|such as|similar to|"
     "alternative to|alternatives to|compared to|compared with|unlike|than|except for"},
    {Role::exceptionsBefore, Language::ukrainian,
     "крім|окрім|замість|на кшталт|як-от|на зразок|подібний до|подібні до|порівняно з|альтернативу|альтернативи|"
     "аналог|аналоги|схожий на|схожі на|ніж|за винятком"},
    {Role::exceptionsAfter, Language::turkish,
     "dışında|dışındaki|hariç|haricinde|harici|yerine|benzeri|benzerleri|alternatifi|alternatifleri|başka|"
     "alternatifini|alternatiflerini|kadar"},
    {Role::purposeVerbs, Language::english, "open|launch|start|fire up|bring up|pull up|open up"},
    {Role::purposeVerbs, Language::turkish,
     "aç|açın|açar|açabilir|açıp|açsana|başlat|başlatın|başlatır|başlatıp|çalıştır|çalıştırın|çalıştırır|çalıştırıp"},
    {Role::purposeVerbs, Language::ukrainian,
     "відкрий|відкрийте|відкриєш|відкриєте|відкрити|запусти|запустіть|запустиш|запустите|запустити|увімкни"},
    // "app" stands for an application whatever follows; the others only with what it is for.
    {Role::purposeNouns, Language::english, "app|apps"},
    {Role::purposeNounsDescribed, Language::english, "application|program|programme|tool|something"},
    {Role::purposeNounsDescribed, Language::ukrainian, "програму|застосунок|додаток|прогу|щось"},
    {Role::purposeNounsBefore, Language::turkish, "uygulama|program|uygulaması|programı"},
    // Kinds of application that an indefinite leaves to choose: "open any browser", "bir
    // tarayıcı aç", «запусти будь-який редактор».
    {Role::applicationKinds, Language::english, "calculator|editor|browser|terminal"},
    {Role::applicationKinds, Language::turkish,
     "makinesi|makinası|düzenleyici|düzenleyicisi|tarayıcı|tarayıcısı|terminal|yöneticisi"},
    {Role::applicationKinds, Language::ukrainian, "калькулятор|редактор|браузер|веб-браузер|термінал"},
    {Role::purposeFollowers, Language::english,
     "that|which|where|i|you|we|to|for|with|in|capable|able|made|meant|used"},
    {Role::purposeFollowers, Language::ukrainian,
     "що|яка|який|яку|де|в|у|для|щоб|якою|котра|котру|куди|з|із|якій|якому|яким"},
    {Role::valueQuestionWords, Language::english, "what|how"},
    {Role::valueQuestionWords, Language::turkish, "kaç|kaçtır|nedir|ne|eder|kaçı"},
    {Role::valueQuestionWords, Language::ukrainian, "скільки|що|яке|який|яка|чому"},
    {Role::countQuestionWords, Language::english, "how many|how much"},
    {Role::countQuestionWords, Language::turkish, "kaç|kaç tane"},
    {Role::countQuestionWords, Language::ukrainian, "скільки"},
    {Role::numberWords, Language::english,
     "one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|twenty|hundred|thousand|half|squared|cubed"},
    {Role::numberWords, Language::turkish,
     "bir|iki|üç|dört|beş|altı|yedi|sekiz|dokuz|on|yirmi|yüz|bin|karesi|küpü|karekökü"},
    {Role::numberWords, Language::ukrainian,
     "один|одна|два|дві|три|чотири|п'ять|шість|сім|вісім|дев'ять|десять|двадцять|сто|тисяча|квадраті|квадрат|кубі"},
    {Role::placePronouns, Language::english, "it|them|there"},
    {Role::placePronouns, Language::ukrainian, "ньому|нього|неї|ній|них"},
    {Role::placeAdverbs, Language::turkish, "içine|içinde|oraya|orada|ona"},
    {Role::placeAdverbs, Language::ukrainian, "туди"},
    {Role::answerPlaces, Language::english, "in|on|inside|using|with|via|within|by"},
    {Role::answerPlaces, Language::ukrainian, "у|в|на|через|допомогою"},
    {Role::turkishLocativeEndings, Language::turkish,
     "de|da|te|ta|nde|nda|deki|daki|teki|taki|ndeki|ndaki|yle|yla|le|la"},
    {Role::answerVerbs, Language::english,
     "say|says|show|shows|give|gives|display|displays|read|reads|return|returns|get|gets"},
    {Role::answerVerbs, Language::turkish, "gösterir|gösteriyor|veriyor|verir|diyor|der|yazıyor"},
    {Role::answerVerbs, Language::ukrainian, "покаже|показує|видасть|видає|пише|каже|дасть|дає"},
    {Role::talkVerbs, Language::english, "name|enumerate"},
    {Role::talkVerbs, Language::ukrainian, "назви|назвіть|наведи|наведіть"},
    {Role::questionWordsLeading, Language::ukrainian,
     "якої|якого|якій|яких|якими|чого|котрої|котрого|котрій|чийого|чиєї"},
};

// The table in its lookup forms. The outer vectors have one element per role, at the role's
// numeric value, and the innermost elements are views into the literals of `lexicon` and not into
// this object. That is why a Tables can be moved or copied without upsetting its sets and phrases;
// entries held as std::string would lose that, since views of them would not follow a copy.
struct Tables {
    // Entries of each role in the order of the table, first by row and then within the row.
    // Repeats are kept: "speech" stands twice among the English written works and is therefore
    // listed twice here.
    std::vector<std::vector<std::string_view>> words;
    // The same entries for whole-word lookups, with repeats collapsed, so a role's set can be
    // smaller than its list. An entry of several words is one element: the set for code phrases
    // has "source code" but not "source". Apostrophes are kept here, so "won't" is found under
    // that spelling.
    std::vector<std::unordered_set<std::string_view>> sets;
    // By role, then by entry, then by word. The entry at index i is the split form of the word at
    // index i in `words`, repeats and empty entries included, so the two can be walked side by
    // side.
    std::vector<std::vector<std::vector<std::string_view>>> phrases;
};

// Cuts a phrase at spaces and drops what follows an apostrophe in each word, so "why don't you"
// gives "why", "don", "you". Text compared with the result word by word has to be cut in the same
// manner, or words with an apostrophe will not agree. The returned views point into the argument's
// characters, so those must outlive the result; for the table they are literals.
std::vector<std::string_view> phraseWords(std::string_view phrase) {
    std::vector<std::string_view> words;
    // An empty phrase skips the loop and gives an empty list, not a list with one empty word. This
    // is what an empty entry, such as the first Ukrainian ending, turns into. A trailing space
    // also ends here, because nothing is left after it is removed.
    while (!phrase.empty()) {
        const std::size_t space = phrase.find(' ');
        // With no space left, `space` is npos and substr takes everything to the end, so the last
        // word needs no case of its own.
        std::string_view word = phrase.substr(0, space);
        // Tries the straight apostrophe and then the typographic one on what is left, so the word
        // ends at whichever comes first: "i'd" becomes "i" and "п'ять" becomes "п". The position
        // must be above zero, so a word that begins with an apostrophe is not cut by that mark.
        // The transliteration entry "'=" relies on this, as cutting at zero would leave nothing of
        // it.
        for (std::string_view apostrophe : {"'", "\u2019"})
            if (const std::size_t at = word.find(apostrophe); at != std::string_view::npos && at > 0)
                word = word.substr(0, at);
        // Only a leading or a doubled space gives an empty word, since the cut above leaves at
        // least one byte. Skipping it keeps "a  b" at two words, so extra spacing does not shift
        // the positions that are compared.
        if (!word.empty()) words.push_back(word);
        // Has to come before the next line: npos + 1 wraps round to 0, so remove_prefix would
        // remove nothing and the loop would read the last word forever.
        if (space == std::string_view::npos) break;
        phrase.remove_prefix(space + 1);
    }
    // The words are in phrase order, with repeats kept, as a comparison by sequence needs.
    return words;
}

// Made once and never destroyed: a worker that reads the desktop's names may still compare
// them while the process exits, and the words it reads are the table's own, which nothing
// frees.
const Tables& tables() {
    // The first caller builds everything here, and a thread that arrives meanwhile waits for it,
    // as the language guarantees for a local static. After that the tables are const and are read
    // without a lock. Nothing called during the build may come back to tables(), whether directly
    // or through wordsOf, isAny or the others: entering the initialisation of a static again on
    // the same thread is undefined. phraseWords reads its argument alone and so keeps to this.
    static const auto& made = immortal([] {
        Tables tables;
        // All three vectors get their full size before any row is read. A role that has no row
        // therefore has an empty list and an empty set instead of an index out of range. It also
        // means that Role::count has to stay greater than every role used in the table, since the
        // accesses by index are not checked.
        tables.words.resize(static_cast<std::size_t>(Role::count));
        tables.sets.resize(static_cast<std::size_t>(Role::count));
        tables.phrases.resize(static_cast<std::size_t>(Role::count));
        // First pass: only the ordered lists are filled. Rows of one role need not stand together.
        // The verbs of talking, for example, come from six rows, two of them near the end of the
        // table, and a list is complete only when this loop has ended.
        for (const auto& row : lexicon) {
            // The reference stays good through the row because the outer vector is not resized
            // again; only the inner list grows.
            auto& words = tables.words[static_cast<std::size_t>(row.role)];
            // A view that is shortened from the front as words are taken. The row itself stays
            // untouched, and no characters are copied.
            std::string_view rest = row.words;
            // The loop has no condition on `rest` being empty, because an empty remainder is still
            // an entry. For "|si|sı" the bar is found at 0 and "" is pushed, then "si" is pushed,
            // then no bar is left and "sı" is pushed before the loop ends: three entries.
            for (;;) {
                // Searching for a single byte is enough for Turkish and Ukrainian words too: in
                // UTF-8 each byte of a letter outside ASCII is 0x80 or above, so "|" cannot turn
                // up inside one.
                const std::size_t bar = rest.find('|');
                words.push_back(rest.substr(0, bar));
                // Checked after the push, so that the word behind the last bar is kept, and before
                // the step forward, because npos + 1 is 0 and the same word would be pushed
                // without end.
                if (bar == std::string_view::npos) break;
                rest.remove_prefix(bar + 1);
            }
        }
        // Second pass, once each list is complete. Done inside the first loop, it would split the
        // earlier words of a role again for each further row, and `phrases` would no longer line
        // up with `words`.
        for (std::size_t role = 0; role < tables.words.size(); ++role) {
            // The set is given the whole entries, before any cutting at spaces or apostrophes.
            // isAny therefore compares with the spelling in the table, while phrasesOf offers the
            // cut form: "п'ять" is in the set of number words, but "п" is not.
            tables.sets[role].insert(tables.words[role].begin(), tables.words[role].end());
            // Pushes one list for each entry, even when phraseWords returns nothing for it. Code
            // that matches phrases should bear in mind that an empty list is a prefix of any text.
            for (std::string_view phrase : tables.words[role]) tables.phrases[role].push_back(phraseWords(phrase));
        }
        // The result may be moved out of the lambda freely, since the views inside lead to the
        // literals and not to this local object.
        return tables;
    });
    return made;
}

}  // namespace

// Brings text into the form the table is written in. The result is a new string, so views taken
// from it, such as its words, are good only while the caller keeps that string.
std::string lowered(std::string_view text) {
    // Unicode lower-cases the Turkish capital İ to "i" followed by a combining dot (U+0307).
    // Taking the dot away turns "İptal" into "iptal", as the table spells it; with the dot left
    // in, the bytes would differ and no lookup would match. The replacement comes after the
    // lower-casing because that is the step that can produce the pair. The parameter `text` does
    // not hide the namespace of that name, since a name before "::" is looked up only among
    // namespaces and types.
    return text::replacingAll(text::lowercased(text::trimmed(text)), "i\u0307", "i");
}

// Entries in table order, for callers that need to try each one, for instance as an ending or a
// stem. Empty entries and repeats are included. The reference can be kept, as the tables are never
// destroyed. `role` has to be below Role::count, because the index is not checked; this holds for
// each lookup here.
const std::vector<std::string_view>& wordsOf(Role role) { return tables().words[static_cast<std::size_t>(role)]; }

// Entries as word sequences, for matching at word boundaries where containsAny would also match
// inside a word. A one-word entry is a list of one. Words have lost what followed an apostrophe,
// so "let's" is offered as "let" and also agrees with a plain "let" in a message.
const std::vector<std::vector<std::string_view>>& phrasesOf(Role role) {
    return tables().phrases[static_cast<std::size_t>(role)];
}

// Asks whether `word` is an entry as a whole, by hash, so the size of the role hardly matters.
// Nothing is trimmed, lower-cased or cut here. An inflected form is found only if the table lists
// it, and a phrase only if it is passed complete. An empty word is found in the roles that have an
// empty entry, such as Role::turkishPossessives.
bool isAny(std::string_view word, Role role) { return tables().sets[static_cast<std::size_t>(role)].contains(word); }

// Looks for the entries as plain substrings, without regard to word boundaries: for
// Role::codePhrases, "the functional part" matches through "the function". This lets a stem such
// as "betiğ" cover its inflected forms, but a short entry can be hit inside an unrelated word.
// Where boundaries count, use isAny on single words or phrasesOf on sequences.
bool containsAny(std::string_view text, Role role) {
    // Uses the uncut entries, so apostrophes and single spaces have to appear in the text just as
    // in the table. The first hit ends the scan. An empty entry is found at position 0 of any
    // text, even an empty one, so a role that has one always answers true and tells the caller
    // nothing.
    for (std::string_view phrase : wordsOf(role))
        if (text.find(phrase) != std::string_view::npos) return true;
    // Reached when no entry occurs in the text, which includes a role with no entries at all.
    return false;
}

}  // namespace tessal::TessalDesktopRequestWords

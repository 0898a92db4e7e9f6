#include "TessalCore/Web/TessalDesktopActionRequest.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "Platform/Immortal.h"
#include "Platform/Text.h"

namespace tessal::TessalDesktopActionRequest {
namespace {

enum class Language { any, english, turkish, ukrainian };

// What a word does in the request, in any of the languages.
enum class Role {
    // Action verbs as whole words, wherever they stand: English bases, Turkish imperatives
    // with their polite, "-ip" and question forms (the verb comes last there), Ukrainian
    // imperatives, infinitives and the past forms of "I need you to …".
    actionVerbs,
    // Who asks "would you mind …" names the action with its -ing form.
    gerundLeads,
    // The words before an application that make it the place of the action.
    placeWords,
    openingVerbs,
    // Parts of an application's window that it owns: "the display of the calculator", «екран
    // калькулятора» (the application in the genitive right after the part).
    ownedParts,
    articles,
    // Words between the place word and the application that change nothing.
    modifiers,
    // Turkish case endings on a noun or, after an apostrophe, on a name.
    turkishEndings,
    turkishFollowers,
    ukrainianEndings,
    // A question about the desktop asks for an answer, not for the action.
    interrogatives,
    // Words of a request about the project's code: English whole words, Turkish and
    // Ukrainian beginnings of words.
    developmentWords,
    developmentStems,
    // A file of the project named by its extension ("main.cpp", "app.py").
    sourceExtensions,
    // A document's or a program's file ("todo.txt", "setup.exe") is what the desktop opens, not
    // the project's code.
    documentExtensions,
    // The last parts of host names: "example.com" is an address, not "Calculator.add".
    hostEndings,
    // Phrases that name code or hand this chat over, for the classifier's own checks as well.
    codePhrases,
    // Named code in other words, or in a stem that changes with its ending ("betik", "betiği").
    developmentPhrases,
    handoffPhrases,
    // The application kinds and the Linux programs may be misspelt; the Mac ones stand as
    // they are written.
    misspellableTerms,
    // Words for an application beside its name: "the Files app", "Logs penceresi", «вікно Files».
    applicationNounsAfter,
    applicationNounsBefore,
    // Before a name these make it a thing in general or the topic, not this desktop's
    // application: "a calculator app", "about the editor", «про калькулятор».
    indefinites,
    topicWords,
    topicWordsAfter,
    // Who speaks of themself states a fact ("I work in the terminal"), and does not ask.
    subjectPronouns,
    // Verbs that talk about an application or make one rather than act in it.
    talkVerbs,
    // Verbs that say a name rather than use it ("Spell firefox backwards"), unless they say
    // something in it ("Say hello in gedit").
    mentionVerbs,
    notActingVerbs,
    verbParticles,
    greetings,
    windowStates,
    // "Let the calculator show 42", "have gedit save it": the application does what follows.
    causativeVerbs,
    // Words that may open a request before its verb ("Hey, reset the calculator").
    clauseFillers,
    // After a name, a state that makes it the place of what follows ("I have gedit open").
    openStatesAfter,
    openStatesBefore,
    // English endings of words that only look like a name a letter or two off
    // ("calculated", "editing").
    inflectedEndings,
    // Turkish endings on a name written without an apostrophe: a possessive and a case
    // ending ("makinesini", "düzenleyicisinde").
    turkishPossessives,
    // Words that may follow an application acted on as the object ("Reset the calculator
    // to zero"), where another noun would make it part of a name ("the terminal velocity").
    objectFollowers,
    // Programs that start other programs say nothing of the application.
    launcherPrograms,
    // The vowels a Ukrainian stem drops at its end ("програма" → "програм").
    ukrainianVowels,
    // A question word wherever the language puts it: Turkish asks late ("gedit'i kim
    // yazdı?"); English and Ukrainian lead with theirs, after a filler («А хто …»).
    questionWordsAnywhere,
    questionWordsLeading,
    // The words that make a question a request: "can you …?", "açar mısın?", «можеш …?».
    requestModals,
    requestAddressees,
    requestEndings,
    requestWords,
    // What a statement asked with its question mark begins with ("it is …?").
    statementSubjects,
    // Writing a work ("write a poem", "bir makale yaz", «напиши вірш»): about an application
    // that is not where it is written, it is a text to answer with.
    composeVerbs,
    writtenWorks,
    // "In which", «у якій»: a place word that opens a relative clause, not a place.
    relativeWords,
    // The places of a written text: "in gedit", «у gedit».
    writingPlaces,
    // The Turkish endings of a place: dative and locative ("gedit'e", "makinesinde").
    turkishPlaceEndings,
    // A window or a dialog named by its title as the place of the action ("in the Delivery
    // Address dialog", "Yazdır penceresinde", «у діалозі Delivery Address»).
    windowNouns,
    turkishWindowStems,
    // Verbs whose object is a window itself: "close the About dialog", «закрий вікно Print».
    windowVerbs,
    // Nouns that make the name beside them a word: "the word gedit", "gedit kelimesini".
    wordNounsBefore,
    wordNounsAfter,
    // Who names an application and then acts ("The calculator, reset it"), or writes a
    // comma after a name, addresses the request to it.
    addressingMarks,
    // Latin letters for the Cyrillic ones, for a keyword that spells a program's name
    // («гедіт» is gedit): "г=g|е=e|…".
    transliterations,
    count
};

// The words of each role by language, "|" between them. One reading serves every language:
// a word of another language is a row, not a branch.
struct Lexicon {
    Role role;
    Language language;
    std::string_view words;
};

constexpr Lexicon lexicon[] = {
    {Role::actionVerbs, Language::english,
     "open|launch|start|activate|focus|click|tap|type|write|enter|input|press|hit|scroll|switch|go|close|quit|minimize|"
     "maximize|add|subtract|multiply|divide|calculate|compute|sum|select|paste|fill|drag|navigate|delete|remove|move|"
     "rename|inspect|put|insert|search|run|find|clear|erase|reset|copy|cut|save|undo|redo|replace|highlight|show|zoom|"
     "reload|refresh|print"},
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
    {Role::indefinites, Language::ukrainian, "якийсь|будь-який"},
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
     "mısın|misin|musun|müsün|mısınız|misiniz|musunuz|müsünüz|sana|sene|sanıza|senize"},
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
     "review|description|biography|history|eulogy|lyrics"},
    {Role::writtenWorks, Language::turkish,
     "şiir|şiiri|şiirler|makale|makalesi|deneme|denemesi|hikaye|hikâye|hikayesi|öykü|öyküsü|şarkı|şarkısı|fıkra|"
     "özet|özeti|inceleme|destan|tweet|gönderi|yazısı|kompozisyon|mani|dörtlük|tanıtım"},
    {Role::writtenWorks, Language::ukrainian,
     "вірш|віршик|вірша|есе|оповідання|історію|казку|пісню|статтю|твір|жарт|анекдот|огляд|допис|реферат|промову|"
     "хайку|лимерик|сонет|оду|баладу|реп|опис|біографію|рецензію"},
    {Role::relativeWords, Language::english, "which|whom|whose"},
    {Role::relativeWords, Language::ukrainian, "якій|якому|якім|яких|котрій|котрому|чому"},
    {Role::writingPlaces, Language::english, "in|into|inside"},
    {Role::writingPlaces, Language::ukrainian, "у|в|до"},
    {Role::turkishPlaceEndings, Language::turkish,
     "e|a|ye|ya|ne|na|de|da|te|ta|nde|nda|deki|daki|teki|taki|ndeki|ndaki"},
    {Role::windowNouns, Language::english, "dialog|dialogue|window|popup|pop-up|prompt|pane"},
    {Role::windowNouns, Language::ukrainian, "вікні|вікно|діалозі|діалог|віконці|віконце"},
    {Role::turkishWindowStems, Language::turkish, "pencere|iletişim kutu"},
    {Role::wordNounsBefore, Language::english, "word|string|spelling"},
    {Role::wordNounsBefore, Language::ukrainian, "слово|слова|словом"},
    {Role::wordNounsAfter, Language::turkish, "kelimesini|kelimesi|kelimesinin|sözcüğünü|sözcüğü"},
    {Role::windowVerbs, Language::english, "close|open|dismiss|cancel|minimize|minimise|maximize|maximise|focus"},
    {Role::windowVerbs, Language::ukrainian, "закрий|закрийте|відкрий|відкрийте|згорни|розгорни"},
    {Role::addressingMarks, Language::any, ","},
    {Role::transliterations, Language::ukrainian,
     "а=a|б=b|в=v|г=g|ґ=g|д=d|е=e|є=ye|ж=zh|з=z|и=y|і=i|ї=yi|й=y|к=k|л=l|м=m|н=n|о=o|п=p|р=r|с=s|т=t|у=u|ф=f|х=kh|"
     "ц=ts|ч=ch|ш=sh|щ=shch|ь=|ю=yu|я=ya|'=|’="},
};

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

// The words of each role in every language, in the table's order. Made once and never
// destroyed: a worker that reads the desktop's names may still compare them while the
// process exits, and the words it reads are the table's own, which nothing frees.
const std::vector<std::string_view>& wordsOf(Role role) {
    static const auto* byRole = [] {
        auto* made = new std::vector<std::vector<std::string_view>>(static_cast<std::size_t>(Role::count));
        for (const auto& row : lexicon) {
            auto& words = (*made)[static_cast<std::size_t>(row.role)];
            std::string_view rest = row.words;
            for (;;) {
                const std::size_t bar = rest.find('|');
                words.push_back(rest.substr(0, bar));
                if (bar == std::string_view::npos) break;
                rest.remove_prefix(bar + 1);
            }
        }
        return made;
    }();
    return (*byRole)[static_cast<std::size_t>(role)];
}

template <typename Test>
bool anyWordOf(Role role, const Test& test) {
    for (std::string_view word : wordsOf(role))
        if (test(word)) return true;
    return false;
}

bool isAny(std::string_view word, Role role) {
    for (std::string_view known : wordsOf(role))
        if (known == word) return true;
    return false;
}

bool containsAny(std::string_view text, Role role) {
    for (std::string_view phrase : wordsOf(role))
        if (text.find(phrase) != std::string_view::npos) return true;
    return false;
}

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
        if (!joined.empty() && isAny(joined.back().base, Role::gerundLeads))
            if (auto verb = actionOfGerund(word.base)) word.base = std::move(*verb);
        joined.push_back(std::move(word));
    }
    return joined;
}

bool isActionVerb(const Word& word) {
    return isAny(word.base, Role::actionVerbs) ||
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

// The word before `index` that is not a modifier, or none.
const Word* placeBefore(const std::vector<Word>& words, std::size_t index) {
    while (index > 0) {
        --index;
        if (!isAny(words[index].base, Role::modifiers)) return &words[index];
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
std::vector<std::string> addressedWords(std::string_view lowered) {
    std::size_t colon = lowered.find(':');
    std::size_t separator = 1;
    // "Calculator - multiply 5 by 5", "gedit — type hello" address it as a colon does.
    for (std::string_view dash : {" - ", " \u2014 ", " \u2013 "}) {
        const std::size_t at = lowered.find(dash);
        if (at != std::string_view::npos && at < colon) {
            colon = at;
            separator = dash.size();
        }
    }
    std::vector<std::string> head;
    if (colon == std::string_view::npos || colon == 0) return head;
    const auto rest = splitWords(lowered.substr(colon + separator));
    if (rest.empty() || isAny(rest.front().base, Role::interrogatives)) return head;
    for (auto& word : splitWords(lowered.substr(0, colon)))
        if (!isAny(word.base, Role::modifiers)) head.push_back(std::move(word.base));
    return head;
}

bool addressesApplication(const std::vector<std::string>& addressed, std::string_view term) {
    return !addressed.empty() && addressed == termWords(term);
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

Standing standingOf(const std::vector<Word>& words, const WordsByFirstLetter& byFirstLetter,
                    const Candidate& candidate) {
    const auto& parts = candidate.parts;
    Standing standing;
    const auto sharing = byFirstLetter.find(candidate.firstLetter);
    if (parts.empty() || sharing == byFirstLetter.end()) return standing;
    for (const auto& same : sharing->second) {
        const WordMatch match = matchWord(words[same.positions.front()], parts.back(), candidate.misspellable);
        if (!match.found) continue;
        for (const std::size_t lastIndex : same.positions) {
            if (lastIndex + 1 < parts.size()) continue;
            const std::size_t start = lastIndex + 1 - parts.size();
            bool leading = true;
            for (std::size_t part = 0; part + 1 < parts.size() && leading; ++part)
                leading = matchWord(words[start + part], parts[part], false).found;
            if (!leading) continue;
            const Word& last = words[lastIndex];
            const Word* before = start > 0 ? &words[start - 1] : nullptr;
            const Word* after =
                lastIndex + 1 < words.size() && !words[lastIndex + 1].opensClause ? &words[lastIndex + 1] : nullptr;
            const Word* place = placeBefore(words, start);
            const bool owner = ownsPart(words, start);
            if (before && isAny(before->base, Role::indefinites)) continue;
            if (place && isAny(place->base, Role::topicWords) && !owner) continue;
            // "hesap makinesi hakkında", "gedit ile ilgili": the topic.
            const bool related = after && after->base == "ile" && lastIndex + 2 < words.size() &&
                                 text::startsWith(words[lastIndex + 2].base, "ilgili");
            if (after && (isAny(after->base, Role::topicWordsAfter) || after->base == "of" || related)) continue;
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
                continue;
            }
            if (inStatement(words, start)) continue;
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
        }
    }
    return standing;
}

// The words of a name as the message's words are split, lower-cased.
std::vector<std::string> candidateParts(std::string_view name) {
    return termWords(text::lowercased(text::trimmed(name)));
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
    return std::find(programs.begin(), programs.end(), lowered) != programs.end();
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

std::vector<Candidate> candidatesOf(const TessalDesktopApplicationNames& applications) {
    std::vector<Candidate> candidates;
    for (const auto& term : applicationTerms) {
        auto parts = termWords(term.words);
        const bool misspellable = isAny(parts.back(), Role::misspellableTerms);
        candidates.push_back({std::move(parts), Strength::acted, misspellable, term.form == Form::name});
    }
    std::vector<std::string> programs;
    for (const auto& name : applications.names) {
        const std::string lowered = text::lowercased(text::trimmed(name));
        if (lowered.find(' ') == std::string::npos && lowered == name) programs.push_back(lowered);
    }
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
    preparedCandidates().store(made);
    return made;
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
                           const TessalDesktopApplicationNames& applications) {
    const auto byFirstLetter = wordsByFirstLetter(words);
    const auto prepared = cachedCandidates(applications);
    for (const auto& candidate : prepared->candidates) {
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
bool asksAQuestion(std::string_view lowered, const std::vector<Word>& words,
                   const TessalDesktopApplicationNames& applications) {
    const bool request = isPoliteRequest(words);
    if (request) return false;
    const std::size_t lead = leadOf(words);
    if (lead < words.size() && isAny(words[lead].base, Role::questionWordsLeading)) return true;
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
    const auto named = [&](std::string_view name) {
        const auto parts = termWords(text::lowercased(text::trimmed(name)));
        return !parts.empty() && parts.front() == first;
    };
    return !acted && (std::any_of(std::begin(applicationTerms), std::end(applicationTerms),
                                  [&](const Term& term) { return named(term.words); }) ||
                      std::any_of(applications.names.begin(), applications.names.end(), named));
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
    for (const auto& term : applicationTerms) {
        if (term.form != Form::turkish) continue;
        const auto parts = termWords(term.words);
        const std::string_view stem = parts.back();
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
bool writesAWork(const std::vector<Word>& words) {
    const auto has = [&](Role role) {
        return std::any_of(words.begin(), words.end(), [&](const Word& word) { return isAny(word.base, role); });
    };
    if (!has(Role::composeVerbs) || !has(Role::writtenWorks)) return false;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const Word& word = words[index];
        if (isAny(word.base, Role::writingPlaces) &&
            !(index + 1 < words.size() && isAny(words[index + 1].base, Role::relativeWords)))
            return false;
        if (word.suffixed && isAny(word.ending, Role::turkishPlaceEndings)) return false;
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
                if (index > 0 && placing(words[index - 1].base)) return true;
                continue;
            }
            // The title between the place word and the noun: "in the Save As dialog", "close the
            // About dialog".
            for (std::size_t back = index; back > 0 && index - back < 6 && !words[back].opensClause; --back)
                if (placing(words[back - 1].base)) return true;
            continue;
        }
        for (std::string_view stem : wordsOf(Role::turkishWindowStems)) {
            const auto parts = termWords(stem);
            if (index + 1 < parts.size()) continue;
            bool leading = true;
            for (std::size_t part = 0; part + 1 < parts.size() && leading; ++part)
                leading = words[index + 1 - parts.size() + part].base == parts[part];
            if (leading && text::startsWith(word.base, parts.back()) &&
                isTurkishRemainder(std::string_view(word.base).substr(parts.back().size())))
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

bool addressesFirst(const std::vector<Word>& words, const TessalDesktopApplicationNames& applications) {
    for (const auto& term : applicationTerms)
        if (addressedFirst(words, termWords(term.words))) return true;
    std::vector<std::string> programs;
    for (const auto& name : applications.names) {
        const std::string lowered = text::lowercased(text::trimmed(name));
        if (lowered.find(' ') == std::string::npos && lowered == name) programs.push_back(lowered);
    }
    for (const auto& name : applications.names) {
        const auto parts = candidateParts(name);
        if (text::scalarCount(name) >= 3 && isDistinctive(text::trimmed(name), parts, programs) &&
            addressedFirst(words, parts))
            return true;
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

bool matches(std::string_view lowered, bool projectIsOpen, const TessalDesktopApplicationNames& applications) {
    const auto words = withoutMentionedWords(requestWords(lowered));
    if (words.empty() || isAny(words.front().base, Role::interrogatives)) return false;
    if (asksAQuestion(lowered, words, applications)) return false;
    if (handsOverThisChat(lowered)) return false;
    if (isDevelopmentRequest(lowered, words)) return false;
    if (talksAbout(lowered, words) || writesAWork(words)) return false;
    const bool verb = std::any_of(words.begin(), words.end(), isActionVerb);
    if (verb && namesWindowAsPlace(words)) return true;
    if (addressesFirst(words, applications)) return true;
    const auto addressed = addressedWords(lowered);
    if (verb) {
        for (const auto& term : applicationTerms)
            if (namesApplicationAsPlace(words, term.words, term.form)) return true;
        // An installed name that is an ordinary word ("Logs", "Files") is the place of a
        // listed action only in a project, where it only offers the desktop tools.
        if (projectIsOpen)
            for (const auto& name : applications.names) {
                const std::string written = text::lowercased(text::trimmed(name));
                if (written.size() >= 3 && namesApplicationAsPlace(words, written, Form::name)) return true;
            }
    }
    if (!addressed.empty()) {
        for (const auto& term : applicationTerms)
            if (addressesApplication(addressed, term.words)) return true;
        for (const auto& name : applications.names) {
            const std::string written = text::lowercased(text::trimmed(name));
            if (written.size() >= 3 && addressesApplication(addressed, written)) return true;
        }
    }
    // Whatever the verb, an application of this desktop acted on; talking about one
    // ("describe the calculator") is not acting in it.
    const auto any = [&](Role role) {
        return std::any_of(words.begin(), words.end(), [&](const Word& word) { return isAny(word.base, role); });
    };
    if (!verb && (any(Role::talkVerbs) || (any(Role::mentionVerbs) && !any(Role::writingPlaces)))) return false;
    return namesApplicationInUse(words, addressed, applications);
}

}  // namespace tessal::TessalDesktopActionRequest

/*
 * Checks how a message is sorted into kinds of request such as standard, web search, website
 * analysis and computer task. Rows pass through classify with a flag for an open project and the
 * applications known on the desktop, given either as a plain list of installed names or as names,
 * keywords and window titles. One test prepares those names on a worker thread and classifies on
 * another. Rows that must reach the desktop stand against similar rows that must not, so a change
 * made for one table has to be checked against the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "TessalCore/Web/TessalAssistantRequestPolicy.h"

namespace tessal {
namespace {

using RequestKind = TessalAssistantRequestKind;

// A message can have two right answers, so a row carries one expectation for a plain chat and one
// for an open project. "latest release notes" is a web search in a chat but standard in a project,
// and "use the logs to find the bug" moves the other way, from standard to computerTask.
struct ClassificationCase {
    // Passed on raw, with its spacing and case. "  Search The Web for tessal  " must land with its
    // lower-case form, "BUGÜN NE VAR" with "bugün ne var", and a message of spaces, tabs and
    // newlines must behave like the empty one, which is standard.
    std::string message;
    // Expected when classify gets false for the project flag. Without a project there is no code
    // for the words to refer to, so "rename the weather file" is desktop work and "add a weather
    // widget" is a web search.
    RequestKind withoutProject;
    // Expected when classify gets true. The weaker signals then give way to project work: "close
    // the sidebar" and "add a weather widget" both become standard. Plain ones hold in either
    // setting, such as "open safari" or "weather in paris".
    RequestKind withProject;
};

// Polite openings are looked through, in either order: "please can you open safari" and "can you
// please open safari" are both computer tasks. Asking how is different: "how do i open safari" is
// standard, though "how do i check the weather" stays a web search. A trailing "now" or full stop
// is tolerated, but "run the simulator and build" and "run the simulator, now" are not read as a
// launch.
TEST(TessalAssistantRequestPolicyTest, ClassifiesByTable) {
    // Quoted material does not trigger anything: a line led by ">", a message wholly in quotes and
    // words inside a code fence are standard, although the same words unquoted would search the
    // web. For links, verb and target both matter: summarizing /news is a web search, summarizing
    // /app.js is standard, and crawling that same script is website analysis. "crawl the docs"
    // needs the word "site" to count.
    const ClassificationCase cases[] = {
        {"", RequestKind::standard, RequestKind::standard},
        {"   \n\t ", RequestKind::standard, RequestKind::standard},
        {"> search the web for cats", RequestKind::standard, RequestKind::standard},
        {"\"weather in paris\"", RequestKind::standard, RequestKind::standard},
        {"look at this ```search the web``` block", RequestKind::standard, RequestKind::standard},
        {"open safari", RequestKind::computerTask, RequestKind::computerTask},
        {"open firefox", RequestKind::computerTask, RequestKind::computerTask},
        {"open the readme", RequestKind::standard, RequestKind::standard},
        {"close the sidebar", RequestKind::computerTask, RequestKind::standard},
        {"please open the ios simulator", RequestKind::computerTask, RequestKind::computerTask},
        {"run the simulator.", RequestKind::computerTask, RequestKind::computerTask},
        {"launch device hub now", RequestKind::computerTask, RequestKind::computerTask},
        {"run the simulator and build", RequestKind::standard, RequestKind::standard},
        {"run the simulator, now", RequestKind::standard, RequestKind::standard},
        {"please can you open safari", RequestKind::computerTask, RequestKind::computerTask},
        {"can you please open safari", RequestKind::computerTask, RequestKind::computerTask},
        {"how do i open safari", RequestKind::standard, RequestKind::standard},
        {"how do i check the weather", RequestKind::webSearch, RequestKind::webSearch},
        {"weather in paris", RequestKind::webSearch, RequestKind::webSearch},
        {"pharmacy", RequestKind::standard, RequestKind::standard},
        {"find a pharmacy", RequestKind::webSearch, RequestKind::webSearch},
        {"pharmacy near me", RequestKind::webSearch, RequestKind::webSearch},
        {"latest release notes", RequestKind::webSearch, RequestKind::standard},
        {"bugün ne var", RequestKind::webSearch, RequestKind::webSearch},
        {"BUGÜN NE VAR", RequestKind::webSearch, RequestKind::webSearch},
        {"яка погода", RequestKind::webSearch, RequestKind::webSearch},
        {"пошукай новини", RequestKind::webSearch, RequestKind::webSearch},
        {"summarize https://example.com/news", RequestKind::webSearch, RequestKind::webSearch},
        {"analyze the entire website https://example.com", RequestKind::websiteAnalysis, RequestKind::websiteAnalysis},
        {"crawl https://example.com", RequestKind::websiteAnalysis, RequestKind::websiteAnalysis},
        {"crawl https://example.com/app.js", RequestKind::websiteAnalysis, RequestKind::websiteAnalysis},
        {"summarize https://example.com/app.js", RequestKind::standard, RequestKind::standard},
        {"crawl the docs", RequestKind::standard, RequestKind::standard},
        {"crawl the docs site", RequestKind::websiteAnalysis, RequestKind::websiteAnalysis},
        {"how do i crawl the docs site", RequestKind::standard, RequestKind::standard},
        {"implement search the web feature", RequestKind::standard, RequestKind::standard},
        {"fix the login page", RequestKind::standard, RequestKind::standard},
        {"add a weather widget", RequestKind::webSearch, RequestKind::standard},
        {"rename the weather file", RequestKind::computerTask, RequestKind::standard},
        {"search the web for tessal", RequestKind::webSearch, RequestKind::webSearch},
        {"  Search The Web for tessal  ", RequestKind::webSearch, RequestKind::webSearch},
        {"what is a monad", RequestKind::standard, RequestKind::standard},
        // Desktop work named by the application's kind or by an installed application's name.
        {"open the text editor and type hello", RequestKind::computerTask, RequestKind::computerTask},
        {"open gedit and type hello", RequestKind::computerTask, RequestKind::computerTask},
        {"use gedit to write hello", RequestKind::computerTask, RequestKind::computerTask},
        {"in the calculator add 2 and 3", RequestKind::computerTask, RequestKind::computerTask},
        {"open the calculator and add 2 and 3", RequestKind::computerTask, RequestKind::computerTask},
        {"open kwrite and type hello", RequestKind::computerTask, RequestKind::computerTask},
        {"open kwrite.c", RequestKind::standard, RequestKind::standard},
        {"use a sliding window", RequestKind::standard, RequestKind::standard},
        {"use the logs to find the bug", RequestKind::standard, RequestKind::computerTask},
        {"use kwrite to write hello", RequestKind::computerTask, RequestKind::computerTask},
        {"use the calculator to add 2 and 3", RequestKind::computerTask, RequestKind::computerTask},
        {"in the editor, use the function foo", RequestKind::standard, RequestKind::standard},
        // Naming the code keeps a chat a chat; in a project the agent only gains the desktop tools.
        {"use the calculator module to add a test", RequestKind::standard, RequestKind::computerTask},
        // A hand-off of this chat is never computer work.
        {"move this chat to the billing project.", RequestKind::standard, RequestKind::standard},
        {"please move this conversation to billing", RequestKind::standard, RequestKind::standard},
        {"bu sohbeti billing projesine taşı", RequestKind::standard, RequestKind::standard},
        {"move the window to the left", RequestKind::computerTask, RequestKind::computerTask},
    };
    // These names drive the later rows. "KWrite" is what makes "open kwrite and type hello"
    // desktop work, with letter case ignored, while "open kwrite.c" names a file and stays
    // standard. "Logs" is an ordinary word as well as an application, which is why "use the logs
    // to find the bug" gains the desktop kind in a project but not in a chat. The calculator and
    // the text editor are also recognised by kind, without their exact names.
    const std::vector<std::string> installed{"gedit", "Calculator", "KWrite", "gnome-calculator", "Logs"};
    // Both checks record a failure and carry on, so one run reports all the wrong rows; the
    // streamed message tells which row it was.
    for (const auto& entry : cases) {
        EXPECT_EQ(TessalAssistantRequestPolicy::classify(entry.message, false, installed), entry.withoutProject)
            << entry.message;
        EXPECT_EQ(TessalAssistantRequestPolicy::classify(entry.message, true, installed), entry.withProject)
            << entry.message;
    }
}

// A plain request for an action in a desktop application, wherever its verb stands: the
// agent on a project gets the desktop tools for it, and a chat hands it to the automation
// centre. Each wording names its application as the place of the action.
TEST(TessalAssistantRequestPolicyTest, RecognisesDesktopActionsWhereverTheVerbStands) {
    const char* english[] = {
        "Add 2 and 3 in the calculator",
        "Write hello in gedit",
        "Go to gedit and type hello",
        "I need you to type hello in gedit",
        "Can you add 2 and 3 in the calculator?",
        "Could you please open the calculator?",
        "Type hello into the text editor",
        "Please multiply 6 by 7 using the calculator",
        "In gedit, write hello",
        "Enter 42 in the calculator",
        "Calculate 12 divided by 4 with the calculator",
        "Would you write hello world in gedit for me",
        "Let's open firefox",
        "Now click Save in gedit",
        "Quickly type my name in the browser's search box",
        "Hey, could you open the terminal for me?",
        "I'd like you to start the calculator and add 5 and 9",
        "Sum 4 and 4 in gnome-calculator",
        "Select all the text in gedit and delete it",
        "Scroll down in firefox",
        "Write hello in my text editor",
        "First add 7 and 8 in the calculator, then tell me the result",
        // "find", the application as the owner, two-word verbs, an -ing form after "mind",
        // and the application addressed before a colon.
        "Would you mind typing my name, Ada, in gedit?",
        "Work out 15% of 80 with the calculator app",
        "Clear the calculator's display",
        "Find the word hello in the gedit window",
        "Bring up the calculator and divide 100 by 4",
        "gedit: type hello",
        "Look for the word cat in firefox",
        "Pull up the terminal",
        "Fire up firefox and open a new tab",
        "Figure out 12 times 12 using the calculator",
        "Would you mind opening the calculator?",
        "Calculator: add 2 and 3",
        "Firefox: go back one page",
        "The calculator: multiply 6 by 7",
        "Reset the display of the calculator",
        "Copy the calculator's result",
        "Erase the text in gedit",
        "Save the document in gedit",
        "Find tessal in the browser",
        "Would you mind clicking Save in gedit?",
        "Type in 42 on the calculator",
    };
    // Turkish marks the place with endings, so the application's name seldom stands bare: gedit'i,
    // gedit'te, gedit'e and gedit'teki must all lead back to gedit, with a straight or a curly
    // apostrophe. "Hesap makinesi" takes its endings directly, as in makinesinde or makinesiyle,
    // and is in no installed name, so it has to be known as a kind. The verb usually closes the
    // sentence, often with a question ending, as in "açar mısın", which is still a request.
    const char* turkish[] = {
        "Hesap makinesini aç ve 2 ile 3'ü topla",
        "gedit'i aç ve merhaba yaz",
        "Hesap makinesinde 2 ile 3'ü topla",
        "gedit'te merhaba yaz",
        "Lütfen hesap makinesini açar mısın?",
        "Hesap makinesini açıp 5 ile 7'yi çarp",
        "Firefox'u aç",
        "Terminali kapat",
        "Metin düzenleyicisini aç ve merhaba dünya yaz",
        "Tarayıcıda yeni bir sekme aç",
        "gedit'e merhaba yazar mısın?",
        "Hesap makinesinde 12'yi 4'e böl",
        "Dosya yöneticisini aç",
        "Benim için gedit'i açabilir misin?",
        "Hesap makinesiyle 8 ile 9'u topla",
        "gedit’teki Kaydet düğmesine tıkla",
        "Firefox'ta adres çubuğuna tessal yaz",
        "Hesap makinesini başlat ve 2 ile 3'ü topla",
        "Hesap makinesine 2 artı 3 gir",
        "gedit'i kapatın",
        "Hesap makinesinde 10'dan 4'ü çıkar",
        "gedit ile merhaba yaz",
        "Hesap makinesinin ekranını temizle",
        "gedit penceresinde merhaba kelimesini bul",
        "gedit: merhaba yaz",
        "Hesap makinesi: 2 ile 3'ü topla",
        "Firefox penceresinde yeni bir sekme aç",
        "gedit'te merhaba kelimesini bul",
        "Tarayıcıda tessal'ı ara",
        "Hesap makinesinin sonucunu kopyala",
        "Dosya yöneticisinde belgeler klasörünü bul",
        "gedit'teki metni kaydet",
        "Firefox'un geçmişini temizle",
    };
    // Ukrainian inflects the noun itself: калькулятор, калькулятора, калькуляторі and
    // калькулятором all mean the same application, so comparing with one fixed spelling would miss
    // most of these rows. The place can follow the verb or lead the sentence, as in "У текстовому
    // редакторі напиши привіт". A wish may put the verb in the past form, as "щоб ти набрав" does,
    // and both prepositions, у and в, occur.
    const char* ukrainian[] = {
        "Відкрий калькулятор і додай 2 та 3",
        "Додай 2 і 3 у калькуляторі",
        "Напиши привіт у gedit",
        "Відкрий gedit і надрукуй привіт",
        "Перейди до gedit і набери привіт",
        "Мені потрібно, щоб ти набрав привіт у gedit",
        "Можеш додати 2 і 3 в калькуляторі?",
        "Будь ласка, відкрий firefox",
        "Запусти калькулятор",
        "Закрий текстовий редактор",
        "У текстовому редакторі напиши привіт",
        "Порахуй 7 помножити на 8 у калькуляторі",
        "Введи tessal у браузері",
        "Натисни кнопку «Зберегти» в gedit",
        "Відкрий термінал",
        "Обчисли 12 поділити на 4 в калькуляторі",
        "Склади 2 і 3 за допомогою калькулятора",
        "Прокрути сторінку у firefox",
        "Встав текст у gedit",
        "Будь ласка, запусти gedit і напиши привіт",
        "Скористайся калькулятором і додай 5 та 6",
        "Очисти екран калькулятора",
        "Знайди слово привіт у вікні gedit",
        "Запиши список покупок у gedit: молоко, яйця",
        "Знайди слово кіт у gedit",
        "Очисти поле калькулятора",
        "gedit: напиши привіт",
        "Калькулятор: додай 2 і 3",
        "Скопіюй результат калькулятора",
        "Збережи документ у gedit",
        "Пошукай tessal у браузері",
        "Покажи історію калькулятора",
    };
    // Holds the English names of the calculator only, so the Turkish and Ukrainian rows for it
    // cannot pass by a literal match with an installed name.
    const std::vector<std::string> installed{"gedit", "Calculator", "KWrite", "gnome-calculator", "Logs"};
    // Takes a pointer and a count because the three tables have different lengths and so different
    // array types. The language goes into each failure message, since a row's text alone may not
    // tell a reader which table it sits in.
    auto check = [&](const char* const* rows, std::size_t count, const char* language) {
        // Keeps a table from being thinned out until it proves little. It is an EXPECT, so the
        // remaining rows are still classified when the floor is missed.
        EXPECT_GE(count, 20u) << language;
        for (std::size_t index = 0; index < count; ++index) {
            // With a project open this is the harder half: the same verbs, such as add, write and
            // find, also begin development requests, and the named application has to tip the
            // balance.
            EXPECT_EQ(TessalAssistantRequestPolicy::classify(rows[index], true, installed), RequestKind::computerTask)
                << language << ", with a project: " << rows[index];
            // The chat must reach the same kind; unlike the first table, no row here may depend on
            // whether a project is open.
            EXPECT_EQ(TessalAssistantRequestPolicy::classify(rows[index], false, installed), RequestKind::computerTask)
                << language << ", in a chat: " << rows[index];
        }
    };
    // The size has to be taken here, where the array type is still known. Inside the lambda rows
    // is a plain pointer and std::size would not compile for it.
    check(english, std::size(english), "English");
    check(turkish, std::size(turkish), "Turkish");
    check(ukrainian, std::size(ukrainian), "Ukrainian");
}

// What names an application but asks for work on the project stays a development task;
// a question about the desktop, or a text that only mentions an application, is no
// desktop work in a chat either.
TEST(TessalAssistantRequestPolicyTest, ProjectRequestsThatNameAnApplicationStayDevelopmentTasks) {
    struct Row {
        const char* message;
        // Set in all the current rows, so each is checked in both settings. A message that is
        // desktop work in a chat but project work with a project open would carry false here.
        bool alsoInChat;
    };
    // Many rows differ by a word or two from a desktop request. "Add 2 and 3 in the calculator"
    // acts on the application, while "add 2 and 3 in the calculator tests" is about code;
    // "Calculator: add 2 and 3" is an order, and "calculator: add a test for divide" is not. Words
    // such as module, class, component or test, a file name like main.cpp, or a language such as
    // rust turn the application's name into a subject of the project. An article can do it too: "a
    // calculator" is something to build or find.
    const Row rows[] = {
        {"add a test for the calculator module", true},
        {"write hello world in main.cpp", true},
        {"add a calculator to the app", true},
        {"write unit tests for the editor", true},
        {"add a button to the editor component", true},
        {"write a function that opens the calculator", true},
        {"add 2 and 3 in the calculator tests", true},
        {"write a calculator in rust", true},
        {"fix the crash when typing in the editor", true},
        {"what does type do in the terminal", true},
        {"write a poem about a calculator", true},
        {"rename the calculator class", true},
        {"type check the editor package", true},
        {"move the terminal output parser into its own file", true},
        {"Hesap makinesi modülüne bir test ekle", true},
        {"main.cpp dosyasına merhaba dünya yaz", true},
        {"Bir hesap makinesi uygulaması yaz", true},
        {"Hesap makinesi sınıfındaki hatayı düzelt", true},
        {"Düzenleyici bileşenine kaydetme düğmesi ekle", true},
        {"Terminal çıktısını ayrıştıran fonksiyonu yaz", true},
        {"Додай тест для модуля калькулятора", true},
        {"Напиши hello world у main.cpp", true},
        {"Напиши калькулятор на python", true},
        {"Виправ помилку в класі редактора", true},
        {"Додай кнопку до компонента редактора", true},
        {"Як відкрити калькулятор у терміналі?", true},
        // Led by a desktop verb, but naming the code: a chat answers it too.
        {"rename the calculator class to adder", true},
        {"Rename the Calculator class to Adder", true},
        {"Open the calculator module and add a test", true},
        {"Відкрий модуль калькулятора і додай тест", true},
        {"Open calculator.py and add a divide function", true},
        {"Delete the unused function in the editor module", true},
        {"Close the parser's file handle in the terminal code", true},
        {"Hesap makinesi sınıfını Toplayıcı olarak yeniden adlandır", true},
        {"Hesap makinesi modülünü aç ve bir test ekle", true},
        {"Перейменуй клас калькулятора на Adder", true},
        // The new shapes keep holding for the code.
        {"Find the bug in the calculator module", true},
        {"Work out why the calculator test fails", true},
        {"Bring up the editor component in the docs", true},
        {"calculator: add a test for divide", true},
        {"Hesap makinesi modülündeki hatayı bul", true},
        {"Знайди помилку в модулі калькулятора", true},
        {"Калькулятор: додай тест для ділення", true},
        {"Clear the calculator's cache in the code", true},
        // Naming an application without acting in it.
        {"Find a calculator app for linux", true},
        {"Work out 15% of 80", true},
        {"Write a review of the calculator", true},
        {"Would you mind explaining how gedit works?", true},
        {"calculator: what does it do?", true},
    };
    // The names match the rows on purpose: Calculator is installed, so a row passes because of its
    // context and not because the application is unknown.
    const std::vector<std::string> installed{"gedit", "Calculator", "KWrite", "gnome-calculator", "Logs"};
    for (const auto& row : rows) {
        // Rules out the desktop kind and nothing more; another kind, such as a web search, would
        // pass here. The two exact comparisons after the loop cover that gap for typical rows.
        EXPECT_NE(TessalAssistantRequestPolicy::classify(row.message, true, installed), RequestKind::computerTask)
            << "with a project: " << row.message;
        if (row.alsoInChat)
            EXPECT_NE(TessalAssistantRequestPolicy::classify(row.message, false, installed), RequestKind::computerTask)
                << "in a chat: " << row.message;
    }
    // With the loop accepting any other kind, this fixes the full answer for a request that names
    // both an application and a piece of code.
    EXPECT_EQ(TessalAssistantRequestPolicy::classify("add a test for the calculator module", true, installed),
              RequestKind::standard);
    // The same for a row that names no application: the file name alone keeps "write" from being
    // read as typing somewhere.
    EXPECT_EQ(TessalAssistantRequestPolicy::classify("write hello world in main.cpp", true, installed),
              RequestKind::standard);
}

// What this desktop's entries and windows call its applications, as a worker reads them.
TessalDesktopApplicationNames desktopApplications() {
    // Returned by value, so a test may add a name or a title to its own copy without changing what
    // the others see.
    TessalDesktopApplicationNames applications;
    // Mixes display names, their translations and program names, as one application may appear
    // under several, and repeats some in other letter case, such as Vim and vim. Files, Logs,
    // Characters and Weather are also everyday words. They are here so that later rows can show a
    // name is not enough: "List the characters in Hamlet" must stay standard and "Summarize the
    // weather forecast" must remain a web search.
    applications.names = {"gedit",
                          "Calculator",
                          "Hesap Makinesi",
                          "Калькулятор",
                          "gnome-calculator",
                          "Text Editor",
                          "Metin Düzenleyici",
                          "Редактор тексту",
                          "Vim",
                          "vim",
                          "Files",
                          "Dosyalar",
                          "Файли",
                          "nautilus",
                          "Logs",
                          "gnome-logs",
                          "Firefox",
                          "firefox",
                          "LibreOffice Writer",
                          "libreoffice",
                          "Characters",
                          "gnome-characters",
                          "Weather",
                          "gnome-weather"};
    // Keywords are weaker evidence than names. Text, Write, scientific and arithmetic occur in
    // ordinary sentences, and "Write a scientific abstract about arithmetic" must stay standard
    // although three of its words are listed. Yet a keyword can be the sole link to an
    // application: the Cyrillic spelling below is in no name, and the row "Набери «гаразд» у
    // гедіт" needs it.
    applications.keywords = {"calculation", "arithmetic", "scientific", "Text", "Editor", "Write", "Plaintext", "Yaz",
                             "Metin", "Düzyazı", "hesaplama", "bilimsel", "Текст", "Запис", "Написання", "арифметика",
                             "folder", "forecast",
                             // Ukrainian users' own spelling of the program, which its entry lists.
                             "гедіт"};
    applications.windowTitles = {"*todo.txt (~/Documents) - gedit", "Calculator", "Untitled Document 1 - gedit",
                                 "Shopping list \u2014 LibreOffice Writer", "Tessal"};
    return applications;
}

// The comparisons a worker made for the names it read serve the next classification on
// another thread (the send's, on the main thread), which need not make them again; other
// names need their own, and the kinds are those of names not prepared.
TEST(TessalAssistantRequestPolicyTest, NamesPreparedOnAWorkerServeAClassificationOnAnotherThread) {
    auto applications = desktopApplications();
    // Gives this test a window that the shared set lacks. The packing notes request further down
    // names no application, so it can be recognised only through this title, which also makes this
    // set differ from the one the tables use.
    applications.windowTitles.push_back("Packing notes \u2014 LibreOffice Writer");
    // Without this baseline the true result after the worker has run would not show that prepare
    // was what caused it.
    EXPECT_FALSE(TessalAssistantRequestPolicy::isPrepared(applications));
    // Joined at once, for two reasons: the lambda refers to the local applications by reference,
    // and the join makes the worker's results visible before this thread asks for them. A detached
    // thread could still be preparing while the next line runs.
    std::thread([&] { TessalAssistantRequestPolicy::prepare(applications); }).join();
    // Asked on the test's own thread, so the prepared comparisons must be shared between threads
    // and not kept for the worker alone.
    EXPECT_TRUE(TessalAssistantRequestPolicy::isPrepared(applications));
    // Exercises the prepared names with a capital letter and a Turkish ending at once:
    // "Gedit'teki" has to lead back to the entry "gedit". The answer must equal the one unprepared
    // names give.
    EXPECT_EQ(TessalAssistantRequestPolicy::classify("Gedit'teki son değişikliği geri al", false, applications),
              RequestKind::computerTask);
    // Goes through the window titles instead of the application names, so preparation has to cover
    // both parts of the set.
    EXPECT_EQ(TessalAssistantRequestPolicy::classify("Tidy up the packing notes window", false, applications),
              RequestKind::computerTask);
    // The negative case: prepared names must not make a message desktop work when it names no
    // application, even though "Write" is among the keywords.
    EXPECT_EQ(TessalAssistantRequestPolicy::classify("Write a poem about the rain", false, applications),
              RequestKind::standard);
    // Classifying three messages in between must leave the preparation in place; otherwise each
    // send would have to repeat the comparisons.
    EXPECT_TRUE(TessalAssistantRequestPolicy::isPrepared(applications));

    // A copy, so that both sets exist side by side and the same message can be tried against each.
    auto other = applications;
    // An invented name, which no built-in kind or other entry could explain; if "zorblax" is
    // recognised, this entry is the reason.
    other.names.push_back("Zorblax");
    // One added name is enough to make the set unprepared. Reporting it as prepared would let a
    // classification use comparisons that never saw the new name.
    EXPECT_FALSE(TessalAssistantRequestPolicy::isPrepared(other));
    // Preparing is a saving and not a precondition: nothing prepared this set beforehand, and the
    // classification still finds the new application.
    EXPECT_EQ(TessalAssistantRequestPolicy::classify("Tidy up the zorblax window", false, other),
              RequestKind::computerTask);
    // The same message against the first set must not inherit the answer just given for the other
    // one, so results have to be kept apart by the names they were made for.
    EXPECT_EQ(TessalAssistantRequestPolicy::classify("Tidy up the zorblax window", false, applications),
              RequestKind::standard);
}

// Any verb at all: a request that acts on an application of this desktop, named by its
// name, its kind, an entry's name in another language, a window's title, or misspelt.
TEST(TessalAssistantRequestPolicyTest, ARequestThatActsOnADesktopApplicationIsDesktopWorkWhateverItsVerb) {
    const char* rows[] = {
        // English
        "Maximize the gedit window",
        "Reset the calculator to zero",
        "Switch the calculator to advanced mode",
        "Save the gedit document as todo.txt",
        "Multiply 3 by 9 in the calculater",
        "I have gedit open. Write a short poem about rain in it.",
        "Could I get you to enter 3.14 in the calculator?",
        "Minimize the calculator",
        "Undo the last change in gedit",
        "Toggle the calculator into programming mode",
        "Zoom out in firefox, please",
        "Indent the second line in the text editor",
        "Duplicate the tab in firefix",
        "Bold the title in LibreOffice Writer",
        "Wipe the calculator's memory",
        "Hey, restart the calculator",
        "Convert 10 inches to centimetres in the calculator",
        "Spell-check the document in gedit",
        "Append a shopping list to Untitled Document 1",
        "Tidy up the shopping list window",
        "Sort the lines of todo.txt in gedit",
        "Bookmark this page in Firefox",
        "Resize the gedit window to half the screen",
        "Square 12 in the calcualtor",
        "Reload the tab in the browser",
        "Shut the text editor",
        "Enlarge the font in gedit",
        "Go back a page in the web browser",
        "Rotate the view in vim",
        "Kindly clear the gnome-calculator history",
        "Ask the calculator for the square root of 2",
        "Change the gedit theme to dark",
        "Show me the Files app",
        "Hesap makinesini gelişmiş moda geçir",
        // Turkish
        "gedit penceresini büyüt",
        "gedit'teki son değişikliği geri al",
        "Hesap makinesini sıfıra döndür",
        "Hesap makinesinde 3 ile 9'u çarp",
        "gedit'te ilk satırı seç",
        "Metin düzenleyicisinde yazı tipini büyüt",
        "Firefox'ta sekmeyi yenile",
        "Hesap makinasında karekök 16'yı bul",
        "gedit belgesini todo.txt olarak kaydet",
        "Hesap makinesini küçült",
        "gedit'i tam ekran yap",
        "Hesap makinesine 3,14 gir",
        "Lütfen gedit'e kısa bir şiir yazar mısın",
        "Dosyalar uygulamasında belgeler klasörünü aç",
        "Tarayıcıda geri git",
        "Hesap makinesinin geçmişini sil",
        "gedit’teki metni büyük harfe çevir",
        "Hesap makinesindeki sonucu ikiye katla",
        "Metin Düzenleyici'de yeni sekme aç",
        "Hesap makinesi'ni bilimsel moda al",
        "Firefox penceresini kapat",
        // Ukrainian
        "Розгорни вікно gedit на весь екран",
        "Скинь калькулятор до нуля",
        "Виділи перший рядок у gedit",
        "Згорни калькулятор",
        "Перемкни калькулятор у науковий режим",
        "Скасуй останню зміну в gedit",
        "Помнож 3 на 9 у калькуляторі",
        "Помнож 3 на 9 у калькулятрі",
        "Збільш шрифт у текстовому редакторі",
        "Онови сторінку у firefox",
        "Закрий вікно калькулятора",
        "Збережи документ gedit як todo.txt",
        "Підведи підсумок у калькуляторі: 2 плюс 2",
        "Зроби вікно gedit меншим",
        "Перезапусти калькулятор",
        "Зміни тему gedit на темну",
        "Увімкни науковий режим у калькуляторі",
        "Поверни калькулятор до звичайного режиму",
        "Піднеси 12 до квадрата в калькуляторі",
        "Додай рядок у Редакторі тексту",
        "Відкрий вкладку у браузері",
        "Перейменуй документ у gedit на todo.txt",
        "У мене відкритий gedit. Напиши в ньому вірш про дощ",
        "Запиши 3,14 у калькулятор-у",
        "Press the button in Target \u202efdp.exe",
        "Double-click setup.exe in the file manager",
        "Can you make gedit fullscreen?",
        "Make the calculator bigger",
        "Pop open the calculator",
        "Fire off a sum in the calculator",
        "Use gedit to jot this down: milk, eggs",
        "Put 'hello' into the gedit window",
        "Start a new document in gedit",
        "Press ctrl+z in gedit",
        "Scroll gedit to the bottom",
        "Navigate firefox to example.com",
        "Double the number in the calculator",
        "gedit'te kalın yazı yap",
        "Hesap makinesine 2+2 yazdır",
        "Hesap makinesinde yüzde 15'i hesapla",
        "Firefox'ta yeni pencere aç",
        "Metin düzenleyicisini kapat",
        "gedit'in temasını koyu yap",
        "Hesap makinesini tekrar başlat",
        "Відкрий новий документ у gedit",
        "Переключи калькулятор на інженерний режим",
        "Набери 3,14 в калькуляторі",
        "Видали останній рядок у gedit",
        "Зменш масштаб у firefox",
        "Можеш розгорнути gedit?",
        "Чи можеш ти очистити калькулятор?",
        "Закрий усі вкладки у браузері",
        "Зроби калькулятор більшим",
        "Перемісти вікно gedit ліворуч",
        "Would you be so kind as to minimize gedit",
        "Can you get the calculator to show 12 squared",
        "Please go ahead and close the calculator",
        "Hey gedit, save the file",
        "Calculater: 3 times 9",
        "In gedit write a shopping list",
        // Other verbs, fillers, misspellings, titles and endings
        "Please maximize gedit",
        "Unmaximize the gedit window",
        "Make the calculator window smaller",
        "Set the calculator to scientific mode",
        "Take the square root of 81 on the calculator",
        "Raise 2 to the power of 10 using the calculator",
        "Paste my address into gedit",
        "Capitalize the first word in gedit",
        "Print the document from gedit",
        "Turn on line numbers in gedit",
        "Turn the calculator into a programmer calculator",
        "Show the history in the calculator",
        "Empty the gedit document",
        "Clean up the text editor",
        "Hide the calculator",
        "Center the gedit window",
        "Can you minimise the calculator?",
        "Would you kindly reset the calculater",
        "Could you increase the font size in gedti?",
        "In the calculator, divide 144 by 12",
        "Using gedit, write a haiku",
        "gedit: undo that",
        "Calculator - multiply 5 by 5",
        "Fill the gedit window with lorem ipsum",
        "Jot a note in the text editr",
        "Get the calculator to compute 7 squared",
        "Tell the calculator to add 2 and 2",
        "Have gedit save the file",
        "Let the calculator show 42",
        "Maximise the text editor",
        "Put gedit in full screen",
        "Put the calculator in scientific mode",
        "Bring the gedit window to the front",
        "Dismiss the calculator",
        "Exit gedit",
        "Word-wrap the text in gedit",
        "Unsplit the gedit view",
        "Mute firefox",
        "I have the calculator open. Add 5 and 6 in it.",
        "Gedit is open, type hello there",
        "Insert today's date into gedit",
        "Write the word hello in Untitled Document 1",
        "Switch to the todo.txt window",
        "Close todo.txt",
        "Save todo.txt",
        "gedit'i simge durumuna küçült",
        "Hesap makinesini bilimsel moda al",
        "Hesap makinesinde 81'in karekökünü al",
        "gedit'e bugünün tarihini ekle",
        "gedit'teki yazı tipini büyüt",
        "Metin düzenleyicide ilk satırı sil",
        "Hesap makinesinin geçmişini göster",
        "gedit belgesini kaydet",
        "Firefox'ta sayfayı yenile",
        "Hesap makinasını sıfırla",
        "Hesap makinesine 5 kere 5 yaptır",
        "gedit penceresini ortala",
        "Hesap makinesi penceresini kapat",
        "gedit'i kapat lütfen",
        "Hesap makinesini programcı moduna geçir",
        "Hesap makinsinde 2 ile 2'yi topla",
        "Geditte merhaba yaz",
        "Розгорни калькулятор",
        "Зменш вікно калькулятора",
        "Переведи калькулятор у режим програміста",
        "Виділи весь текст у gedit",
        "Зроби шрифт у gedit більшим",
        "Скопіюй результат з калькулятора",
        "Поверни останню дію в gedit",
        "Закрий gedit, будь ласка",
        "Додай дату в текстовий редактор",
        "Очисти історію калькулятора",
        "Зроби gedit на весь екран",
        "Піднеси 2 до 10 степеня в калькуляторі",
        "Зміни режим калькулятора на науковий",
        "У калькуляторі обчисли корінь з 81",
        "Збережи файл у редакторі тексту",
        // A dialog or a window named as the place, polite requests that end with a question
        // mark, the application named before its verb, and the instrumental.
        "Fill in 221B Baker Street in the Delivery Address dialog",
        "Press OK in the Delivery Address dialog",
        "Click Cancel in the Print dialog",
        "Type my name in the Save As dialog",
        "Select the second option in the Preferences window",
        "Can you please write 'Dear Sam,' at the top of the gedit document?",
        "Could you type hello at the end of the gedit document?",
        "Will you open the calculator?",
        "The calculator, reset it to zero",
        "Calculator, divide 81 by 9",
        "Gedit, close the current tab",
        "Untitled Document 1 penceresindeki her şeyi sil",
        "Yazdır penceresinde İptal'e tıkla",
        "Kaydet iletişim kutusunda Tamam'a bas",
        "gedit'e 'Sevgili Sam,' yazar mısın?",
        "Hesap makinesini sıfırlar mısın?",
        "Hesap makinesi, 81'i 9'a böl",
        "Обчисли квадратний корінь із 169 калькулятором",
        "Помнож 12 на 12 калькулятором",
        "Набери «гаразд» у гедіт",
        "Калькулятор скинь до нуля",
        "gedit закрий",
        "Firefox, закрий вкладку",
        "Калькулятор, поділи 81 на 9",
        "Натисни OK у діалозі Delivery Address",
        "Чи можеш ти закрити gedit?",
        "Можеш набрати привіт у gedit?",
    };
    // Built once and const, so all rows in both settings are judged against the same desktop; a
    // row's result cannot depend on names added for an earlier one.
    const auto applications = desktopApplications();
    // The rows include awkward characters on purpose: curly apostrophes, guillemets, a hyphen
    // before a Ukrainian ending, and a right-to-left override inside a file name. None of them may
    // hide the action or the place it is aimed at.
    for (const char* row : rows) {
        // Verbs such as rename, save or switch also suit project work, so with a project open
        // these rows show that a clearly named application wins when nothing in the sentence
        // points to code.
        EXPECT_EQ(TessalAssistantRequestPolicy::classify(row, true, applications), RequestKind::computerTask)
            << "with a project: " << row;
        // In a chat the answer has to be the same, and a question mark must not change it: "Will
        // you open the calculator?" is a request, not a question about the calculator.
        EXPECT_EQ(TessalAssistantRequestPolicy::classify(row, false, applications), RequestKind::computerTask)
            << "in a chat: " << row;
    }
}

// A question about an application, the project's code, a chat that names no application,
// and words only near an application's name stay what they are.
TEST(TessalAssistantRequestPolicyTest, QuestionsCodeAndNearWordsStayOffTheDesktop) {
    // Rows normally leave out the last member, and its default then keeps the project check on.
    // The one row that sets it to false is "Write the minutes of the meeting in files": Files is
    // an installed name standing where an action's place would stand.
    struct Row {
        const char* message;
        // An exact kind instead of a yes or no, because staying off the desktop does not always
        // mean standard. The weather rows must still come out as web searches, although Weather is
        // also the name of an application in the set.
        RequestKind inChat;
        // In a project an installed name in the place of a listed action offers the tools.
        bool alsoWithProject = true;
    };
    const Row rows[] = {
        // Questions
        {"What is a calculator?", RequestKind::standard},
        {"How does gedit work?", RequestKind::standard},
        {"Is the calculator app any good?", RequestKind::standard},
        {"Why does gedit take so long to start?", RequestKind::standard},
        {"Can I undo in gedit?", RequestKind::standard},
        {"Could I use the calculator for taxes?", RequestKind::standard},
        {"Which calculator should I use?", RequestKind::standard},
        {"Describe the calculator", RequestKind::standard},
        {"Tell me about gedit", RequestKind::standard},
        {"calculator: what does it do?", RequestKind::standard},
        {"Hesap makinesi nedir?", RequestKind::standard},
        {"gedit nasıl çalışır?", RequestKind::standard},
        {"Hesap makinesini anlat", RequestKind::standard},
        {"Що таке калькулятор?", RequestKind::standard},
        {"Як працює gedit?", RequestKind::standard},
        {"Поясни, як працює калькулятор", RequestKind::standard},
        // Development
        {"Type a docstring for Calculator.add", RequestKind::standard},
        {"Write a docstring for calculator.add in gedit", RequestKind::standard},
        {"Rename Calculator.add to Calculator.sum", RequestKind::standard},
        {"Reset the calculator state in calculator_test.py", RequestKind::standard},
        {"Switch the calculator to use self.mode", RequestKind::standard},
        {"Call calculator.reset() when the editor closes", RequestKind::standard},
        {"Make the Calculator::add overload const", RequestKind::standard},
        {"Build a calculator in rust", RequestKind::standard},
        {"Fix the crash when typing in the editor", RequestKind::standard},
        {"Calculator.add için bir docstring yaz", RequestKind::standard},
        {"Hesap makinesi sınıfına parametre ekle", RequestKind::standard},
        {"Напиши docstring для Calculator.add", RequestKind::standard},
        {"Додай параметр до класу калькулятора", RequestKind::standard},
        // Ordinary chats that name no application
        {"Multiply 3 by 9", RequestKind::standard},
        {"Write a short poem about rain", RequestKind::standard},
        {"Translate good morning into Turkish", RequestKind::standard},
        {"Summarize this paragraph for me", RequestKind::standard},
        {"3 ile 9'u çarp", RequestKind::standard},
        {"Yağmur hakkında kısa bir şiir yaz", RequestKind::standard},
        {"Напиши короткий вірш про дощ", RequestKind::standard},
        {"Помнож 3 на 9", RequestKind::standard},
        // Naming an application without acting on it, and words near a name
        {"Write a poem about the calculator", RequestKind::standard},
        {"Write a poem about gedit", RequestKind::standard},
        {"Recommend a calculator for school", RequestKind::standard},
        {"I work in the terminal all day, any tips for my posture?", RequestKind::standard},
        {"I use gedit every day", RequestKind::standard},
        {"My calculator is broken", RequestKind::standard},
        {"Edit this sentence: the cat sat on the mat", RequestKind::standard},
        {"Compute the terminal velocity of a penny", RequestKind::standard},
        {"Put the calculated total in a table", RequestKind::standard},
        {"Send this to the editors of the newspaper", RequestKind::standard},
        {"Write the minutes of the meeting in files", RequestKind::standard, false},
        {"Summarize the weather forecast", RequestKind::webSearch},
        {"List the characters in Hamlet", RequestKind::standard},
        {"Put the folder on the shelf, then write a text to mom", RequestKind::standard},
        {"Write a scientific abstract about arithmetic", RequestKind::standard},
        {"Fix the typo in this text: teh cat", RequestKind::standard},
        {"Hesap makinesi hakkında bir şiir yaz", RequestKind::standard},
        {"Bir hesap makinesi al", RequestKind::standard},
        {"Metni düzelt: merhaba dünya", RequestKind::standard},
        {"Напиши вірш про калькулятор", RequestKind::standard},
        {"Я працюю в терміналі щодня", RequestKind::standard},
        {"Виправ текст: привіт світ", RequestKind::standard},
        {"Write an email to the editor of the journal", RequestKind::standard},
        // More of each kind
        {"Make a calculator in React", RequestKind::standard},
        {"Make the calculator app in React", RequestKind::standard},
        {"gedit ile ilgili bir şiir yaz", RequestKind::standard},
        {"What does the calculator app do?", RequestKind::standard},
        {"How do I maximize a window in gedit?", RequestKind::standard},
        {"Is gedit better than vim?", RequestKind::standard},
        {"Which text editor is best for writing?", RequestKind::standard},
        {"Why is my calculator showing E?", RequestKind::standard},
        {"Should I use firefox or chrome?", RequestKind::standard},
        {"Where is the terminal in Ubuntu?", RequestKind::standard},
        {"Write a limerick about a calculator", RequestKind::standard},
        {"Draw a picture of a text editor", RequestKind::standard},
        {"Give me a recipe for pancakes", RequestKind::standard},
        {"Reset my password instructions please", RequestKind::standard},
        {"Switch the topic to history", RequestKind::standard},
        {"Save the whales", RequestKind::standard},
        {"Maximize your productivity with these tips", RequestKind::standard},
        {"Reset the timer to zero", RequestKind::standard},
        {"Multiply 7 by 8", RequestKind::standard},
        {"Calculate 15% of 80", RequestKind::standard},
        {"Summarize the plot of Hamlet", RequestKind::standard},
        {"Edit my essay for grammar", RequestKind::standard},
        {"Credit the author in the footnote", RequestKind::standard},
        {"Change the tone of this email to formal", RequestKind::standard},
        {"Translate this to Ukrainian: good night", RequestKind::standard},
        {"The terminal at the airport was crowded", RequestKind::standard},
        {"My editor wants the draft by Friday", RequestKind::standard},
        {"Send a thank you note to my editor", RequestKind::standard},
        {"Fix the grammar in this text", RequestKind::standard},
        {"Make the text more formal", RequestKind::standard},
        {"Rewrite this paragraph in simpler words", RequestKind::standard},
        {"Write a story about firefighters", RequestKind::standard},
        {"Add a chapter about calculus", RequestKind::standard},
        {"List the files in a typical linux home folder", RequestKind::standard},
        {"Convert 10 miles to km", RequestKind::standard},
        {"I love firefox", RequestKind::standard},
        {"Hesap yap: 3 artı 5", RequestKind::standard},
        {"Bu metni düzelt", RequestKind::standard},
        {"Bir hesap makinesi öner", RequestKind::standard},
        {"Hesap makineleri nasıl çalışır", RequestKind::standard},
        {"Dosyaları nasıl düzenlerim", RequestKind::standard},
        {"Калькулятори бувають різні", RequestKind::standard},
        {"Порахуй 3 на 9", RequestKind::standard},
        {"Перепиши цей текст простіше", RequestKind::standard},
        {"Що краще: gedit чи vim?", RequestKind::standard},
        {"Яким калькулятором користуватися?", RequestKind::standard},
        {"Change the calculation in the spreadsheet formula", RequestKind::standard},
        {"Check the arithmetic in this sum: 2+2=5", RequestKind::standard},
        {"Characters in the novel are flat", RequestKind::standard},
        {"Explain the characters of the novel", RequestKind::standard},
        {"The weather is nice, write a poem", RequestKind::webSearch},
        {"Weather report for the weekend", RequestKind::webSearch},
        {"What the calculator says is wrong", RequestKind::standard},
        {"Write a poem about firefox", RequestKind::standard},
        {"Add a docstring to calculator.add", RequestKind::standard},
        {"Rename the calculator.reset method", RequestKind::standard},
        {"Write a test for the gedit plugin", RequestKind::standard},
        {"Switch the calculator module to async", RequestKind::standard},
        {"Reset the calculator state in the tests", RequestKind::standard},
        {"Maximize the window in our Qt app code", RequestKind::standard},
        {"Change the gedit plugin's API", RequestKind::standard},
        {"Implement undo in the text editor component", RequestKind::standard},
        {"Fix the calculator's division bug", RequestKind::standard},
        {"Make Calculator.divide raise on zero", RequestKind::standard},
        {"Refactor the editor class", RequestKind::standard},
        {"Save the calculator settings to config.json", RequestKind::standard},
        {"Move gedit_helper.py into src", RequestKind::standard},
        {"Update the calculator README", RequestKind::standard},
        {"Document Calculator.add in the docs", RequestKind::standard},
        {"Calculator.add için docstring yaz", RequestKind::standard},
        {"Hesap makinesi modülündeki fonksiyonu düzelt", RequestKind::standard},
        {"Hesap makinesi sınıfının metodunu yeniden adlandır", RequestKind::standard},
        {"Додай docstring до Calculator.add", RequestKind::standard},
        {"Перейменуй метод calculator.reset", RequestKind::standard},
        {"Виправ баг у модулі калькулятора", RequestKind::standard},
        {"Type os.path.join in gedit", RequestKind::standard},
        // Questions by their question word wherever it stands, or by their question mark alone.
        {"In one sentence, what is gedit?", RequestKind::standard},
        {"gedit is a text editor, right?", RequestKind::standard},
        {"So firefox uses gecko?", RequestKind::standard},
        {"The calculator in GNOME has a programmer mode?", RequestKind::standard},
        {"Who wrote vim?", RequestKind::standard},
        {"gedit'i kim geliştirdi ve ilk sürümü ne zaman çıktı?", RequestKind::standard},
        {"Vim'i kim yazdı?", RequestKind::standard},
        {"gnome-calculator ile LibreOffice Calc arasındaki fark nedir?", RequestKind::standard},
        {"Firefox'u hangi şirket geliştiriyor?", RequestKind::standard},
        {"gedit'te satır numaraları nasıl açılır?", RequestKind::standard},
        {"Hesap makinesinde karekök nasıl alınır?", RequestKind::standard},
        {"Firefox'ta önbelleği neden temizlemeliyim?", RequestKind::standard},
        {"gedit'te kaydetme kısayolu ne?", RequestKind::standard},
        {"gedit hâlâ geliştiriliyor mu?", RequestKind::standard},
        {"Hesap makinesini kimler kullanıyor?", RequestKind::standard},
        {"gedit'i açık kaynak yapan kim?", RequestKind::standard},
        {"Чим gnome-calculator відрізняється від LibreOffice Calc?", RequestKind::standard},
        {"Чи GNOME досі підтримує gedit?", RequestKind::standard},
        {"А хто розробляє firefox?", RequestKind::standard},
        {"Скільки коштує калькулятор?", RequestKind::standard},
        {"Firefox досі безкоштовний?", RequestKind::standard},
        {"У gedit є перевірка правопису?", RequestKind::standard},
        {"Калькулятор у GNOME вміє рахувати відсотки?", RequestKind::standard},
        // Comparing, explaining or writing about an application, code that uses one, and its
        // name as a word.
        {"Compare gedit and vim", RequestKind::standard},
        {"Compare firefox with chromium for privacy", RequestKind::standard},
        {"Summarize the differences between kate and gedit", RequestKind::standard},
        {"Explain how to open the calculator from the terminal", RequestKind::standard},
        {"Describe what happens when I press Ctrl+S in gedit", RequestKind::standard},
        {"Tell me who maintains gedit these days", RequestKind::standard},
        {"Write a bash script that opens gedit and the calculator at login", RequestKind::standard},
        {"Write a shell script that closes firefox every night", RequestKind::standard},
        {"Generate a regular expression that matches 'gedit' or 'gnome-calculator' in a process list",
         RequestKind::standard},
        {"Write a poem that mentions gedit", RequestKind::standard},
        {"Write a haiku mentioning firefox", RequestKind::standard},
        {"Write an essay on the history of firefox", RequestKind::standard},
        {"Spell firefox backwards", RequestKind::standard},
        {"Say gedit three times", RequestKind::standard},
        {"Pronounce gnome-calculator for me", RequestKind::standard},
        {"Girişte gedit'i ve hesap makinesini açan bir bash betiği yaz", RequestKind::standard},
        {"Firefox'u kapatan bir kabuk betiği yaz", RequestKind::standard},
        {"Hesap makinesini açan bir komut dosyası yaz", RequestKind::standard},
        {"gedit'i Vim ile karşılaştır", RequestKind::standard},
        {"gedit ile Vim'i karşılaştır", RequestKind::standard},
        {"gedit'in tarihini anlat", RequestKind::standard},
        {"Firefox hakkında bir makale yaz", RequestKind::standard},
        {"gedit'i üç kez söyle", RequestKind::standard},
        {"Напиши вірш, де згадано gedit", RequestKind::standard},
        {"Напиши bash-скрипт, який під час входу відкриває gedit і калькулятор", RequestKind::standard},
        {"Порівняй gedit і vim", RequestKind::standard},
        {"Напиши есе про історію firefox", RequestKind::standard},
        {"Напиши пісню, у якій згадано калькулятор", RequestKind::standard},
        {"Розкажи, хто створив gedit", RequestKind::standard},
        {"Поясни різницю між gedit та kate", RequestKind::standard},
        {"Напиши shell-скрипт, що закриває firefox", RequestKind::standard},
    };
    // The same desktop as in the table of actions, so the two tables pull against each other over
    // identical names. In Turkish "gedit ile merhaba yaz" writes with gedit, while "gedit ile
    // ilgili bir şiir yaz" writes about it. "Using gedit, write a haiku" makes it the tool, and
    // "Write a haiku mentioning firefox" makes the application the subject. A rule that looks only
    // for a verb and a name would fail one side or the other.
    const auto applications = desktopApplications();
    // Scripts are a further trap in these rows: "Write a bash script that opens gedit and the
    // calculator at login" has a desktop verb and two applications, but the opening belongs to the
    // script and not to the request. The Turkish and Ukrainian rows repeat this with their own
    // word order, where the clause with the verb can come before the script.
    for (const auto& row : rows) {
        // Compares the exact kind, so a row also fails when it slips from standard to a web search
        // or back.
        EXPECT_EQ(TessalAssistantRequestPolicy::classify(row.message, false, applications), row.inChat)
            << "in a chat: " << row.message;
        // With a project only the desktop kind is excluded. The table states no kind for that
        // setting, and the first table shows that a weather message may change from a web search
        // to standard once a project is open, so an exact comparison with inChat could be wrong
        // here.
        if (row.alsoWithProject)
            EXPECT_NE(TessalAssistantRequestPolicy::classify(row.message, true, applications),
                      RequestKind::computerTask)
                << "with a project: " << row.message;
    }
}

TEST(TessalAssistantRequestPolicyTest, WebEvidenceKinds) {
    // Both web kinds count, so code that asks about evidence need not list them itself. A new kind
    // that reads pages would have to be added to the function and to this test.
    EXPECT_TRUE(usesWebEvidence(RequestKind::webSearch));
    EXPECT_TRUE(usesWebEvidence(RequestKind::websiteAnalysis));
    EXPECT_FALSE(usesWebEvidence(RequestKind::standard));
    // Computer tasks do not count, even when the application named is a browser, as in "Reload the
    // tab in the browser".
    EXPECT_FALSE(usesWebEvidence(RequestKind::computerTask));
}

}  // namespace
}  // namespace tessal

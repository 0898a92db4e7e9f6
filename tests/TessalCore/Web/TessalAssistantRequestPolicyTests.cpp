#include <gtest/gtest.h>

#include <string>

#include "TessalCore/Web/TessalAssistantRequestPolicy.h"

namespace tessal {
namespace {

using RequestKind = TessalAssistantRequestKind;

struct ClassificationCase {
    std::string message;
    RequestKind withoutProject;
    RequestKind withProject;
};

TEST(TessalAssistantRequestPolicyTest, ClassifiesByTable) {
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
        {"use kwrite to write hello", RequestKind::standard, RequestKind::computerTask},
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
    const std::vector<std::string> installed{"gedit", "Calculator", "KWrite", "gnome-calculator", "Logs"};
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
    const std::vector<std::string> installed{"gedit", "Calculator", "KWrite", "gnome-calculator", "Logs"};
    auto check = [&](const char* const* rows, std::size_t count, const char* language) {
        EXPECT_GE(count, 20u) << language;
        for (std::size_t index = 0; index < count; ++index) {
            EXPECT_EQ(TessalAssistantRequestPolicy::classify(rows[index], true, installed), RequestKind::computerTask)
                << language << ", with a project: " << rows[index];
            EXPECT_EQ(TessalAssistantRequestPolicy::classify(rows[index], false, installed), RequestKind::computerTask)
                << language << ", in a chat: " << rows[index];
        }
    };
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
        bool alsoInChat;
    };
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
    const std::vector<std::string> installed{"gedit", "Calculator", "KWrite", "gnome-calculator", "Logs"};
    for (const auto& row : rows) {
        EXPECT_NE(TessalAssistantRequestPolicy::classify(row.message, true, installed), RequestKind::computerTask)
            << "with a project: " << row.message;
        if (row.alsoInChat)
            EXPECT_NE(TessalAssistantRequestPolicy::classify(row.message, false, installed), RequestKind::computerTask)
                << "in a chat: " << row.message;
    }
    EXPECT_EQ(TessalAssistantRequestPolicy::classify("add a test for the calculator module", true, installed),
              RequestKind::standard);
    EXPECT_EQ(TessalAssistantRequestPolicy::classify("write hello world in main.cpp", true, installed),
              RequestKind::standard);
}

TEST(TessalAssistantRequestPolicyTest, WebEvidenceKinds) {
    EXPECT_TRUE(usesWebEvidence(RequestKind::webSearch));
    EXPECT_TRUE(usesWebEvidence(RequestKind::websiteAnalysis));
    EXPECT_FALSE(usesWebEvidence(RequestKind::standard));
    EXPECT_FALSE(usesWebEvidence(RequestKind::computerTask));
}

}  // namespace
}  // namespace tessal

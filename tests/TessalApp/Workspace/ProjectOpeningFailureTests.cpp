// The failures of a folder's open that a test cannot make on the disk (permissions, a
// failing disk, a folder that changes while it is listed): each says which folder and why
// in the interface language, never the English sentence of the layer that failed.

#include <gtest/gtest.h>

#include <cerrno>

#include "Development/Basics/ProjectFolderRefusal.h"
#include "Platform/SafeFile.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Workspace/TessalProjectOpeningFailure.h"

namespace tessal::test {
namespace {

using Kind = ProjectFolderRefusal::Kind;
using Step = TessalProjectOpeningStep;

// Replaces the process-wide defaults with a new in-memory store that holds only the language, so
// the user's own settings are neither read nor changed. The test that calls this must reset the
// standard defaults when it is done.
void chooseLanguage(const char* language) {
    auto chosen = UserDefaults::inMemory();
    // Set before the store becomes the standard one, so no reader can see it without a language.
    chosen->setString("TessalLanguage", language);
    UserDefaults::setStandard(chosen);
}

// The sentence depends on both the failure and the step at which it came. EACCES while opening or
// listing the folder says that access is not allowed, but the same code at the records step is
// about Tessal's change history, because the folder itself was reached. ENOENT while listing gives
// the general "could not be read" sentence and does not claim that the folder is gone.
TEST(ProjectOpeningFailure, EachFailureSaysWhichFolderAndWhyInEveryLanguage) {
    // The failures are built by hand, so this folder need not exist. Its space and non-ASCII
    // letter must come through unchanged in each sentence, inside the quotation marks of that
    // language.
    const std::string folder = "/work/Örnek proje";
    const struct {
        // Names the row in the output of a failed check; it takes no part in the comparison.
        const char* road;
        // An exception_ptr keeps the thrown type, so SafeFileError and ProjectFolderRefusal can
        // share one column and still be told apart.
        std::exception_ptr failure;
        // Needed because an error code alone is ambiguous: EACCES appears at all three steps, and
        // at Step::records it leads to a different sentence.
        Step step;
        // The expected texts are written out in full, so an English sentence from a lower layer,
        // such as "Could not inspect", would fail the comparison if it leaked into any language.
        std::string en;
        std::string tr;
        std::string uk;
    } rows[] = {
        {"not allowed", std::make_exception_ptr(SafeFileError("Could not inspect \"/work\"", EACCES)), Step::folder,
         "Tessal is not allowed to open the folder “/work/Örnek proje”. Check its permissions in the file manager.",
         "Tessal’ın “/work/Örnek proje” klasörünü açma izni yok. Klasörün izinlerini dosya yöneticisinde kontrol "
         "edin.",
         "Tessal не має дозволу відкрити папку «/work/Örnek proje». Перевірте її дозволи у файловому менеджері."},
        {"a failing disk", std::make_exception_ptr(SafeFileError("Could not inspect \"/work\"", EIO)), Step::folder,
         "The folder “/work/Örnek proje” could not be read. Check that you may open it and that its disk is "
         "connected.",
         "“/work/Örnek proje” klasörü okunamadı. Klasörü açma izniniz olduğunu ve diskinin bağlı olduğunu kontrol "
         "edin.",
         "Не вдалося прочитати папку «/work/Örnek proje». Перевірте, чи ви маєте право її відкривати і чи "
         "під’єднано її диск."},
        {"too many links", std::make_exception_ptr(SafeFileError("Could not resolve \"/work\"", ELOOP)), Step::folder,
         "“/work/Örnek proje” is a symbolic link, or leads through one. Choose the folder it points to.",
         "“/work/Örnek proje” bir sembolik bağlantı ya da bir sembolik bağlantının içinden geçiyor. Bağlantının "
         "gösterdiği klasörü seçin.",
         "«/work/Örnek proje» — символічне посилання або шлях, що проходить через нього. Виберіть папку, на яку "
         "воно вказує."},
        {"a listing that stops",
         std::make_exception_ptr(ProjectFolderRefusal(Kind::unreadable, "This project folder could not be read.")),
         Step::listing,
         "The folder “/work/Örnek proje” could not be read. Check that you may open it and that its disk is "
         "connected.",
         "“/work/Örnek proje” klasörü okunamadı. Klasörü açma izniniz olduğunu ve diskinin bağlı olduğunu kontrol "
         "edin.",
         "Не вдалося прочитати папку «/work/Örnek proje». Перевірте, чи ви маєте право її відкривати і чи "
         "під’єднано її диск."},
        {"a listing not allowed",
         std::make_exception_ptr(
             ProjectFolderRefusal(Kind::unreadable, "This project folder could not be read.", EACCES)),
         Step::listing,
         "Tessal is not allowed to open the folder “/work/Örnek proje”. Check its permissions in the file manager.",
         "Tessal’ın “/work/Örnek proje” klasörünü açma izni yok. Klasörün izinlerini dosya yöneticisinde kontrol "
         "edin.",
         "Tessal не має дозволу відкрити папку «/work/Örnek proje». Перевірте її дозволи у файловому менеджері."},
        // A file that went while the folder was listed is not the folder gone.
        {"a file gone while listed", std::make_exception_ptr(SafeFileError("Could not inspect \"a.txt\"", ENOENT)),
         Step::listing,
         "The folder “/work/Örnek proje” could not be read. Check that you may open it and that its disk is "
         "connected.",
         "“/work/Örnek proje” klasörü okunamadı. Klasörü açma izniniz olduğunu ve diskinin bağlı olduğunu kontrol "
         "edin.",
         "Не вдалося прочитати папку «/work/Örnek proje». Перевірте, чи ви маєте право її відкривати і чи "
         "під’єднано її диск."},
        {"no safe descriptor",
         std::make_exception_ptr(
             ProjectFolderRefusal(Kind::unopenable, "The project folder could not be opened safely.")),
         Step::records,
         "The folder “/work/Örnek proje” could not be opened safely. Check that it is still there, then open it "
         "again.",
         "“/work/Örnek proje” klasörü güvenli biçimde açılamadı. Klasörün hâlâ yerinde olduğunu kontrol edin ve "
         "yeniden açın.",
         "Не вдалося безпечно відкрити папку «/work/Örnek proje». Перевірте, чи вона ще існує, і відкрийте її "
         "знову."},
        {"Tessal's storage",
         std::make_exception_ptr(SafeFileError("Could not create the folder \"DevelopmentRuns\"", EACCES)),
         Step::records,
         "Tessal could not open the change history it keeps for the project “/work/Örnek proje”, so the project "
         "was not opened. Open it again, or choose another project.",
         "Tessal, “/work/Örnek proje” projesi için tuttuğu değişiklik geçmişini açamadı; bu yüzden proje "
         "açılmadı. Yeniden açın veya başka bir proje seçin.",
         "Tessal не зміг відкрити історію змін, яку зберігає для проєкту «/work/Örnek proje», тому проєкт не "
         "відкрито. Відкрийте його знову або виберіть інший проєкт."},
    };
    for (const auto& row : rows) {
        // The three comparisons are the same lines for each row, so a failure needs this label to
        // show which row it belongs to.
        SCOPED_TRACE(row.road);
        // Made once, before the row's language is chosen, and then read in three languages. The
        // result must therefore keep the reason and the folder, and form its sentence at each
        // text() call; a sentence fixed here would fail at least two of the checks.
        const auto shown = projectOpeningFailure(row.failure, folder, row.step);
        chooseLanguage("en");
        EXPECT_EQ(shown.text(), row.en);
        chooseLanguage("tr");
        EXPECT_EQ(shown.text(), row.tr);
        chooseLanguage("uk");
        EXPECT_EQ(shown.text(), row.uk);
    }
    // Drops the in-memory store so that later tests do not inherit Ukrainian. The checks above are
    // EXPECTs, which do not leave the function, so a wrong sentence does not skip this line.
    UserDefaults::setStandard(nullptr);
}

}  // namespace
}  // namespace tessal::test

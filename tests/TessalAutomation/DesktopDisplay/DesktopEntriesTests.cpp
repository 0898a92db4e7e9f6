/*
 * Checks which names and keywords are gathered from a desktop entry file for a given list of
 * languages, and that an absent file gives no names.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TessalAutomation/DesktopDisplay/DesktopEntries.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// The names a request may give an application come from every language of the
// interface, whatever the process's own locale.
TEST(DesktopEntriesTest, NamesOfAnEntryCoverTheInterfaceLanguagesAndItsKeywords) {
    test::TemporaryDirectory folder;
    const auto file = folder / "org.example.Calculator.desktop";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read.
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Calculator\nName[tr]=Hesap Makinesi\n"
                           "Name[uk]=Калькулятор\nName[de]=Taschenrechner\nGenericName=Calculator\n"
                           "GenericName[uk]=Калькулятор для обчислень\nKeywords=arithmetic;scientific;\n"
                           "Keywords[tr]=hesaplama;bilimsel;\nExec=true\n";
    DesktopEntries::Entry entry;
    entry.file = file;
    const auto names = DesktopEntries::namesOf(entry, {"en", "tr", "uk"});
    // The German name is left out because "de" wasn't asked for, and GenericName=Calculator adds
    // nothing since it repeats Name. Order matters in this comparison: names come before generic
    // names, and unlocalized keywords before Turkish ones.
    EXPECT_EQ(names.names,
              (std::vector<std::string>{"Calculator", "Hesap Makinesi", "Калькулятор", "Калькулятор для обчислень"}));
    EXPECT_EQ(names.keywords, (std::vector<std::string>{"arithmetic", "scientific", "hesaplama", "bilimsel"}));

    DesktopEntries::Entry missing;
    missing.file = folder / "absent.desktop";
    EXPECT_TRUE(DesktopEntries::namesOf(missing, {"tr"}).names.empty());
}

}  // namespace
}  // namespace tessal

/*
 * Pins the wording, order and keyboard search of the voice list through three functions of
 * voice_list, none of which needs a model or a window. label turns an engine name and a language
 * code into the text of a row, entries orders the voices for an interface language, and
 * typeAheadRow finds the row for typed letters. Each test passes the interface language as an
 * argument, so English, Turkish and Ukrainian are tried in one process.
 */
#include <gtest/gtest.h>

#include "TessalApp/Voice/TessalVoiceList.h"

namespace tessal::test {
namespace {

// The region is reworded, so "English (Great Britain)" with en-gb becomes "English (United
// Kingdom)". The variant in en-gb-x-rp stays after a dot in the engine's English, even in a
// Ukrainian list, while chr-US-Qaaa-x-west yields just language and region.
TEST(VoiceList, EachVoiceIsNamedOnceInTheInterfaceLanguagesWords) {
    struct Row {
        const char* name;
        const char* language;
        const char* interface;
        const char* label;
    };
    // Names and languages as the speech engine gives them.
    const std::vector<Row> rows = {
        {"Afrikaans", "af", "en", "Afrikaans"},
        {"English (Great Britain)", "en-gb", "en", "English (United Kingdom)"},
        {"English (Received Pronunciation)", "en-gb-x-rp", "en", "English (United Kingdom) · Received Pronunciation"},
        {"Cherokee ", "chr-US-Qaaa-x-west", "en", "Cherokee (United States)"},
        {"Turkish", "tr", "tr", "Türkçe"},
        {"Afrikaans", "af", "tr", "Afrikaanca"},
        // A list capitalises the name that a Ukrainian sentence writes in lower case.
        {"English (Received Pronunciation)", "en-gb-x-rp", "uk",
         "Англійська (Велика Британія) · Received Pronunciation"},
        {"Ukrainian", "uk", "uk", "Українська"},
        {"Afrikaans", "af", "uk", "Африкаанс"},
        // Codes ICU cannot name: the engine's voices are named in the interface language's
        // words, and any other code by the engine's own words, never bare.
        {"Armenian (West Armenia)", "hyw", "en", "Western Armenian"},
        {"Armenian (West Armenia)", "hyw", "tr", "Batı Ermenicesi"},
        {"Armenian (West Armenia)", "hyw", "uk", "Західновірменська"},
        {"Nahuatl (Classical)", "nci", "en", "Classical Nahuatl"},
        {"Nahuatl (Classical)", "nci", "uk", "Класична науатль"},
        {"Pyash", "py", "en", "Pyash"},
        {"Pyash", "py", "tr", "Pyash"},
        {"Pyash", "py", "uk", "П’яш"},
        {"Lang Belta", "qdb", "tr", "Lang Belta"},
        {"Quenya", "qya", "uk", "Квенья"},
        {"Sindarin", "sjn", "en", "Sindarin"},
        {"Sindarin", "sjn", "uk", "Синдарин"},
        {"Private", "qaa", "uk", "Private"},
        {"Private", "qaa", "en", "Private"},
    };
    // The id is the same for each row, so a label can come from nothing but the name and the code.
    for (const auto& row : rows)
        EXPECT_EQ(voice_list::label({"id", row.name, row.language}, row.interface), row.label)
            << row.language << " in " << row.interface;
}

// Sorting goes by the translated label, not by the engine's name or the code: en-us stands before
// el in Turkish because İngilizce precedes Yunanca.
TEST(VoiceList, TheInterfaceLanguagesVoicesComeFirstAndTheRestAlphabetically) {
    const std::vector<TessalVoiceOption> voices = {
        {"af", "Afrikaans", "af"}, {"de", "German", "de"}, {"en-us", "English (America)", "en-us"},
        {"tr", "Turkish", "tr"},   {"el", "Greek", "el"},
    };
    const auto ids = [&](const char* language) {
        std::vector<std::string> found;
        for (const auto& entry : voice_list::entries(voices, language)) found.push_back(entry.id);
        return found;
    };
    // The interface language matches a voice with a region too: "en" lifts en-us to the top.
    EXPECT_EQ(ids("tr"), (std::vector<std::string>{"tr", "af", "de", "en-us", "el"}));
    EXPECT_EQ(ids("en"), (std::vector<std::string>{"en-us", "af", "de", "el", "tr"}));
}

// The letters typed in the list find the row the interface language's case rules give,
// whatever the process's locale.
TEST(VoiceList, TypeAheadFoldsLettersByTheInterfaceLanguagesRules) {
    const std::vector<std::string> turkish = {"Sistem Varsayılanı", "Irakça", "İsveççe", "Svahili dili", "Şona"};
    const std::vector<std::string> ukrainian = {"Системне значення", "Ісландська", "Їдиш", "П’яш", "Ґуджараті"};
    const std::vector<std::string> english = {"System default", "Icelandic", "Swahili", "Swedish"};
    struct Row {
        const char* language;
        const std::vector<std::string>* labels;
        const char* typed;
        int row;
    };
    // A match starts at the beginning of a label: "sv" gives Svahili dili, though İsveççe contains
    // it earlier. The first match wins, so "SW" gives Swahili and "swe" Swedish. Three forms of
    // the apostrophe find П’яш, but г does not find ґ. Empty or unmatched text gives -1.
    const std::vector<Row> rows = {
        {"tr", &turkish, "isv", 2},    {"tr", &turkish, "İSV", 2},  {"tr", &turkish, "İ", 2},
        {"tr", &turkish, "i", 2},      {"tr", &turkish, "ı", 1},    {"tr", &turkish, "I", 1},
        {"tr", &turkish, "IRAK", 1},   {"tr", &turkish, "sv", 3},   {"tr", &turkish, "ş", 4},
        {"tr", &turkish, "Ş", 4},      {"tr", &turkish, "isx", -1}, {"tr", &turkish, "", -1},
        {"uk", &ukrainian, "і", 1},    {"uk", &ukrainian, "І", 1},  {"uk", &ukrainian, "ї", 2},
        {"uk", &ukrainian, "Ї", 2},    {"uk", &ukrainian, "п’", 3}, {"uk", &ukrainian, "п'я", 3},
        {"uk", &ukrainian, "пʼяш", 3}, {"uk", &ukrainian, "ґ", 4},  {"uk", &ukrainian, "г", -1},
        {"en", &english, "i", 1},      {"en", &english, "I", 1},    {"en", &english, "swe", 3},
        {"en", &english, "SW", 2},     {"en", &english, "İ", -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(voice_list::typeAheadRow(*row.labels, row.typed, row.language), row.row)
            << "\"" << row.typed << "\" in " << row.language;
}

}  // namespace
}  // namespace tessal::test

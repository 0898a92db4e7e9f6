#include <gtest/gtest.h>

#include <string>

#include "TessalApp/Support/TessalSearchFold.h"

namespace tessal::test {
namespace {

// Texts whose ASCII stretches meet marks, compatibility forms, the Turkish I and broken
// UTF-8, each folded as a whole.
TEST(SearchFold, ASCIIStretchesFoldAsTheWholeTextWould) {
    struct Row {
        const char* text;
        bool turkish;
        TessalSearchAccents accents;
        std::string folded;
    };
    const auto significant = TessalSearchAccents::significant;
    const auto ignored = TessalSearchAccents::ignored;
    const Row rows[] = {
        {"Chat About TOPIC 12", false, significant, "chat about topic 12"},
        {"", false, significant, ""},
        {"Cafe\u0301 Notes", false, significant, "caf\u00E9 notes"},
        {"Cafe\u0301 Notes", false, ignored, "cafe notes"},
        {"Caf\u00E9", false, ignored, "cafe"},
        {"A\u030A and B", false, significant, "\u00E5 and b"},
        {"ISPARTA I\u0307 \u0130STANBUL", true, significant, "\u0131sparta i istanbul"},
        {"ISPARTA", false, significant, "isparta"},
        {"STRA\u1E9EE x\u00B2 \u2163 \uFB01le", false, significant, "stra\u00DFe x2 iv file"},
        {"\uFF46\uFF49\uFF4C\uFF45 OK", false, significant, "file ok"},
        {"a\xFF"
         "B",
         false, significant, "a\uFFFDb"},
        {"tab\tand\nline", false, significant, "tab\tand\nline"},
        {"e\u0301\u0301x", false, significant, "\u00E9\u0301x"},
    };
    for (const auto& row : rows) EXPECT_EQ(searchFold(row.text, row.turkish, row.accents), row.folded) << row.text;
    // A NUL inside the text is kept as a character like any other.
    EXPECT_EQ(searchFold(std::string("A\0B", 3), false, significant), std::string("a\0b", 3));
}

}  // namespace
}  // namespace tessal::test

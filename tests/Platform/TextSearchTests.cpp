/*
 * Checks that a search finds its needle whatever the case or accents on either side.
 */
#include <gtest/gtest.h>

#include "Platform/Text.h"

namespace tessal {
namespace {

TEST(TextSearch, IgnoresCaseAndAccents) {
    struct SearchCase {
        const char* text;
        const char* needle;
        bool found;
    };
    // The needle must occur as one unbroken piece: "pdf f" matches across the space, while "pdfs"
    // fails because the space is not skipped.
    const SearchCase cases[] = {
        {"Review pull requests", "REVIEW", true},
        {"Caf\xC3\xA9 tools", "cafe", true},
        {"cafe tools", "CAF\xC3\x89", true},
        {"cafe\xCC\x81 tools", "caf\xC3\xA9", true},  // decomposed against precomposed
        {"Fill PDF forms", "pdf f", true},
        {"Fill PDF forms", "pdfs", false},
        {"", "a", false},
        {"anything", "", true},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(text::containsIgnoringCaseAndAccents(testCase.text, testCase.needle), testCase.found)
            << testCase.text << " / " << testCase.needle;
    }
}

}  // namespace
}  // namespace tessal

/*
 * Checks that sorting and searching text follow the rules of a given language. Each table row
 * builds a Collation for its language, then compares two strings or looks for one inside the
 * other. Ordering is tested twice per row, through compare and through sort keys, because the two
 * must agree. Searching is tested in two grades: one ignores case and accents, the other ignores
 * case alone.
 */
#include <gtest/gtest.h>

#include "Platform/Collation.h"

namespace tessal::locale {
namespace {

// Reduces a comparison to -1, 0 or 1, so the tables depend on the sign of the result and not on
// its size.
int collationSign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

TEST(Collation, OrdersAsTheLanguageDoes) {
    // The expected value is -1 when a sorts before b, 1 when it sorts after, and 0 when the two
    // are equal.
    struct OrderCase {
        const char* language;
        const char* a;
        const char* b;
        int expected;
    };
    // The same pair appears under two languages where their alphabets disagree: "ça" comes before
    // "cz" in English, where the second letter decides, but after it in Turkish, where ç is a
    // letter of its own. Literals are split after an escape such as \xA7 when the next letter is a
    // hex digit, which the escape would otherwise take in.
    const OrderCase cases[] = {
        {"en", "Chat 2", "Chat 10", -1},  // digits by value
        {"en", "apple", "Banana", -1},    // letters before case
        {"en", "a", "A", -1},             // case only breaks ties
        {"en", "cote", "c\xC3\xB4te", -1},
        {"en", "same", "same", 0},
        {"en",
         "\xC3\xA7"
         "a",
         "cz", -1},  // ç is an accented c in English...
        {"tr",
         "\xC3\xA7"
         "a",
         "cz", 1},                      // ...and a letter after c in Turkish
        {"en", "\xC4\xB1z", "ia", 1},   // ı after i in English...
        {"tr", "\xC4\xB1z", "ia", -1},  // ...and before it in Turkish
        {"tr",
         "\xC5\x9F"
         "a",
         "sz", 1},                                                                                  // ş after s
        {"uk", "\xD2\x91\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xBA", "\xD0\xB3\xD0\xBE\xD1\x80\xD0\xB0", 1},  // ґанок after гора
        {"uk", "\xD1\x97\xD0\xB6\xD0\xB0\xD0\xBA", "\xD1\x96\xD0\xB3\xD1\x80\xD0\xB0", 1},  // їжак after ігра
        {"uk", "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB 2", "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB 10", -1},  // Файл 2, Файл 10
    };
    for (const auto& testCase : cases) {
        const Collation collation(testCase.language);
        EXPECT_EQ(collationSign(collation.compare(testCase.a, testCase.b)), testCase.expected)
            << testCase.language << ": " << testCase.a << " / " << testCase.b;
        const auto keyA = collation.sortKey(testCase.a);
        const auto keyB = collation.sortKey(testCase.b);
        // Keys are compared with < in both directions, and neither being less counts as equal. A
        // list sorted by stored keys must come out in the same order as one sorted with compare,
        // so both checks share one expected value.
        EXPECT_EQ(keyA < keyB ? -1 : (keyB < keyA ? 1 : 0), testCase.expected)
            << "sort keys, " << testCase.language << ": " << testCase.a << " / " << testCase.b;
    }
}

TEST(Collation, SecondaryStrengthIgnoresCaseOnly) {
    const struct {
        const char* a;
        const char* b;
        // Dropping case must not drop the other rules: "model2" still precedes "Model10" because 2
        // is less than 10, and "cote" still precedes "côte" by its accent.
        int expected;
    } cases[] = {{"Model", "model", 0}, {"model2", "Model10", -1}, {"cote", "c\xC3\xB4te", -1}};
    const Collation collation("en", Collation::Strength::secondary);
    for (const auto& testCase : cases) {
        EXPECT_EQ(collationSign(collation.compare(testCase.a, testCase.b)), testCase.expected) << testCase.a;
        const auto keyA = collation.sortKey(testCase.a);
        const auto keyB = collation.sortKey(testCase.b);
        // "Model" and "model" must give keys where neither is less, so a map ordered by these keys
        // would hold them as one entry.
        EXPECT_EQ(keyA < keyB ? -1 : (keyB < keyA ? 1 : 0), testCase.expected) << testCase.a;
    }
}

TEST(Collation, ContainsIgnoresCaseAndDiacriticsWithTheLanguagesI) {
    struct ContainsCase {
        const char* language;
        const char* haystack;
        const char* needle;
        bool found;
    };
    const ContainsCase cases[] = {
        {"en", "Caf\xC3\xA9 Terrace", "cafe", true},
        {"en", "cafe terrace", "CAF\xC3\x89", true},
        {"en", "cafe\xCC\x81 terrace", "caf\xC3\xA9", true},  // decomposed against composed
        {"en",
         "Stra\xC3\x9F"
         "e",
         "STRASSE", true},
        {"en", "Fill PDF forms", "pdf f", true},
        {"en", "Fill PDF forms", "pdfs", false},
        {"en", "", "a", false},
        {"en", "anything", "", true},
        {"en", "ISPARTA", "\xC4\xB1sparta", false},  // ı is no i in English
        {"en", "D\xC4\xB0YARBAKIR", "diyarbakir", true},
        // Turkish: I pairs with ı, İ with i; the English pairing still finds English words.
        {"tr", "ISPARTA", "\xC4\xB1sparta", true},
        {"tr", "\xC4\xB0STANBUL", "istanbul", true},
        {"tr", "I\xCC\x87stanbul", "istanbul", true},  // İ written as I and a combining dot
        {"tr", "diyarbak\xC4\xB1r", "D\xC4\xB0YARBAKIR", true},
        {"tr", "KI\xC5\x9E", "k\xC4\xB1\xC5\x9F", true},
        {"tr",
         "\xC3\x87"
         "ay bah\xC3\xA7"
         "esi",
         "cay bahcesi", true},
        {"tr", "Llama Instruct", "instruct", true},
        {"tr", "istanbul", "\xC4\xB1stanbul", false},  // ı never matches i
        {"tr", "Ankara", "izmir", false},
        // Ukrainian: Київ, КИЇВ; ї without its diaeresis is і.
        {"uk", "\xD0\x9A\xD0\x98\xD0\x87\xD0\x92", "\xD0\xBA\xD0\xB8\xD1\x97\xD0\xB2", true},
        {"uk", "\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2", "\xD0\xBA\xD0\xB8\xD1\x96\xD0\xB2", true},
        {"uk", "\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2", "\xD0\xBB\xD1\x8C\xD0\xB2\xD1\x96\xD0\xB2", false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Collation(testCase.language).contains(testCase.haystack, testCase.needle), testCase.found)
            << testCase.language << ": " << testCase.haystack << " / " << testCase.needle;
    }
}

TEST(Collation, CaseOnlyContainmentKeepsAccents) {
    struct Case {
        const char* language;
        std::string haystack;
        std::string needle;
        bool found;
    };
    // "Cafe" is not found in "Café.md" here, although the looser search above finds "cafe" in
    // "Café Terrace". The two spellings of é, composed and decomposed, still have to match, so
    // comparing bytes after lowering the case would not be enough. A leading space in the query
    // counts as a character to find.
    const std::vector<Case> cases = {
        {"en", "Sources/Main.swift", "MAIN", true},
        {"en", "Caf\xC3\xA9.md", "CAF\xC3\x89", true},
        {"en", "Caf\xC3\xA9.md", "Cafe", false},         // accents count
        {"en", "Cafe\xCC\x81.md", "caf\xC3\xA9", true},  // decomposed and precomposed
        {"en", "notes.md", "", true},
        {"en", "notes.md", " notes", false},  // the query is not trimmed
        {"tr", "\xC4\xB0STANBUL.txt", "istanbul", true},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Collation(testCase.language).containsIgnoringCase(testCase.haystack, testCase.needle), testCase.found)
            << testCase.language << ": " << testCase.haystack << " / " << testCase.needle;
    }
}

TEST(Collation, EmptyLanguageIsEnglish) {
    const Collation collation("");
    // The fallback shows in the reported language too, so a caller reads back "en" and not the
    // empty string it passed.
    EXPECT_EQ(collation.language(), "en");
    EXPECT_LT(collation.compare("Chat 2", "Chat 10"), 0);
}

}  // namespace
}  // namespace tessal::locale

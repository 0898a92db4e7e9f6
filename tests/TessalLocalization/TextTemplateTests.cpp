/*
 * Fills printf-style templates from typed arguments through fillTextTemplate and compares the
 * results with exact strings, covering argument order, flags, widths, precision, locale separators
 * and templates that do not fit their arguments.
 */
#include <gtest/gtest.h>

#include <climits>

#include "TessalLocalization/TessalFormatArgument.h"

namespace tessal {
namespace {

struct TemplateCase {
    std::string templateText;
    std::vector<TessalFormatArgument> arguments;
    // Decides the separators: 1234567 with the grouping flag is "1,234,567" in "en" and
    // "1.234.567" in "tr".
    std::string localeId;
    std::string expected;
};

TEST(TextTemplate, FillsEveryPlaceholderForm) {
    // A placeholder with no matching argument or an unsupported conversion stays in the text as
    // written, as "%5$@" and "%n" do. An oversized width is capped: 99999999999 gives 4095 spaces
    // and one digit, 4096 characters in all. The tie -0.25 rounds to the even digit, hence "-0,2".
    const std::vector<TemplateCase> cases{
        {"Local Ollama: %@", {"boom"}, "en", "Local Ollama: boom"},
        {"%@ and %@", {"a", "b"}, "en", "a and b"},
        {"%2$@ before %1$@", {"a", "b"}, "en", "b before a"},
        {"%1$@ twice %1$@", {"x"}, "en", "x twice x"},
        {"at most %ld characters", {3000}, "en", "at most 3000 characters"},
        {"%d %i %lld", {-12345, 7, LLONG_MAX}, "en", "-12345 7 9223372036854775807"},
        {"%'d", {1234567}, "en", "1,234,567"},
        {"%'d", {1234567}, "tr", "1.234.567"},
        {"%05d|%-5d|%5d|%+d|% d", {42, 42, 42, 42, 42}, "en", "00042|42   |   42|+42| 42"},
        {"%05d", {-42}, "en", "-0042"},
        {"%.3d", {7}, "en", "007"},
        {"%02ld:%02ld", {5, 9}, "en", "05:09"},
        {"%.0f%%", {99.6}, "en", "100%"},
        {"%.2f", {3.14159}, "tr", "3,14"},
        {"%.1f", {-0.25}, "uk", "-0,2"},
        {"%f", {1.5}, "en", "1.500000"},
        {"%'.1f", {1234.5}, "en", "1,234.5"},
        {"%.2e", {12345.678}, "en", "1.23e+04"},
        {"%.2e", {12345.678}, "tr", "1,23e+04"},
        {"%g", {0.5}, "en", "0.5"},
        {"%x %X %#x %o", {255, 255, 255, 8}, "en", "ff FF 0xff 10"},
        {"%u", {4000000000LL}, "en", "4000000000"},
        {"%c", {0x00E9}, "en", "é"},
        {"%s", {"text"}, "en", "text"},
        {"%8@|%-4@|", {"right", "ab"}, "en", "   right|ab  |"},
        {"%.3@", {"abcdef"}, "en", "abc"},
        {"100%% sure", {}, "en", "100% sure"},
        {"%@ of %d", {7, "many"}, "en", "7 of many"},  // mismatched kinds never misread memory
        {"%d", {2.9}, "en", "2"},
        {"%.1f", {3}, "en", "3.0"},
        {"missing %@ and %ld", {"one"}, "en", "missing one and %ld"},
        {"%5$@", {"a"}, "en", "%5$@"},
        {"tail %", {}, "en", "tail %"},
        {"%n %p %q", {1, 2, 3}, "en", "%n %p %q"},
        {"%@", {"50% of %@"}, "en", "50% of %@"},  // arguments are never read as templates
        {"%99999999999d", {1}, "en", std::string(4095, ' ') + "1"},
    };
    for (const TemplateCase& c : cases) {
        EXPECT_EQ(fillTextTemplate(c.templateText, c.arguments, c.localeId), c.expected) << c.templateText;
    }
}

TEST(TextTemplate, IntegersAreNeverGroupedWithoutTheFlag) {
    // "tr" groups with dots when asked, so a plain "%d" shows that the locale alone adds no
    // separators to codes or identifiers.
    for (const char* localeId : {"en", "tr", "uk"}) {
        EXPECT_EQ(fillTextTemplate("%d/%ld", {1234567, 404}, localeId), "1234567/404") << localeId;
    }
}

}  // namespace
}  // namespace tessal

/*
 * Checks when a prompt is long enough to need a text attachment, and how the character limit is
 * shown in different languages. The first test runs a table of texts around two limits, 3000
 * characters and 12000 bytes, where passing either one is enough. The second compares the
 * formatted number for fixed languages and for the system setting.
 */
#include <gtest/gtest.h>

#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "TessalLocalization/LocalizationTestSupport.h"

namespace tessal {
namespace {

// The fill constructor of std::string repeats a single char, while the cases need sequences of
// several bytes.
std::string repeated(const std::string& piece, std::size_t count) {
    std::string result;
    for (std::size_t i = 0; i < count; ++i) result += piece;
    return result;
}

TEST(TaskPromptLimits, TextAttachmentAboveEitherLimit) {
    const std::string fourByte = "\xF0\x9F\x98\x80";
    const std::string family = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one character, 11 bytes
    struct Case {
        std::string text;
        bool expected;
    };
    // Characters are what a reader sees as one, not bytes or code points. The family emoji joins
    // two code points with a joiner, 4 + 3 + 4 = 11 bytes, so 1091 of them make 12001 bytes and
    // pass the byte limit with far fewer than 3000 characters. The 12000 newlines do the reverse:
    // they meet the byte limit exactly but exceed the character limit.
    const std::vector<Case> cases{
        {"", false},
        {std::string(3000, 'a'), false},
        {std::string(3001, 'a'), true},
        {repeated(fourByte, 3000), false},       // exactly 12000 bytes
        {repeated(fourByte, 3000) + "a", true},  // 12001 bytes
        {repeated(family, 1091), true},          // 12001 bytes in 1091 characters
        {repeated(family, 1090), false},         // 11990 bytes, 1090 characters
        {repeated("e\xCC\x81", 3000), false},    // 3000 characters of two scalars, 9000 bytes
        {repeated("e\xCC\x81", 3001), true},
        {repeated(family, 3000), true},  // 3000 characters over 12000 bytes
        {std::string(12000, '\n'), true},
        {repeated("\r\n", 3000), false},  // CR LF is one character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TessalDevelopmentTaskLimits::requiresTextAttachment(c.text), c.expected) << c.text.size() << " bytes";
    }
}

TEST(TaskPromptLimits, MaximumCharactersInTheLanguagesLocale) {
    EXPECT_EQ(TessalTaskPromptLimits::formattedMaximumCharacters(TessalResourceLanguage::english), "3,000");
    EXPECT_EQ(TessalTaskPromptLimits::formattedMaximumCharacters(TessalResourceLanguage::turkish), "3.000");
    const std::string ukrainian = TessalTaskPromptLimits::formattedMaximumCharacters(TessalResourceLanguage::ukrainian);
    // Accepts whatever separator the locale puts between the digits: a size above 4 just requires
    // at least one byte there.
    EXPECT_TRUE(ukrainian.starts_with("3") && ukrainian.ends_with("000") && ukrainian.size() > 4) << ukrainian;
    // Has to be in place before the next call, which resolves the system language through this
    // list.
    test::ScopedPreferredLanguages turkishSystem("tr_TR");
    EXPECT_EQ(TessalTaskPromptLimits::formattedMaximumCharacters(TessalResourceLanguage::system), "3.000");
}

}  // namespace
}  // namespace tessal

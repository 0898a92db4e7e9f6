/*
 * Checks that each conversation message has an entry in the English, Turkish and Ukrainian tables
 * and that formatting fills in its arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Json.h"
#include "Platform/ResourceBundle.h"
#include "TessalConversation/Text/TessalConversationText.h"
#include "TessalLocalization/TessalSharedResources.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// Counts the hits by searching again one character past the last one.
std::size_t occurrences(const std::string& text, std::string_view placeholder) {
    std::size_t count = 0;
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + 1)) ++count;
    return count;
}

TEST(ConversationText, EveryMessageHasItsTextInEveryTable) {
    const auto folder = loadTessalResourceBundle("Tessal_Tessal.bundle")->path();
    for (const char* language : {"en", "tr", "uk"}) {
        const Json table =
            json::parse(test::readFile(folder / (std::string(language) + ".lproj") / "Localizable.json"));
        for (const TessalMessage& message : TessalConversationText::allMessages()) {
            const auto text = json::optionalString(table, message.key);
            // Asserted because the checks below read the text.
            ASSERT_TRUE(text) << language << ": " << message.key;
            // A translation may move its placeholders but not drop or add one, as each stands for
            // an argument.
            for (std::string_view placeholder : {"%@", "%d"})
                EXPECT_EQ(occurrences(*text, placeholder), occurrences(std::string(message.fallback), placeholder))
                    << language << ": " << message.key;
            if (std::string_view(language) == "en") {
                // The fallback in the code has to match the English table word for word.
                EXPECT_EQ(*text, message.fallback);
            }
        }
    }
    EXPECT_EQ(TessalConversationText::format(TessalConversationText::changedFiles, {3}), "Changed files: 3");
}

}  // namespace
}  // namespace tessal

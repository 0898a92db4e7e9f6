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
        {"can you please open safari", RequestKind::standard, RequestKind::standard},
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
        {"open kwrite.c", RequestKind::computerTask, RequestKind::standard},
        {"use a sliding window", RequestKind::standard, RequestKind::standard},
        {"use the logs to find the bug", RequestKind::standard, RequestKind::computerTask},
        {"use kwrite to write hello", RequestKind::standard, RequestKind::computerTask},
        {"use the calculator to add 2 and 3", RequestKind::computerTask, RequestKind::computerTask},
        {"in the editor, use the function foo", RequestKind::standard, RequestKind::standard},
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

TEST(TessalAssistantRequestPolicyTest, WebEvidenceKinds) {
    EXPECT_TRUE(usesWebEvidence(RequestKind::webSearch));
    EXPECT_TRUE(usesWebEvidence(RequestKind::websiteAnalysis));
    EXPECT_FALSE(usesWebEvidence(RequestKind::standard));
    EXPECT_FALSE(usesWebEvidence(RequestKind::computerTask));
}

}  // namespace
}  // namespace tessal

#include <gtest/gtest.h>

#include <string>

#include "TessalCore/Web/TessalAssistantRequestPolicy.h"

namespace tessal {
namespace {

using Kind = TessalAssistantRequestKind;

struct ClassificationCase {
    std::string message;
    Kind withoutProject;
    Kind withProject;
};

TEST(TessalAssistantRequestPolicyTest, ClassifiesByTable) {
    const ClassificationCase cases[] = {
        {"", Kind::standard, Kind::standard},
        {"   \n\t ", Kind::standard, Kind::standard},
        {"> search the web for cats", Kind::standard, Kind::standard},
        {"\"weather in paris\"", Kind::standard, Kind::standard},
        {"look at this ```search the web``` block", Kind::standard, Kind::standard},
        {"open safari", Kind::computerTask, Kind::computerTask},
        {"open firefox", Kind::computerTask, Kind::computerTask},
        {"open the readme", Kind::standard, Kind::standard},
        {"close the sidebar", Kind::computerTask, Kind::standard},
        {"please open the ios simulator", Kind::computerTask, Kind::computerTask},
        {"run the simulator.", Kind::computerTask, Kind::computerTask},
        {"launch device hub now", Kind::computerTask, Kind::computerTask},
        {"run the simulator and build", Kind::standard, Kind::standard},
        {"run the simulator, now", Kind::standard, Kind::standard},
        {"please can you open safari", Kind::computerTask, Kind::computerTask},
        {"can you please open safari", Kind::standard, Kind::standard},
        {"how do i open safari", Kind::standard, Kind::standard},
        {"how do i check the weather", Kind::webSearch, Kind::webSearch},
        {"weather in paris", Kind::webSearch, Kind::webSearch},
        {"pharmacy", Kind::standard, Kind::standard},
        {"find a pharmacy", Kind::webSearch, Kind::webSearch},
        {"pharmacy near me", Kind::webSearch, Kind::webSearch},
        {"latest release notes", Kind::webSearch, Kind::standard},
        {"bugün ne var", Kind::webSearch, Kind::webSearch},
        {"BUGÜN NE VAR", Kind::webSearch, Kind::webSearch},
        {"яка погода", Kind::webSearch, Kind::webSearch},
        {"пошукай новини", Kind::webSearch, Kind::webSearch},
        {"summarize https://example.com/news", Kind::webSearch, Kind::webSearch},
        {"analyze the entire website https://example.com", Kind::websiteAnalysis, Kind::websiteAnalysis},
        {"crawl https://example.com", Kind::websiteAnalysis, Kind::websiteAnalysis},
        {"crawl https://example.com/app.js", Kind::websiteAnalysis, Kind::websiteAnalysis},
        {"summarize https://example.com/app.js", Kind::standard, Kind::standard},
        {"crawl the docs", Kind::standard, Kind::standard},
        {"crawl the docs site", Kind::websiteAnalysis, Kind::websiteAnalysis},
        {"how do i crawl the docs site", Kind::standard, Kind::standard},
        {"implement search the web feature", Kind::standard, Kind::standard},
        {"fix the login page", Kind::standard, Kind::standard},
        {"add a weather widget", Kind::webSearch, Kind::standard},
        {"rename the weather file", Kind::computerTask, Kind::standard},
        {"search the web for tessal", Kind::webSearch, Kind::webSearch},
        {"  Search The Web for tessal  ", Kind::webSearch, Kind::webSearch},
        {"what is a monad", Kind::standard, Kind::standard},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(TessalAssistantRequestPolicy::classify(entry.message, false), entry.withoutProject) << entry.message;
        EXPECT_EQ(TessalAssistantRequestPolicy::classify(entry.message, true), entry.withProject) << entry.message;
    }
}

TEST(TessalAssistantRequestPolicyTest, WebEvidenceKinds) {
    EXPECT_TRUE(usesWebEvidence(Kind::webSearch));
    EXPECT_TRUE(usesWebEvidence(Kind::websiteAnalysis));
    EXPECT_FALSE(usesWebEvidence(Kind::standard));
    EXPECT_FALSE(usesWebEvidence(Kind::computerTask));
}

}  // namespace
}  // namespace tessal

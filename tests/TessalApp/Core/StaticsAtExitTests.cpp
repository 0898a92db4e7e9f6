#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ModelDomain/Development/TessalDevelopmentResumeToolSchema.h"
#include "Platform/Clock.h"
#include "Platform/Date.h"
#include "TessalApp/Browser/TessalWorkspaceAddress.h"
#include "TessalApp/Handoff/TessalChatHandoffIntent.h"
#include "TessalApp/Integrations/TessalSkillSetupCatalog.h"
#include "TessalApp/Integrations/TessalSkillSetupIntent.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"
#include "TessalCore/Office/TessalOfficeTools.h"
#include "TessalCore/Skills/TessalSkillCompanionReferences.h"
#include "TessalCore/Web/TessalAssistantRequestKind.h"
#include "TessalCore/Web/TessalAssistantRequestPolicy.h"
#include "TessalCore/Web/TessalWebHostValidator.h"
#include "TessalModelData/Catalog/TessalOpenAIPriceCatalog.h"
#include "support/ReadsAfterExit.h"

// What a send's or a tool's detached worker reads may still be read while the process exits:
// each read here runs again after the exit has destroyed the statics, and the child ends with
// an error when one of them was destroyed (a sanitizer's report, or a wrong answer).

namespace tessal::test {
namespace {

struct ExitRead {
    const char* name;
    // Whether what it read is what it should be.
    bool (*read)();
};

void PrintTo(const ExitRead& read, std::ostream* out) { *out << read.name; }

using Kind = TessalAssistantRequestKind;

const ExitRead reads[] = {
    {"the system clock", [] { return Clock::system()->now() > Date::fromReferenceSeconds(0); }},
    // Sets small enough to be searched in order read as empty once destroyed, with no report.
    {"the skill setup intent's words",
     [] {
         const TessalSkillSetupCatalogEntry entry{"invoices", {}, {"invoice"}, {"create"}};
         return TessalSkillSetupIntent::matches("Please create an invoice skill", entry) &&
                !TessalSkillSetupIntent::matches("Never create an invoice skill", entry);
     }},
    {"the request policy's words",
     [] {
         return TessalAssistantRequestPolicy::classify("Search the web for the latest news", false) ==
                    Kind::webSearch &&
                TessalAssistantRequestPolicy::classify("Hello there", false) == Kind::standard;
     }},
    {"the hand-off intent's marks",
     [] {
         const auto intent = TessalChatHandoffIntent::recognize(
             "Move this chat to \"Billing\".", std::map<std::string, std::string>{{"/work/billing", "Billing"}});
         return intent && intent->projectPath == std::optional<std::string>("/work/billing");
     }},
    {"the price catalog", [] { return TessalOpenAIPriceCatalog::pricing("gpt-4o").has_value(); }},
    {"the resume tool's schema",
     [] { return std::string(TessalDevelopmentResumeToolSchema::definition().description).size() > 100; }},
    {"a skill's companion links",
     [] {
         return TessalSkillCompanionReferences::destinations("See [the notes](notes.md).") ==
                std::vector<std::string>{"notes.md"};
     }},
    {"the workspace address's scheme", [] { return TessalWorkspaceAddress::resolve("note:buy milk").isInvalid(); }},
    {"the precision label's pattern", [] { return !TessalModelPrecisionLabel::text("Q4_K_M").empty(); }},
    {"the office tools' messages", [] { return std::string(TessalOfficeTools::busyMessage).size() > 10; }},
    // A test build takes the stand-ins of this variable as public hosts.
    {"the web's name resolution",
     [] {
         setenv("TESSAL_TEST_PUBLIC_HOSTS", "site.test=127.0.0.1", 1);
         return TessalWebHostResolution::system().isAllowed("127.0.0.1");
     }},
};

class StaticsAtExitDeathTest : public ::testing::TestWithParam<ExitRead> {};

TEST_P(StaticsAtExitDeathTest, AreStillThereForAWorker) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitAndReadAgain(GetParam().read), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Reads, StaticsAtExitDeathTest, ::testing::ValuesIn(reads));

}  // namespace
}  // namespace tessal::test

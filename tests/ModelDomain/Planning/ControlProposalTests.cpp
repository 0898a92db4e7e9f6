/*
 * Decodes control proposals from JSON text, encodes them again, and checks the fixed lists and
 * error sentences that go with them. Bad input surfaces in two ways: an unknown key raises a
 * ControlPlanningError with a readable detail, while a missing or mistyped field raises a
 * DecodingError. The later tests take rejections from the shared list and follow them from English
 * detail to the sentence for the user and the sentence for the model. Those tests read the
 * language from the process-wide standard UserDefaults, so they run in a fixture that installs its
 * own store and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "ModelDomain/Planning/ControlPlanningError.h"
#include "ModelDomain/Planning/ControlProposal.h"
#include "Platform/UserDefaults.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

using Rejection = TessalControlProposalRejection;

// Starts a test in English whatever the machine's own settings are. A test changes language by
// writing to defaults_; the change is seen by the next call because that same object is the
// installed standard store.
class ControlProposalLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults_ = UserDefaults::inMemory();
        defaults_->setString("TessalLanguage", "en");
        UserDefaults::setStandard(defaults_);
    }
    // The standard store is process-wide. Without this step, a test that ends in Turkish would
    // leave its store installed for the tests that run after it.
    void TearDown() override { UserDefaults::setStandard(nullptr); }

    std::shared_ptr<UserDefaults> defaults_;
};

// The inputs in this file are well-formed JSON, so the exceptions expected below come from the
// conversion step and not from the parser.
ControlProposal decode(const char* text) { return json::parse(text).get<ControlProposal>(); }

TEST(ControlProposalTest, KindsRoundTripTheirRawValues) {
    // The fixed count keeps the loop meaningful: an empty list would otherwise pass without a
    // single comparison.
    ASSERT_EQ(ControlProposal::allKinds().size(), 9u);
    for (const auto kind : ControlProposal::allKinds()) {
        EXPECT_EQ(controlProposalKindFromRaw(toRaw(kind)), kind);
    }
    EXPECT_EQ(toRaw(ControlProposal::Kind::openURL), "openURL");
    // Raw values are matched with case: this differs from the accepted "openURL" in its first
    // letter alone, and yields nullopt instead of throwing.
    EXPECT_EQ(controlProposalKindFromRaw("OpenURL"), std::nullopt);
}

TEST(ControlProposalTest, DecodingReadsEveryFieldAndIgnoresNulls) {
    const auto proposal =
        decode(R"({"kind":"typeText","applicationID":"org.gnome.TextEditor","elementID":4,"text":null,"url":null,)"
               R"("key":null,"seconds":null,"explanation":"Type the note."})");
    // Comparing whole objects shows that the four explicit nulls became nullopt and that the null
    // keys disturbed none of the other fields.
    EXPECT_EQ(proposal, (ControlProposal{ControlProposal::Kind::typeText, "org.gnome.TextEditor", 4, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt, "Type the note."}));
    // A wait that also carries a url, a key and a text still decodes. Whether a payload suits its
    // kind is therefore not decided while decoding.
    const auto full = decode(R"({"kind":"wait","applicationID":"a.b","seconds":10,"url":"https://x.org",)"
                             R"("key":"tab","text":"t","explanation":"e"})");
    EXPECT_EQ(full.seconds, 10);
    EXPECT_EQ(full.url, "https://x.org");
    EXPECT_EQ(full.key, "tab");
    EXPECT_EQ(full.text, "t");
}

TEST(ControlProposalTest, UnknownKeyFailsWithTheUnsupportedFieldsDetail) {
    try {
        // The proposal is complete apart from "confidence", so the extra key alone must cause the
        // failure.
        decode(R"({"kind":"complete","applicationID":"org.gnome.Nautilus","explanation":"Done.","confidence":1})");
        // Reached only when decode returns normally; without it the test would pass if nothing
        // were thrown.
        ADD_FAILURE() << "an unknown key must fail";
    } catch (const ControlPlanningError& error) {
        EXPECT_EQ(error, ControlPlanningError::invalidProposal("Unknown action fields are not supported."));
    }
    // In order: no explanation, no kind, an unknown kind, a string for elementID, a fractional
    // number for seconds, and a top level that is not an object. The number cases show that values
    // are neither converted from text nor rounded.
    for (const char* text :
         {R"({"kind":"complete","applicationID":"a.b"})", R"({"applicationID":"a","explanation":"e"})",
          R"({"kind":"teleport","explanation":"e"})", R"({"kind":"click","elementID":"4","explanation":"e"})",
          R"({"kind":"wait","seconds":5.5,"explanation":"e"})", R"("complete")"}) {
        EXPECT_THROW(decode(text), DecodingError) << text;
    }
}

TEST(ControlProposalTest, EncodingOmitsAbsentFieldsInFieldOrder) {
    ControlProposal proposal{ControlProposal::Kind::complete,
                             "org.gnome.Nautilus",
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             "Done."};
    // The comparison is on the written text, so key order and spacing count too. The five nullopt
    // fields must vanish completely instead of appearing as null.
    EXPECT_EQ(json::writeCompact(Json(proposal)),
              R"({"kind":"complete","applicationID":"org.gnome.Nautilus","explanation":"Done."})");
    proposal.kind = ControlProposal::Kind::wait;
    proposal.seconds = 5;
    // Assigned after seconds but expected before it in the output: the order comes from the
    // encoder's field order, not from the order of assignment.
    proposal.elementID = 2;
    EXPECT_EQ(
        json::writeCompact(Json(proposal)),
        R"({"kind":"wait","applicationID":"org.gnome.Nautilus","elementID":2,"seconds":5,"explanation":"Done."})");
    // The omitted keys have to decode back to nullopt for this equality to hold.
    EXPECT_EQ(Json(proposal).get<ControlProposal>(), proposal);
}

TEST(ControlProposalTest, TablesHoldTheLinuxApplications) {
    // Equality covers the whole set, so adding or dropping a key requires the same edit here.
    EXPECT_EQ(ControlProposal::allowedKeys(),
              (ControlProposal::IdentifierSet{"return", "escape", "tab", "space", "up", "down", "left", "right", "back",
                                              "forward", "reload"}));
    // The identifiers mix plain names such as "firefox" with dotted, mixed-case ones such as
    // "com.brave.Browser". The format check has to accept both styles, or a listed browser could
    // not be used as an application ID.
    for (const char* browser :
         {"firefox", "firefox-esr", "org.mozilla.firefox", "chromium", "google-chrome", "brave-browser",
          "com.brave.Browser", "vivaldi-stable", "opera", "org.gnome.Epiphany"}) {
        EXPECT_TRUE(ControlProposal::browserApplicationIDs().contains(browser)) << browser;
        EXPECT_TRUE(ControlProposal::validApplicationID(browser)) << browser;
    }
    EXPECT_FALSE(ControlProposal::browserApplicationIDs().contains("com.apple.Safari"));
}

TEST_F(ControlProposalLanguageTest, EnglishDetailsAreDistinctAndMapBack) {
    const auto& all = TessalControlProposalRejections::allCases();
    ASSERT_EQ(all.size(), 13u);
    // Collects the sentences to detect duplicates. Two rejections sharing one sentence would leave
    // fewer than 13 entries, and the lookup by sentence could not tell them apart.
    std::set<std::string> details;
    for (const auto rejection : all) {
        const auto detail = TessalControlProposalRejections::englishDetail(rejection);
        details.insert(detail);
        EXPECT_EQ(TessalControlProposalRejections::byEnglishDetail(detail), rejection) << detail;
    }
    EXPECT_EQ(details.size(), all.size());
    EXPECT_EQ(TessalControlProposalRejections::byEnglishDetail("Something else."), std::nullopt);
    EXPECT_EQ(TessalControlProposalRejections::englishDetail(Rejection::invalidWait),
              "Wait requires 5 to 60 seconds and no other action payload.");
}

TEST_F(ControlProposalLanguageTest, EveryRejectionRendersForTheUserAndTheModel) {
    // Written out by hand instead of taken from the library, so a changed sentence fails here. A
    // rejection with no entry makes at() throw, which also fails the test.
    const std::map<Rejection, std::string> english{
        {Rejection::unsupportedFields, "Unknown action fields are not supported."},
        {Rejection::applicationRequired, "Choose a running application first."},
        {Rejection::unexpectedApplication, "The proposal targets a different application."},
        {Rejection::explanationRequired, "A short explanation is required."},
        {Rejection::elementOutsideSnapshot, "The element identifier is outside the snapshot."},
        {Rejection::elementMissingFromSnapshot, "The element is not present in the reviewed snapshot."},
        {Rejection::applicationOnly, "This action accepts only an application."},
        {Rejection::invalidWait, "Wait requires 5 to 60 seconds and no other action payload."},
        {Rejection::invalidWebURL, "Open a complete HTTP or HTTPS URL in the selected browser."},
        {Rejection::elementRequired, "Click requires one element from the snapshot."},
        {Rejection::invalidTypedText, "Type requires bounded plain text in an application text field."},
        {Rejection::unsupportedNavigationKey, "Choose one of the supported navigation keys."},
        {Rejection::browserRequired, "Browser navigation requires a supported browser."},
    };
    for (const auto rejection : TessalControlProposalRejections::allCases()) {
        const auto error = ControlPlanningError::rejected(rejection);
        const std::string expectedEnglish = "The local AI proposal could not be used. " + english.at(rejection);
        EXPECT_EQ(error.detail(), english.at(rejection));
        EXPECT_EQ(error.modelFeedback(), expectedEnglish);

        defaults_->setString("TessalLanguage", "en");
        EXPECT_EQ(error.errorDescription(), expectedEnglish);

        // The error object was built before this switch, so errorDescription() must work out its
        // language when called; text stored at construction would still be English.
        defaults_->setString("TessalLanguage", "tr");
        // The expected Turkish text is assembled from the library's own functions. This checks
        // that the translated detail is placed in the translated frame, not the Turkish wording
        // itself.
        const std::string turkishDetail =
            TessalControlProposalRejections::detail(rejection, TessalResourceLanguage::turkish);
        EXPECT_EQ(error.errorDescription(),
                  TessalModelDomainText::controlInvalidProposal(turkishDetail, TessalResourceLanguage::turkish));
        EXPECT_EQ(error.message(), error.errorDescription());
        // The model is always told in English.
        EXPECT_EQ(error.modelFeedback(), expectedEnglish);
    }
}

TEST_F(ControlProposalLanguageTest, UnknownDetailIsShownUnchanged) {
    defaults_->setString("TessalLanguage", "tr");
    // This detail matches none of the known rejection sentences, so it cannot be mapped back to a
    // rejection and translated. The frame turns Turkish while the detail keeps its English words.
    const auto error = ControlPlanningError::invalidProposal("The reply was not JSON.");
    EXPECT_EQ(error.errorDescription(), TessalModelDomainText::controlInvalidProposal("The reply was not JSON.",
                                                                                      TessalResourceLanguage::turkish));
    EXPECT_EQ(error.modelFeedback(), "The local AI proposal could not be used. The reply was not JSON.");
}

TEST_F(ControlProposalLanguageTest, InvalidInstructionShowsTheGroupedLimit) {
    EXPECT_EQ(ControlPlanningError::invalidInstruction().errorDescription(),
              "Describe one action using at most 3,000 characters.");
    defaults_->setString("TessalLanguage", "tr");
    // Digit grouping follows the language: 3000 is shown as "3,000" in English and "3.000" in
    // Turkish. The model feedback below keeps the comma form even though Turkish is selected.
    EXPECT_NE(ControlPlanningError::invalidInstruction().errorDescription().find("3.000"), std::string::npos);
    EXPECT_EQ(ControlPlanningError::invalidInstruction().modelFeedback(),
              "Describe one action using at most 3,000 characters.");
    EXPECT_FALSE(ControlPlanningError::invalidInstruction() == ControlPlanningError::invalidProposal(""));
}

}  // namespace
}  // namespace tessal

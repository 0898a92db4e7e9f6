/*
 * Checks how a failed text recognition is condensed into a short list of domain and code pairs,
 * and how the image text errors word themselves. The helper chain() builds nested errors whose
 * domain and code reveal their depth, so the tests can see which causes were kept. The last test
 * switches the interface language partway through, so the order of its steps matters.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ModelDomain/Images/TessalImageTextError.h"
#include "ModelDomain/Images/TessalImageTextLimits.h"
#include "ModelDomain/Images/TessalImageTextRecognitionFailure.h"
#include "Platform/CodedError.h"
#include "TessalLocalization/LocalizationTestSupport.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

// An error of `depth` nested coded errors: domain "d0" code 0 outermost, then "d1"...
CodedError chain(int depth, int index = 0) {
    // Stays null for the innermost error, which ends the chain. The recursion builds the inner
    // errors first, so chain(2) is d0 wrapping d1.
    std::exception_ptr cause;
    if (index + 1 < depth) cause = std::make_exception_ptr(chain(depth, index + 1));
    return CodedError("d" + std::to_string(index), index, "failure", cause);
}

TEST(ImageTextRecognitionFailure, KeepsAtMostThreeCausesOfTheChain) {
    // The chain runs from d0 to d5. The outermost error supplies the domain and code, d1 to d3 are
    // kept as causes, and d4 and d5 are dropped.
    const TessalImageTextRecognitionFailure deep(chain(6));
    EXPECT_EQ(deep.domain(), "d0");
    EXPECT_EQ(deep.code(), 0);
    EXPECT_EQ(deep.underlying(), (std::vector<TessalImageTextFailureDiagnostic>{{"d1", 1}, {"d2", 2}, {"d3", 3}}));
    EXPECT_EQ(TessalImageTextRecognitionFailure(chain(2)).underlying(),
              (std::vector<TessalImageTextFailureDiagnostic>{{"d1", 1}}));
    EXPECT_TRUE(TessalImageTextRecognitionFailure(chain(1)).underlying().empty());
    // The limit of four counts the outermost error as well as its three causes.
    static_assert(TessalImageTextLimits::maximumFailureDiagnosticCount == 4);
}

TEST(ImageTextRecognitionFailure, AnyOtherErrorIsNamedByItsTypeAndEndsTheChain) {
    const CodedError wrapped("tessal.ocr", 7, "outer", std::make_exception_ptr(std::runtime_error("inner")));
    const TessalImageTextRecognitionFailure failure(wrapped);
    ASSERT_EQ(failure.underlying().size(), 1u);
    // An error without a code of its own gets its type name as the domain and 0 as the code.
    EXPECT_EQ(failure.underlying()[0], TessalImageTextFailureDiagnostic("std::runtime_error", 0));

    // A thrown int is not a std::exception, so it has no type to report and adds no entry.
    const CodedError notAnError("tessal.ocr", 7, "outer", std::make_exception_ptr(42));
    EXPECT_TRUE(TessalImageTextRecognitionFailure(notAnError).underlying().empty());

    // The same naming applies when the outermost error itself is not a coded one.
    EXPECT_EQ(TessalImageTextRecognitionFailure::fromError(std::make_exception_ptr(std::logic_error("x"))).domain(),
              "std::logic_error");
}

TEST(ImageTextRecognitionFailure, EqualityComparesAllFields) {
    EXPECT_EQ(TessalImageTextRecognitionFailure(chain(3)), TessalImageTextRecognitionFailure(chain(3)));
    // Both have domain d0 and code 0, so the list of causes is the only difference.
    EXPECT_NE(TessalImageTextRecognitionFailure(chain(3)), TessalImageTextRecognitionFailure(chain(2)));
    EXPECT_NE(TessalImageTextRecognitionFailure("a", 1), TessalImageTextRecognitionFailure("a", 2));
}

TEST(ImageTextErrors, DescribeThemselvesInTheInterfaceLanguage) {
    // Both helpers are set up before the first message is read, so the English texts do not depend
    // on the machine's language.
    test::ScopedStandardDefaults standard;
    test::ScopedPreferredLanguages preferred("en_US");
    EXPECT_EQ(TessalImageTextError(TessalImageTextError::Kind::noText).message(),
              "No text could be read from these images. Try a clearer image or choose a model with vision support.");
    EXPECT_EQ(TessalImageTextError(TessalImageTextError::Kind::textTooLong).message(),
              "The text in these images exceeds the OCR limit. Crop the images or attach fewer images.");
    // Names English explicitly, giving a reference text that both error types must share.
    const std::string failed = TessalModelDomainText::ocrRecognitionFailed(TessalResourceLanguage::english);
    EXPECT_EQ(TessalImageTextError(TessalImageTextError::Kind::recognitionFailed).message(), failed);
    EXPECT_EQ(TessalImageTextRecognitionFailure("d", 1).message(), failed);

    // The saved choice takes precedence over the preferred en_US, so the same failure now reads in
    // Turkish.
    standard.saveChoice(TessalResourceLanguage::turkish);
    EXPECT_EQ(TessalImageTextRecognitionFailure("d", 1).message(),
              TessalModelDomainText::ocrRecognitionFailed(TessalResourceLanguage::turkish));
    EXPECT_EQ(TessalImageTextError(TessalImageTextError::Kind::noText),
              TessalImageTextError(TessalImageTextError::Kind::noText));
}

}  // namespace
}  // namespace tessal

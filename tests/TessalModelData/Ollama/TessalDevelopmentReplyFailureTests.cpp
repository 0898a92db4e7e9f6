/*
 * Checks the record of why an Ollama development reply failed, and the error that carries it. The
 * summary is compared as one whole string, so the order, names and separators of its parts are
 * fixed here. The error has to read exactly like the one it wraps, while still handing out that
 * error and the diagnostic.
 */
#include <gtest/gtest.h>

#include <string>

#include "TessalLocalization/LocalizationTestSupport.h"
#include "TessalModelData/Ollama/TessalDevelopmentReplyFailure.h"

namespace tessal {
namespace {

TEST(OllamaReplyDiagnostic, SummaryIsOneLineOfMetrics) {
    TessalOllamaReplyDiagnostic diagnostic;
    diagnostic.attempt = 2;
    diagnostic.issue = TessalOllamaDevelopmentReplyIssue::outputLimitBeforeAnswer;
    // Filled by position: context tokens, output limit, message bytes, schema bytes. All four are
    // plain numbers, so a changed field order would still compile and swap them.
    diagnostic.request = {32768, 4096, 18000, 9000};
    diagnostic.response = {"length", 4096, 15000};
    EXPECT_EQ(diagnostic.summary(),
              "issue=outputLimitBeforeAnswer, adapter_attempt=2, done_reason=length, context_tokens=32768, "
              "output_limit=4096, message_bytes=18000, schema_bytes=9000, generated_tokens=4096, "
              "prompt_tokens=15000");
    // Attempt and request figures stay from above. Absent token counts must print as unknown, not
    // as 0.
    diagnostic.issue = TessalOllamaDevelopmentReplyIssue::emptyCompletion;
    diagnostic.response = {"other", std::nullopt, std::nullopt};
    EXPECT_EQ(diagnostic.summary(),
              "issue=emptyCompletion, adapter_attempt=2, done_reason=other, context_tokens=32768, output_limit=4096, "
              "message_bytes=18000, schema_bytes=9000, generated_tokens=unknown, prompt_tokens=unknown");
}

TEST(DevelopmentReplyFailure, DescribesItselfAsItsOriginalError) {
    test::ScopedStandardDefaults standard;
    test::ScopedPreferredLanguages preferred("en_US");
    const auto original =
        LocalAIError::invalidResponse("The local model finished without an answer or a native tool call.");
    const TessalDevelopmentReplyFailure failure(original, TessalOllamaReplyDiagnostic{});
    EXPECT_EQ(failure.message(), original.message());
    EXPECT_EQ(failure.errorDescription(), original.errorDescription());
    EXPECT_STREQ(failure.what(), original.message().c_str());
    EXPECT_EQ(failure.originalError(), original);
    EXPECT_EQ(failure.diagnostic(), TessalOllamaReplyDiagnostic{});
}

}  // namespace
}  // namespace tessal

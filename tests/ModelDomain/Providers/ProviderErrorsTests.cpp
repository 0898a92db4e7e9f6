/*
 * Checks the sentences that provider errors show, in English and in one translation per error
 * type. Expected English is written out in the case tables, while the translated text is read from
 * the string tables that ship with the program and filled in by a small helper. Errors that merely
 * carry a ready-made text have no table key and must look the same in each language tested. The
 * remaining tests cover equality and catching an error through the common base class.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/ResourceBundle.h"
#include "TessalLocalization/LocalizationTestSupport.h"
#include "TessalLocalization/TessalSharedResources.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using Language = TessalResourceLanguage;

// The text of `key` in a real string table, with "%@" filled by `argument`.
std::string tableText(std::string_view language, const std::string& key, const std::string& argument = {}) {
    const auto folder = TessalSharedResources::current().bundle()->path() / (std::string(language) + ".lproj");
    // Reading the table directly gives an expected value that does not pass through the error
    // classes under test.
    const auto table = nlohmann::json::parse(test::readFile(folder / "Localizable.json"));
    // A missing key makes at() throw, so a forgotten translation fails the test instead of
    // comparing as empty text.
    std::string text = table.at(key).get<std::string>();
    // Fills the first placeholder only, and leaves a text without one unchanged. For HTTP 402,
    // "%@" becomes "402".
    if (const auto at = text.find("%@"); at != std::string::npos) {
        text.replace(at, 2, argument);
    }
    return text;
}

// Gives each test its own standard defaults and a fixed preferred language. The system language
// choice then resolves to English, which is what the expected sentences rely on.
class ProviderErrorsTest : public ::testing::Test {
protected:
    test::ScopedStandardDefaults standard_;
    test::ScopedPreferredLanguages preferred_{"en_US"};
};

// One row per error. The argument is the payload as it appears inside the translated sentence, and
// is empty when that sentence takes none.
struct ProviderCase {
    ModelProviderError error;
    std::string english;
    std::string key;  // empty: the payload is shown unchanged
    std::string argument;
};

TEST_F(ProviderErrorsTest, ModelProviderErrorSentences) {
    // Codes 401 and 403 share the access sentence, while 402 between them and 404 use the general
    // one with the code inserted. The 10000 row shows that a code is printed without digit
    // grouping.
    const std::vector<ProviderCase> cases{
        {ModelProviderError::invalidSettings("Zaten var."), "Zaten var.", "", ""},
        {ModelProviderError::http(401), "The model server rejected access. Check the API key and permissions.",
         "modelDomainProviderAccessRejected", ""},
        {ModelProviderError::http(403), "The model server rejected access. Check the API key and permissions.",
         "modelDomainProviderAccessRejected", ""},
        {ModelProviderError::http(402), "The model server returned HTTP 402. Check the connection and supported API.",
         "modelDomainProviderHTTPError", "402"},
        {ModelProviderError::http(404), "The model server returned HTTP 404. Check the connection and supported API.",
         "modelDomainProviderHTTPError", "404"},
        {ModelProviderError::http(10000),
         "The model server returned HTTP 10000. Check the connection and supported API.",
         "modelDomainProviderHTTPError", "10000"},
        {ModelProviderError::invalidResponse("Malformed JSON."),
         "Could not read the model server response. Malformed JSON.", "modelDomainProviderInvalidResponse",
         "Malformed JSON."},
        {ModelProviderError::invalidEndpoint(),
         "Enter an HTTPS server URL, or an HTTP URL on this computer, without credentials, query parameters or "
         "fragments.",
         "modelDomainProviderInvalidEndpoint", ""},
        {ModelProviderError::invalidModel(), "Enter a model ID without spaces or control characters.",
         "modelDomainProviderInvalidModel", ""},
        {ModelProviderError::connectionFailed(),
         "Could not connect to the model server. Check its address and whether it is running.",
         "modelDomainProviderConnectionFailed", ""},
        {ModelProviderError::outputLimitReached(),
         "The model reached its output limit before completing the response. Try smaller file edits or increase the "
         "connection's output limit.",
         "modelDomainProviderOutputLimitReached", ""},
        {ModelProviderError::modelListUnavailable(),
         "This server does not provide model discovery. Enter its exact model ID manually.",
         "modelDomainProviderModelListUnavailable", ""},
        {ModelProviderError::unsupportedTools(),
         "Native tool calling could not be verified for this model. Use Chat, or choose a model that supports tools.",
         "modelDomainProviderUnsupportedTools", ""},
    };
    for (const ProviderCase& c : cases) {
        // The previous round ended with Turkish saved. Without this reset, the English comparison
        // would fail from the second case on.
        standard_.saveChoice(Language::system);
        EXPECT_EQ(c.error.message(), c.english);
        // Compared while the language still resolves to English; what() is not checked after the
        // switch to Turkish.
        EXPECT_STREQ(c.error.what(), c.english.c_str());
        const std::string turkish = c.key.empty() ? c.english : tableText("tr", c.key, c.argument);
        // Passes the language explicitly while the saved choice is still the system one, so the
        // argument has to take precedence.
        EXPECT_EQ(c.error.errorDescription(Language::turkish), turkish);
        standard_.saveChoice(Language::turkish);
        // The same error object now answers in Turkish, so message() follows the saved choice at
        // the time of the call.
        EXPECT_EQ(c.error.message(), turkish);
    }
}

struct LocalCase {
    LocalAIError error;
    std::string english;
    std::string key;
    std::string argument;
};

TEST_F(ProviderErrorsTest, LocalAIErrorSentences) {
    // An HTTP error has two forms. With an empty detail the status is shown, as in "returned error
    // 500"; with a detail that text replaces the number, and 500 no longer appears. The workspace
    // row is already in Ukrainian and must pass through unchanged even when English is selected.
    const std::vector<LocalCase> cases{
        {LocalAIError::modelNotInstalled("qwen3:8b"), "The model qwen3:8b is not downloaded to this computer.",
         "modelDomainOllamaModelNotInstalled", "qwen3:8b"},
        {LocalAIError::httpError(500, ""), "Local Ollama returned error 500.", "modelDomainOllamaHTTPError", "500"},
        {LocalAIError::httpError(1234, ""), "Local Ollama returned error 1234.", "modelDomainOllamaHTTPError", "1234"},
        {LocalAIError::httpError(500, "model requires more memory"), "Local Ollama: model requires more memory",
         "modelDomainOllamaHTTPDetail", "model requires more memory"},
        {LocalAIError::invalidResponse("Missing HTTP response."),
         "Could not read the local Ollama response. Missing HTTP response.", "modelDomainOllamaInvalidResponse",
         "Missing HTTP response."},
        {LocalAIError::workspace("Проєкт недоступний."), "Проєкт недоступний.", "", ""},
        {LocalAIError::invalidEndpoint(), "Tessal connects only to Ollama on this computer at http://127.0.0.1.",
         "modelDomainOllamaInvalidEndpoint", ""},
        {LocalAIError::invalidModelName(), "Enter a local Ollama model name, such as qwen3-coder:30b.",
         "modelDomainOllamaInvalidModelName", ""},
        {LocalAIError::cloudModelNotAllowed(), "Cloud models are disabled. Choose a model downloaded to this computer.",
         "modelDomainOllamaCloudModelNotAllowed", ""},
        {LocalAIError::connectionFailed(),
         "Cannot connect to local Ollama. Start Ollama on this computer and try again.",
         "modelDomainOllamaConnectionFailed", ""},
        {LocalAIError::incompleteStream(), "Ollama stopped responding before the result was complete. Try again.",
         "modelDomainOllamaIncompleteStream", ""},
    };
    for (const LocalCase& c : cases) {
        // This loop never saves a language choice, so the fixture's English setting holds for each
        // row.
        EXPECT_EQ(c.error.message(), c.english);
        const std::string ukrainian = c.key.empty() ? c.english : tableText("uk", c.key, c.argument);
        EXPECT_EQ(c.error.errorDescription(Language::ukrainian), ukrainian);
        // Guards the tables themselves: a translation that lost its "%@" would drop the payload
        // from the expected text as well, and the comparison above might not reveal it. For an
        // empty argument find returns 0, so those rows pass trivially.
        EXPECT_NE(ukrainian.find(c.argument), std::string::npos);
    }
}

TEST(ProviderErrors, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(ModelProviderError::connectionFailed(), ModelProviderError::connectionFailed());
    EXPECT_EQ(ModelProviderError::http(404), ModelProviderError::http(404));
    EXPECT_NE(ModelProviderError::http(404), ModelProviderError::http(500));
    EXPECT_NE(ModelProviderError::invalidSettings("a"), ModelProviderError::invalidSettings("b"));
    // The payloads are equal here, so the kind of error alone must make the two differ.
    EXPECT_NE(ModelProviderError::invalidSettings(""), ModelProviderError::invalidResponse(""));
    EXPECT_EQ(LocalAIError::httpError(500, "x"), LocalAIError::httpError(500, "x"));
    // Status and detail are varied one at a time, which shows that each takes part in the
    // comparison.
    EXPECT_NE(LocalAIError::httpError(500, "x"), LocalAIError::httpError(501, "x"));
    EXPECT_NE(LocalAIError::httpError(500, "x"), LocalAIError::httpError(500, "y"));
    EXPECT_NE(LocalAIError::workspace("a"), LocalAIError::invalidResponse("a"));
}

TEST_F(ProviderErrorsTest, CaughtAsTheCommonBase) {
    try {
        throw LocalAIError::httpError(404, "");
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Local Ollama returned error 404.");
    }
}

}  // namespace
}  // namespace tessal

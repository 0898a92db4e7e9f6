/*
 * Declares the functions that build user-facing error sentences for the model side of the program,
 * grouped by the area in which the error arises. A caller picks the function for its case, hands
 * over values already formatted as text, and gets back a std::string that owns its characters. The
 * functions take no error object and no shared handle, so the choice of message and the formatting
 * of its values rest with the caller. allMessages exposes the same table as data, for code that
 * has to walk over the messages instead of naming one.
 */
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "TessalLocalization/TessalMessage.h"
#include "TessalLocalization/TessalResourceLanguage.h"

// Messages of provider, settings, image, balance, development, routing, automation and
// control-proposal errors.
// A message without placeholders has two forms: `member()` in the saved language of the
// moment, `member(language)` in a given one. A message with placeholders takes its values
// in placeholder order and an optional language (absent: the saved choice).
namespace tessal::TessalModelDomainText {

// Local engine errors.
std::string ollamaModelNotInstalled(std::string_view modelName,
                                    std::optional<TessalResourceLanguage> language = std::nullopt);
// Has the same parameter types as ollamaHTTPError below, so the compiler cannot notice a status
// passed here or a detail passed there. The caller must choose by what it holds.
std::string ollamaHTTPDetail(std::string_view detail, std::optional<TessalResourceLanguage> language = std::nullopt);
std::string ollamaHTTPError(std::string_view status, std::optional<TessalResourceLanguage> language = std::nullopt);
// The reason arrives as finished text. A caller that fixes the language should make the reason in
// that same language first, or the sentence may mix two.
std::string ollamaInvalidResponse(std::string_view reason,
                                  std::optional<TessalResourceLanguage> language = std::nullopt);
// The pair is two overloads, not one default argument, so neither form accepts std::nullopt or a
// std::optional. A caller holding an optional language has to test it and call the matching form.
std::string ollamaInvalidEndpoint();
std::string ollamaInvalidEndpoint(TessalResourceLanguage language);
std::string ollamaInvalidModelName();
std::string ollamaInvalidModelName(TessalResourceLanguage language);
std::string ollamaCloudModelNotAllowed();
std::string ollamaCloudModelNotAllowed(TessalResourceLanguage language);
std::string ollamaConnectionFailed();
std::string ollamaConnectionFailed(TessalResourceLanguage language);
std::string ollamaIncompleteStream();
std::string ollamaIncompleteStream(TessalResourceLanguage language);

// Provider errors.
std::string providerAccessRejected();
std::string providerAccessRejected(TessalResourceLanguage language);
// The status is text, so a numeric code is formatted before the call. For 503,
// providerHTTPError(std::to_string(503)) works, because the temporary string lives until the call
// has returned.
std::string providerHTTPError(std::string_view status, std::optional<TessalResourceLanguage> language = std::nullopt);
// Takes its reason the same way as ollamaInvalidResponse. The two stay separate functions, so the
// caller decides whether the sentence is about the local engine or a provider.
std::string providerInvalidResponse(std::string_view reason,
                                    std::optional<TessalResourceLanguage> language = std::nullopt);
std::string providerInvalidEndpoint();
std::string providerInvalidEndpoint(TessalResourceLanguage language);
std::string providerInvalidModel();
std::string providerInvalidModel(TessalResourceLanguage language);
std::string providerConnectionFailed();
std::string providerConnectionFailed(TessalResourceLanguage language);
std::string providerOutputLimitReached();
std::string providerOutputLimitReached(TessalResourceLanguage language);
std::string providerModelListUnavailable();
std::string providerModelListUnavailable(TessalResourceLanguage language);
std::string providerUnsupportedTools();
std::string providerUnsupportedTools(TessalResourceLanguage language);

// Model settings of a connection.
std::string settingsContextRange(std::string_view minimum, std::string_view maximum,
                                 std::optional<TessalResourceLanguage> language = std::nullopt);
// Minimum comes first and maximum second, as in the other range messages. Both are string views,
// so swapped bounds still compile: for a range of 256 to 8192 the call is
// settingsOutputRange("256", "8192").
std::string settingsOutputRange(std::string_view minimum, std::string_view maximum,
                                std::optional<TessalResourceLanguage> language = std::nullopt);
// Carries no values, unlike the range messages around it. It concerns the relation between two
// settings, each of which may lie inside its own range.
std::string settingsOutputExceedsContext();
std::string settingsOutputExceedsContext(TessalResourceLanguage language);
// Fractional bounds need care in formatting, since the caller's digits are what this function
// receives. std::to_string(2.0) yields "2.000000", so a bound meant to read "2" or "0.5" has to be
// written out in that form beforehand.
std::string settingsTemperatureRange(std::string_view minimum, std::string_view maximum,
                                     std::optional<TessalResourceLanguage> language = std::nullopt);
// Follows the same order and formatting rule as settingsTemperatureRange. The two differ only in
// name, so a mixed-up call compiles and reports the wrong setting.
std::string settingsTopPRange(std::string_view minimum, std::string_view maximum,
                              std::optional<TessalResourceLanguage> language = std::nullopt);
std::string settingsThinkingConflict();
std::string settingsThinkingConflict(TessalResourceLanguage language);

// Image attachments and text recognition of images.
std::string imageInvalidRole();
std::string imageInvalidRole(TessalResourceLanguage language);
std::string imageTooMany();
std::string imageTooMany(TessalResourceLanguage language);
// The limit is given in megabytes, as text. A limit held in bytes is converted first: with
// 1,048,576 bytes to the megabyte, 20,971,520 bytes becomes "20".
std::string imageInvalidSize(std::string_view megabytes, std::optional<TessalResourceLanguage> language = std::nullopt);
// Uses the same unit and parameter type as imageInvalidSize. Take care to pass the limit that
// belongs to the whole request here and the limit for an image there.
std::string imageRequestTooLarge(std::string_view megabytes,
                                 std::optional<TessalResourceLanguage> language = std::nullopt);
std::string imageUnsupportedFormat();
std::string imageUnsupportedFormat(TessalResourceLanguage language);
std::string imageVisionUnsupported();
std::string imageVisionUnsupported(TessalResourceLanguage language);
std::string ocrNoText();
std::string ocrNoText(TessalResourceLanguage language);
std::string ocrRecognitionFailed();
std::string ocrRecognitionFailed(TessalResourceLanguage language);
std::string ocrTextTooLong();
std::string ocrTextTooLong(TessalResourceLanguage language);

// Account balances of a connection.
std::string balanceUnsupported();
// None of the balance messages has a placeholder. A status code or a provider's own explanation
// therefore cannot be passed through them, and a caller that wants to keep such detail must do so
// separately.
std::string balanceUnsupported(TessalResourceLanguage language);
std::string balanceMissingKey();
std::string balanceMissingKey(TessalResourceLanguage language);
std::string balanceAuthenticationFailed();
std::string balanceAuthenticationFailed(TessalResourceLanguage language);
std::string balanceRateLimited();
std::string balanceRateLimited(TessalResourceLanguage language);
std::string balanceTemporarilyUnavailable();
std::string balanceTemporarilyUnavailable(TessalResourceLanguage language);
std::string balanceNoKeyLimit();
std::string balanceNoKeyLimit(TessalResourceLanguage language);
std::string balanceInvalidResponse();
std::string balanceInvalidResponse(TessalResourceLanguage language);
std::string balanceConnectionFailed();
std::string balanceConnectionFailed(TessalResourceLanguage language);

// Development agent errors and why an installed model cannot serve development.
std::string developmentUnsupportedModel(std::string_view reason,
                                        std::optional<TessalResourceLanguage> language = std::nullopt);
// The reason is a complete text supplied by the caller. TessalAnthropicClient, for example, takes
// its reasons for an invalid tool from TessalModelDataText, already in a language, before it
// builds the error.
std::string developmentInvalidTool(std::string_view reason,
                                   std::optional<TessalResourceLanguage> language = std::nullopt);
std::string developmentInvalidGoal();
std::string developmentInvalidGoal(TessalResourceLanguage language);
std::string developmentNoCodingModel();
std::string developmentNoCodingModel(TessalResourceLanguage language);
std::string developmentAlreadyRunning();
std::string developmentAlreadyRunning(TessalResourceLanguage language);
std::string contextBudget();
std::string contextBudget(TessalResourceLanguage language);
// The catalog functions return plain strings, which fit the reason parameter of
// developmentUnsupportedModel. In a nested call such as
// developmentUnsupportedModel(catalogLocalTagsOnly(language), language), the inner string stays
// alive until the outer call returns, and naming the language twice keeps both parts alike.
std::string catalogLocalTagsOnly();
std::string catalogLocalTagsOnly(TessalResourceLanguage language);
std::string catalogModelReservedForChat();
std::string catalogModelReservedForChat(TessalResourceLanguage language);
std::string catalogNativeToolsUnavailable();
std::string catalogNativeToolsUnavailable(TessalResourceLanguage language);
std::string catalogNativeToolsUnverified();
std::string catalogNativeToolsUnverified(TessalResourceLanguage language);

// Request routing.
std::string routingClarification();
std::string routingClarification(TessalResourceLanguage language);
std::string routingInvalidRoute();
std::string routingInvalidRoute(TessalResourceLanguage language);
// The limit is in kilobytes here, not megabytes as in the image messages. With 1,024 bytes to the
// kilobyte, a limit of 65,536 bytes is passed as "64".
std::string routingInvalidText(std::string_view kilobytes,
                               std::optional<TessalResourceLanguage> language = std::nullopt);

// Planning of work in desktop applications.
std::string agentInvalidDecision(std::string_view reason,
                                 std::optional<TessalResourceLanguage> language = std::nullopt);
// The maximum counts characters, not bytes, and arrives as text. The two differ for Turkish and
// Ukrainian input, where a letter can take two bytes in UTF-8.
std::string agentInvalidGoal(std::string_view maximumCharacters,
                             std::optional<TessalResourceLanguage> language = std::nullopt);
std::string agentNoApplications();
std::string agentNoApplications(TessalResourceLanguage language);
std::string agentNoEligibleModel();
std::string agentNoEligibleModel(TessalResourceLanguage language);
std::string agentInputTooLarge();
std::string agentInputTooLarge(TessalResourceLanguage language);
std::string agentApplicationAlreadyRunning();
std::string agentApplicationAlreadyRunning(TessalResourceLanguage language);
std::string agentApplicationUnavailable();
std::string agentApplicationUnavailable(TessalResourceLanguage language);
std::string agentInspectAgain();
std::string agentInspectAgain(TessalResourceLanguage language);
std::string agentLaunchBeforeInspecting();
std::string agentLaunchBeforeInspecting(TessalResourceLanguage language);
std::string agentLaunchBrowser();
std::string agentLaunchBrowser(TessalResourceLanguage language);

// Control proposals and their rejections.
std::string controlInvalidProposal(std::string_view reason,
                                   std::optional<TessalResourceLanguage> language = std::nullopt);
// Has the same form as agentInvalidGoal, with its own limit. Formatting the constant that the
// check itself uses keeps the number shown to the user equal to the number enforced.
std::string controlInvalidInstruction(std::string_view maximumCharacters,
                                      std::optional<TessalResourceLanguage> language = std::nullopt);
// The rejections from here on return complete texts, so one can serve as the reason of
// controlInvalidProposal. As with the catalog reasons, both calls should name the same language.
std::string controlRejectApplicationOnly();
std::string controlRejectApplicationOnly(TessalResourceLanguage language);
std::string controlRejectApplicationRequired();
std::string controlRejectApplicationRequired(TessalResourceLanguage language);
std::string controlRejectBrowserRequired();
std::string controlRejectBrowserRequired(TessalResourceLanguage language);
std::string controlRejectElementMissingFromSnapshot();
std::string controlRejectElementMissingFromSnapshot(TessalResourceLanguage language);
std::string controlRejectElementOutsideSnapshot();
std::string controlRejectElementOutsideSnapshot(TessalResourceLanguage language);
std::string controlRejectElementRequired();
std::string controlRejectElementRequired(TessalResourceLanguage language);
std::string controlRejectExplanationRequired();
std::string controlRejectExplanationRequired(TessalResourceLanguage language);
std::string controlRejectInvalidTypedText();
std::string controlRejectInvalidTypedText(TessalResourceLanguage language);
// The only rejection with placeholders. Both bounds are in seconds, the shortest first, so a bound
// of 500 milliseconds is passed as "0.5" and not as "500".
std::string controlRejectInvalidWait(std::string_view shortestSeconds, std::string_view longestSeconds,
                                     std::optional<TessalResourceLanguage> language = std::nullopt);
std::string controlRejectInvalidWebURL();
std::string controlRejectInvalidWebURL(TessalResourceLanguage language);
std::string controlRejectUnexpectedApplication();
std::string controlRejectUnexpectedApplication(TessalResourceLanguage language);
std::string controlRejectUnsupportedFields();
std::string controlRejectUnsupportedFields(TessalResourceLanguage language);
std::string controlRejectUnsupportedNavigationKey();
std::string controlRejectUnsupportedNavigationKey(TessalResourceLanguage language);

// Every message of this table, in declaration order.
std::span<const TessalMessage> allMessages();

}  // namespace tessal::TessalModelDomainText

/*
 * Builds the user-facing text for model, provider, settings, image, balance, development,
 * catalogue, routing, agent and control outcomes. Each message is a constant that pairs a lookup
 * key with English fallback text. The public functions pass that pair to
 * TessalSharedResources::current(): through the text helper when the message has no placeholder,
 * and straight to format with the values when it has. An overload without a language sends
 * std::nullopt down the same path. The messages array repeats the constants for allMessages and
 * plays no part in the lookups, so a new message needs a constant, an array entry and its public
 * functions.
 */
#include "TessalLocalization/TessalModelDomainText.h"

#include "TessalLocalization/TessalSharedResources.h"

namespace tessal::TessalModelDomainText {

namespace {

// The first value is the key, the second the fallback. Keys follow the constant's name:
// "modelDomain", then the name with a capital and without "Message". The key is a plain string, so
// the compiler does not notice when it stops matching the translations. With the fallback text,
// the model name "qwen3-coder:30b" gives "The model qwen3-coder:30b is not downloaded to this
// computer."
constexpr TessalMessage ollamaModelNotInstalledMessage{"modelDomainOllamaModelNotInstalled",
                                                       "The model %@ is not downloaded to this computer."};
// A bare prefix with no end mark, so the detail supplies its own punctuation. It suits text that
// already explains the failure; ollamaHTTPErrorMessage below is the form for when there is just a
// status to show.
constexpr TessalMessage ollamaHTTPDetailMessage{"modelDomainOllamaHTTPDetail", "Local Ollama: %@"};
constexpr TessalMessage ollamaHTTPErrorMessage{"modelDomainOllamaHTTPError", "Local Ollama returned error %@."};
// The placeholder follows a finished sentence, so the reason should be a full sentence with its
// own end mark. A fragment such as "bad JSON" would stand alone after the full stop. The provider,
// development, agent and control messages that end in a placeholder are built the same way.
constexpr TessalMessage ollamaInvalidResponseMessage{"modelDomainOllamaInvalidResponse",
                                                     "Could not read the local Ollama response. %@"};
// The permitted address is written into the sentence instead of being passed in. If the rule about
// which endpoint is accepted changes, this text and its translations have to change with it.
constexpr TessalMessage ollamaInvalidEndpointMessage{
    "modelDomainOllamaInvalidEndpoint", "Tessal connects only to Ollama on this computer at http://127.0.0.1."};
// The model name in this text is an illustration for the user, not a default or a value that code
// here reads. It shows the expected shape, a name followed by a colon and a tag.
constexpr TessalMessage ollamaInvalidModelNameMessage{"modelDomainOllamaInvalidModelName",
                                                      "Enter a local Ollama model name, such as qwen3-coder:30b."};
constexpr TessalMessage ollamaCloudModelNotAllowedMessage{
    "modelDomainOllamaCloudModelNotAllowed", "Cloud models are disabled. Choose a model downloaded to this computer."};
constexpr TessalMessage ollamaConnectionFailedMessage{
    "modelDomainOllamaConnectionFailed",
    "Cannot connect to local Ollama. Start Ollama on this computer and try again."};
constexpr TessalMessage ollamaIncompleteStreamMessage{
    "modelDomainOllamaIncompleteStream", "Ollama stopped responding before the result was complete. Try again."};
// Shows no status number, unlike the HTTP message after it, because the advice is about the key
// and its permissions. A caller that wants the user to see the code has to use providerHTTPError
// instead.
constexpr TessalMessage providerAccessRejectedMessage{
    "modelDomainProviderAccessRejected", "The model server rejected access. Check the API key and permissions."};
// The word HTTP is already part of the sentence, so the value is the bare code: "503" gives "The
// model server returned HTTP 503." and passing "HTTP 503" would double the word.
constexpr TessalMessage providerHTTPErrorMessage{
    "modelDomainProviderHTTPError", "The model server returned HTTP %@. Check the connection and supported API."};
constexpr TessalMessage providerInvalidResponseMessage{"modelDomainProviderInvalidResponse",
                                                       "Could not read the model server response. %@"};
// Words several conditions at once: HTTPS in general, plain HTTP just for this computer, and no
// credentials, query or fragment in either case. One message serves whichever of them fails, so
// the user is not told which part of the URL to correct.
constexpr TessalMessage providerInvalidEndpointMessage{
    "modelDomainProviderInvalidEndpoint",
    "Enter an HTTPS server URL, or an HTTP URL on this computer, without credentials, query parameters or fragments."};
constexpr TessalMessage providerInvalidModelMessage{"modelDomainProviderInvalidModel",
                                                    "Enter a model ID without spaces or control characters."};
constexpr TessalMessage providerConnectionFailedMessage{
    "modelDomainProviderConnectionFailed",
    "Could not connect to the model server. Check its address and whether it is running."};
// The two adjacent literals are joined into one string by the compiler. The space after "the" at
// the end of the first piece keeps the words apart; without it the user would read
// "theconnection's". A comma between the pieces would turn them into two separate initialisers.
constexpr TessalMessage providerOutputLimitReachedMessage{
    "modelDomainProviderOutputLimitReached",
    "The model reached its output limit before completing the response. Try smaller file edits or increase the "
    "connection's output limit."};
// Describes a server that offers no list, not a failed connection, and so sends the user to manual
// entry. What is then typed in falls under the rule worded by providerInvalidModelMessage: no
// spaces and no control characters.
constexpr TessalMessage providerModelListUnavailableMessage{
    "modelDomainProviderModelListUnavailable",
    "This server does not provide model discovery. Enter its exact model ID manually."};
// Says that support could not be verified, not that the model lacks it. The catalogue group makes
// the same distinction for installed models, with one message for each case.
constexpr TessalMessage providerUnsupportedToolsMessage{
    "modelDomainProviderUnsupportedTools",
    "Native tool calling could not be verified for this model. Use Chat, or choose a model that supports tools."};
// Both placeholders look alike, so nothing but their order tells the lower bound from the upper
// one. The values "2048" and "32768" give "Context must be between 2048 and 32768 tokens." A
// translation that needs the upper bound first would have to be reworded to keep this order.
constexpr TessalMessage settingsContextRangeMessage{"modelDomainSettingsContextRange",
                                                    "Context must be between %@ and %@ tokens."};
constexpr TessalMessage settingsOutputRangeMessage{"modelDomainSettingsOutputRange",
                                                   "Maximum output must be between %@ and %@ tokens."};
// The wording is strict: by this sentence an output limit of 8192 with a context window of 8192 is
// not acceptable, while 8191 is. A check that reports this message should treat equality as a
// failure too.
constexpr TessalMessage settingsOutputExceedsContextMessage{"modelDomainSettingsOutputExceedsContext",
                                                            "Maximum output must be smaller than the context window."};
// These bounds can be fractions. They arrive as text, so the number of decimals and the decimal
// separator are whatever the caller wrote: "0" and "2" read differently from "0.0" and "2.0".
constexpr TessalMessage settingsTemperatureRangeMessage{"modelDomainSettingsTemperatureRange",
                                                        "Temperature must be between %@ and %@."};
constexpr TessalMessage settingsTopPRangeMessage{"modelDomainSettingsTopPRange", "Top P must be between %@ and %@."};
// Covers the case where both thinking settings are given together. The text asks for one of them
// to be dropped and does not say which one would win.
constexpr TessalMessage settingsThinkingConflictMessage{"modelDomainSettingsThinkingConflict",
                                                        "Choose either a thinking toggle or a thinking level."};
constexpr TessalMessage imageInvalidRoleMessage{"modelDomainImageInvalidRole",
                                                "Images can only be attached to user messages."};
// The limit of four is spelled out in the sentence, while the size limits below are placeholders.
// Raising the number of images therefore means editing this text and its translations, not just a
// constant elsewhere.
constexpr TessalMessage imageTooManyMessage{
    "modelDomainImageTooMany", "Attach up to four images in one request. Remove older images or start a new chat."};
// Covers two conditions in one sentence, an image with no data and an image over the size limit.
// The limit is shown in both cases, so the caller has to supply it even when the image is empty.
// The wording is inclusive: an image of exactly the stated size is allowed.
constexpr TessalMessage imageInvalidSizeMessage{"modelDomainImageInvalidSize",
                                                "Each image must contain data and be no larger than %@ MB."};
// This is about the images of a request taken together, where the message before it is about a
// single one. Three images that each pass the single limit can still lead here. The value reads as
// the limit that was exceeded, so passing the actual total would make the sentence untrue.
constexpr TessalMessage imageRequestTooLargeMessage{
    "modelDomainImageRequestTooLarge", "The attached images exceed %@ MB. Use smaller images or start a new chat."};
// Covers both a format outside the three named ones and data that does not match the declared
// format. A file labelled PNG that holds JPEG data is the second case, even though both formats
// are accepted.
constexpr TessalMessage imageUnsupportedFormatMessage{"modelDomainImageUnsupportedFormat",
                                                      "Attach a PNG, JPEG, or WebP image with matching image data."};
constexpr TessalMessage imageVisionUnsupportedMessage{
    "modelDomainImageVisionUnsupported",
    "This model does not advertise image understanding. Choose a model with vision support."};
// The three keys of this group write OCR in capitals while the constants begin with "ocr", so the
// usual step from name to key does not hold here. Deriving "modelDomainOcrNoText" from the
// constant's name would give a key that differs from the one used.
constexpr TessalMessage ocrNoTextMessage{
    "modelDomainOCRNoText",
    "No text could be read from these images. Try a clearer image or choose a model with vision support."};
constexpr TessalMessage ocrRecognitionFailedMessage{
    "modelDomainOCRRecognitionFailed",
    "Text recognition on this computer failed. Try another image or choose a model with vision support."};
// Gives no figure for the limit and offers remedies instead. It differs from ocrNoTextMessage,
// where nothing could be read, and from ocrRecognitionFailedMessage, where recognition itself
// failed.
constexpr TessalMessage ocrTextTooLongMessage{
    "modelDomainOCRTextTooLong",
    "The text in these images exceeds the OCR limit. Crop the images or attach fewer images."};
constexpr TessalMessage balanceUnsupportedMessage{"modelDomainBalanceUnsupported",
                                                  "This connection does not provide a supported balance endpoint."};
// The advice is to add a key, so it fits a key that is absent or unusable on this side. A refusal
// that comes from the provider has its own message next, which does not tell the user to add
// anything.
constexpr TessalMessage balanceMissingKeyMessage{"modelDomainBalanceMissingKey",
                                                 "Add a valid API key to check this connection's balance."};
constexpr TessalMessage balanceAuthenticationFailedMessage{"modelDomainBalanceAuthenticationFailed",
                                                           "The provider could not authorize the balance request."};
constexpr TessalMessage balanceRateLimitedMessage{"modelDomainBalanceRateLimited",
                                                  "The provider has limited balance requests. Try again later."};
constexpr TessalMessage balanceTemporarilyUnavailableMessage{
    "modelDomainBalanceTemporarilyUnavailable", "The provider's balance information is temporarily unavailable."};
// Informs instead of reporting a failure. The second sentence is needed because a key without a
// cap is easily taken for unlimited funds; a translation that drops it would mislead the user
// about the account.
constexpr TessalMessage balanceNoKeyLimitMessage{
    "modelDomainBalanceNoKeyLimit",
    "This API key has no spending limit. This does not indicate an unlimited account balance."};
// Means that an answer came back but could not be read. The message below it is the general one
// for a balance that could not be retrieved, so the two should stay apart when a caller maps its
// errors.
constexpr TessalMessage balanceInvalidResponseMessage{
    "modelDomainBalanceInvalidResponse", "The provider returned balance information that could not be read."};
constexpr TessalMessage balanceConnectionFailedMessage{"modelDomainBalanceConnectionFailed",
                                                       "Could not retrieve the provider's balance information."};
constexpr TessalMessage developmentUnsupportedModelMessage{"modelDomainDevelopmentUnsupportedModel",
                                                           "The selected model cannot run this development task. %@"};
constexpr TessalMessage developmentInvalidToolMessage{"modelDomainDevelopmentInvalidTool",
                                                      "The development tool request could not be used. %@"};
// Names no length limit, whereas agentInvalidGoalMessage shows one. A goal turned down for its
// length would leave the user here without that information.
constexpr TessalMessage developmentInvalidGoalMessage{"modelDomainDevelopmentInvalidGoal",
                                                      "Describe the development task."};
constexpr TessalMessage developmentNoCodingModelMessage{
    "modelDomainDevelopmentNoCodingModel",
    "No compatible local coding model is available. Download a coding model from Local AI Setup."};
constexpr TessalMessage developmentAlreadyRunningMessage{"modelDomainDevelopmentAlreadyRunning",
                                                         "A development task is already running in this workspace."};
// Concerns the size of a tool exchange, not the context range a user can configure, which
// settingsContextRangeMessage covers. The remedy offered is a narrower request, not a different
// setting.
constexpr TessalMessage contextBudgetMessage{
    "modelDomainContextBudget", "This tool exchange exceeds the local context budget. Narrow the requested change."};
constexpr TessalMessage catalogLocalTagsOnlyMessage{"modelDomainCatalogLocalTagsOnly",
                                                    "Only local model tags are supported."};
// The model in question works, but is kept for routing and chat. That sets it apart from the two
// messages below, which are about what the installed model can do.
constexpr TessalMessage catalogModelReservedForChatMessage{
    "modelDomainCatalogModelReservedForChat",
    "This lightweight model is reserved for routing and chat, not development."};
// States a known absence: the model does not advertise the feature. The next message covers the
// case where no answer could be established. Using this one for both would tell the user that a
// model lacks tools when that was not found out.
constexpr TessalMessage catalogNativeToolsUnavailableMessage{
    "modelDomainCatalogNativeToolsUnavailable", "The installed model does not advertise native tool calling."};
constexpr TessalMessage catalogNativeToolsUnverifiedMessage{
    "modelDomainCatalogNativeToolsUnverified", "Native tool support could not be verified for this installed model."};
// A question put to the user, not an error. It reads as a turn in the conversation, so a prefix
// such as "Error:" placed in front of it would not fit.
constexpr TessalMessage routingClarificationMessage{"modelDomainRoutingClarification",
                                                    "What would you like me to do on your computer?"};
constexpr TessalMessage routingInvalidRouteMessage{
    "modelDomainRoutingInvalidRoute",
    "The local model could not clearly distinguish a conversation from a computer task. Please rephrase your request."};
// "Under" is strict, so by this wording a message of exactly the stated size is already too long.
// The unit is part of the sentence: for a limit of 16384 bytes, counted at 1024 to the KB, the
// value is "16", not "16384" or "16 KB".
constexpr TessalMessage routingInvalidTextMessage{"modelDomainRoutingInvalidText", "Enter a message under %@ KB."};
constexpr TessalMessage agentInvalidDecisionMessage{"modelDomainAgentInvalidDecision",
                                                    "The local agent step could not be used. %@"};
// "At most" includes the limit itself, unlike "under" in routingInvalidTextMessage, and the unit
// is characters instead of KB. The same limit value cannot simply be moved from one message to the
// other.
constexpr TessalMessage agentInvalidGoalMessage{"modelDomainAgentInvalidGoal",
                                                "Describe a task using at most %@ characters."};
constexpr TessalMessage agentNoApplicationsMessage{"modelDomainAgentNoApplications",
                                                   "No supported applications are available for this task."};
constexpr TessalMessage agentNoEligibleModelMessage{"modelDomainAgentNoEligibleModel",
                                                    "Download a local chat model before starting an agent task."};
// The goal and the application list share one budget here, so a goal that was accepted before can
// fail once the list is longer. The user is asked to shorten the goal because that is the part
// they typed.
constexpr TessalMessage agentInputTooLargeMessage{
    "modelDomainAgentInputTooLarge",
    "This task and application list exceed the local context budget. Use a shorter goal."};
// The counterpart of agentLaunchBeforeInspectingMessage: this one answers a launch of something
// that already runs, the other an inspection or wait before anything was launched. Both name the
// step to take instead, so swapping them would point to the wrong step.
constexpr TessalMessage agentApplicationAlreadyRunningMessage{
    "modelDomainAgentApplicationAlreadyRunning", "Use activate or inspect for an application that is already running."};
constexpr TessalMessage agentApplicationUnavailableMessage{
    "modelDomainAgentApplicationUnavailable", "The proposed application is outside the available application list."};
// Applies to two different steps, acting on the application and reporting the task as done. In
// both cases the text asks for a fresh inspection first.
constexpr TessalMessage agentInspectAgainMessage{
    "modelDomainAgentInspectAgain", "Inspect this application again before acting on it or reporting completion."};
constexpr TessalMessage agentLaunchBeforeInspectingMessage{
    "modelDomainAgentLaunchBeforeInspecting", "Launch the selected application before inspecting or waiting for it."};
constexpr TessalMessage agentLaunchBrowserMessage{"modelDomainAgentLaunchBrowser",
                                                  "Launch the browser before navigating."};
constexpr TessalMessage controlInvalidProposalMessage{"modelDomainControlInvalidProposal",
                                                      "The local AI proposal could not be used. %@"};
constexpr TessalMessage controlInvalidInstructionMessage{"modelDomainControlInvalidInstruction",
                                                         "Describe one action using at most %@ characters."};
// This and the remaining messages of the table are complete sentences with their own end mark, so
// each can fill the trailing placeholder of controlInvalidProposalMessage. Together they read, for
// example, "The local AI proposal could not be used. Choose a running application first."
constexpr TessalMessage controlRejectApplicationOnlyMessage{"modelDomainControlRejectApplicationOnly",
                                                            "This action accepts only an application."};
constexpr TessalMessage controlRejectApplicationRequiredMessage{"modelDomainControlRejectApplicationRequired",
                                                                "Choose a running application first."};
constexpr TessalMessage controlRejectBrowserRequiredMessage{"modelDomainControlRejectBrowserRequired",
                                                            "Browser navigation requires a supported browser."};
// Close in wording to the message below but with a key of its own: here the element is not present
// in the snapshot, there the identifier lies outside it. controlRejectElementRequiredMessage
// covers a third case, a click that does not come with one element.
constexpr TessalMessage controlRejectElementMissingFromSnapshotMessage{
    "modelDomainControlRejectElementMissingFromSnapshot", "The element is not present in the reviewed snapshot."};
constexpr TessalMessage controlRejectElementOutsideSnapshotMessage{"modelDomainControlRejectElementOutsideSnapshot",
                                                                   "The element identifier is outside the snapshot."};
constexpr TessalMessage controlRejectElementRequiredMessage{"modelDomainControlRejectElementRequired",
                                                            "Click requires one element from the snapshot."};
constexpr TessalMessage controlRejectExplanationRequiredMessage{"modelDomainControlRejectExplanationRequired",
                                                                "A short explanation is required."};
// "Bounded" says that a length limit exists without giving it. The sentence joins three demands:
// limited length, plain text, and a text field as the target.
constexpr TessalMessage controlRejectInvalidTypedTextMessage{
    "modelDomainControlRejectInvalidTypedText", "Type requires bounded plain text in an application text field."};
// Takes the shortest wait first and the longest second. With "1" and "10" it gives "Wait requires
// 1 to 10 seconds and no other action payload." The last part is a second condition, so a wait of
// valid length can still be answered with this text.
constexpr TessalMessage controlRejectInvalidWaitMessage{"modelDomainControlRejectInvalidWait",
                                                        "Wait requires %@ to %@ seconds and no other action payload."};
constexpr TessalMessage controlRejectInvalidWebURLMessage{"modelDomainControlRejectInvalidWebURL",
                                                          "Open a complete HTTP or HTTPS URL in the selected browser."};
constexpr TessalMessage controlRejectUnexpectedApplicationMessage{"modelDomainControlRejectUnexpectedApplication",
                                                                  "The proposal targets a different application."};
constexpr TessalMessage controlRejectUnsupportedFieldsMessage{"modelDomainControlRejectUnsupportedFields",
                                                              "Unknown action fields are not supported."};
constexpr TessalMessage controlRejectUnsupportedNavigationKeyMessage{"modelDomainControlRejectUnsupportedNavigationKey",
                                                                     "Choose one of the supported navigation keys."};

// Holds copies of the constants above, in the same order. The compiler does not compare the two
// lists: a constant left out here is still found by its own function, and the gap shows only in
// code that walks allMessages. Because the elements are copies, compare entries by key and not by
// address.
constexpr TessalMessage messages[] = {
    ollamaModelNotInstalledMessage,
    ollamaHTTPDetailMessage,
    ollamaHTTPErrorMessage,
    ollamaInvalidResponseMessage,
    ollamaInvalidEndpointMessage,
    ollamaInvalidModelNameMessage,
    ollamaCloudModelNotAllowedMessage,
    ollamaConnectionFailedMessage,
    ollamaIncompleteStreamMessage,
    providerAccessRejectedMessage,
    providerHTTPErrorMessage,
    providerInvalidResponseMessage,
    providerInvalidEndpointMessage,
    providerInvalidModelMessage,
    providerConnectionFailedMessage,
    providerOutputLimitReachedMessage,
    providerModelListUnavailableMessage,
    providerUnsupportedToolsMessage,
    settingsContextRangeMessage,
    settingsOutputRangeMessage,
    settingsOutputExceedsContextMessage,
    settingsTemperatureRangeMessage,
    settingsTopPRangeMessage,
    settingsThinkingConflictMessage,
    imageInvalidRoleMessage,
    imageTooManyMessage,
    imageInvalidSizeMessage,
    imageRequestTooLargeMessage,
    imageUnsupportedFormatMessage,
    imageVisionUnsupportedMessage,
    ocrNoTextMessage,
    ocrRecognitionFailedMessage,
    ocrTextTooLongMessage,
    balanceUnsupportedMessage,
    balanceMissingKeyMessage,
    balanceAuthenticationFailedMessage,
    balanceRateLimitedMessage,
    balanceTemporarilyUnavailableMessage,
    balanceNoKeyLimitMessage,
    balanceInvalidResponseMessage,
    balanceConnectionFailedMessage,
    developmentUnsupportedModelMessage,
    developmentInvalidToolMessage,
    developmentInvalidGoalMessage,
    developmentNoCodingModelMessage,
    developmentAlreadyRunningMessage,
    contextBudgetMessage,
    catalogLocalTagsOnlyMessage,
    catalogModelReservedForChatMessage,
    catalogNativeToolsUnavailableMessage,
    catalogNativeToolsUnverifiedMessage,
    routingClarificationMessage,
    routingInvalidRouteMessage,
    routingInvalidTextMessage,
    agentInvalidDecisionMessage,
    agentInvalidGoalMessage,
    agentNoApplicationsMessage,
    agentNoEligibleModelMessage,
    agentInputTooLargeMessage,
    agentApplicationAlreadyRunningMessage,
    agentApplicationUnavailableMessage,
    agentInspectAgainMessage,
    agentLaunchBeforeInspectingMessage,
    agentLaunchBrowserMessage,
    controlInvalidProposalMessage,
    controlInvalidInstructionMessage,
    controlRejectApplicationOnlyMessage,
    controlRejectApplicationRequiredMessage,
    controlRejectBrowserRequiredMessage,
    controlRejectElementMissingFromSnapshotMessage,
    controlRejectElementOutsideSnapshotMessage,
    controlRejectElementRequiredMessage,
    controlRejectExplanationRequiredMessage,
    controlRejectInvalidTypedTextMessage,
    controlRejectInvalidWaitMessage,
    controlRejectInvalidWebURLMessage,
    controlRejectUnexpectedApplicationMessage,
    controlRejectUnsupportedFieldsMessage,
    controlRejectUnsupportedNavigationKeyMessage,
};

// Shared path for messages without placeholders. It has no parameter for values, so a message
// containing %@ has to go through format instead. The language is optional so that both public
// overloads can use it: a plain TessalResourceLanguage converts by itself, and std::nullopt stands
// for the saved choice.
std::string text(const TessalMessage& message, std::optional<TessalResourceLanguage> language) {
    // Asks for the current resources on each call and keeps nothing in this function, so a change
    // of the saved language can take effect on the next lookup. The fallback travels along with
    // the key, which means the English text is supplied by this table.
    return TessalSharedResources::current().string(message.key, message.fallback, language);
}

}  // namespace

// Pattern for the functions with placeholders. There is one overload with an optional language
// instead of two, and the value is taken as a view that has to stay valid for the length of the
// call. The result is a separate std::string.
std::string ollamaModelNotInstalled(std::string_view modelName, std::optional<TessalResourceLanguage> language) {
    // The key and the fallback have to come from the same constant. Both are plain members, so
    // mixing two constants compiles and would pair one message's translation with another's
    // English text. The braces build the list of values, one for each %@ in the text.
    return TessalSharedResources::current().format(ollamaModelNotInstalledMessage.key,
                                                   ollamaModelNotInstalledMessage.fallback, {modelName}, language);
}
std::string ollamaHTTPDetail(std::string_view detail, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(ollamaHTTPDetailMessage.key, ollamaHTTPDetailMessage.fallback,
                                                   {detail}, language);
}
// The status is inserted as it stands, so "500" gives "Local Ollama returned error 500." Text that
// brings its own explanation belongs in ollamaHTTPDetail.
std::string ollamaHTTPError(std::string_view status, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(ollamaHTTPErrorMessage.key, ollamaHTTPErrorMessage.fallback,
                                                   {status}, language);
}
std::string ollamaInvalidResponse(std::string_view reason, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(ollamaInvalidResponseMessage.key,
                                                   ollamaInvalidResponseMessage.fallback, {reason}, language);
}
// The form without arguments passes std::nullopt explicitly, which leaves the choice of language
// to the lookup. Reading the saved language here and passing it on would add a second place that
// knows about that setting.
std::string ollamaInvalidEndpoint() { return text(ollamaInvalidEndpointMessage, std::nullopt); }
std::string ollamaInvalidEndpoint(TessalResourceLanguage language) {
    return text(ollamaInvalidEndpointMessage, language);
}
std::string ollamaInvalidModelName() { return text(ollamaInvalidModelNameMessage, std::nullopt); }
std::string ollamaInvalidModelName(TessalResourceLanguage language) {
    return text(ollamaInvalidModelNameMessage, language);
}
std::string ollamaCloudModelNotAllowed() { return text(ollamaCloudModelNotAllowedMessage, std::nullopt); }
std::string ollamaCloudModelNotAllowed(TessalResourceLanguage language) {
    return text(ollamaCloudModelNotAllowedMessage, language);
}
std::string ollamaConnectionFailed() { return text(ollamaConnectionFailedMessage, std::nullopt); }
std::string ollamaConnectionFailed(TessalResourceLanguage language) {
    return text(ollamaConnectionFailedMessage, language);
}
std::string ollamaIncompleteStream() { return text(ollamaIncompleteStreamMessage, std::nullopt); }
std::string ollamaIncompleteStream(TessalResourceLanguage language) {
    return text(ollamaIncompleteStreamMessage, language);
}
std::string providerAccessRejected() { return text(providerAccessRejectedMessage, std::nullopt); }
std::string providerAccessRejected(TessalResourceLanguage language) {
    return text(providerAccessRejectedMessage, language);
}
// Needs a value, so it calls format directly and bypasses the text helper. The neighbouring
// functions without placeholders go through text; when a placeholder is added to one of them, its
// body has to move to this form as well.
std::string providerHTTPError(std::string_view status, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(providerHTTPErrorMessage.key, providerHTTPErrorMessage.fallback,
                                                   {status}, language);
}
// The reason is put into the sentence as supplied and is not looked up or translated here. If it
// is a message itself, the caller should fetch it in the same language that it passes to this
// function.
std::string providerInvalidResponse(std::string_view reason, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(providerInvalidResponseMessage.key,
                                                   providerInvalidResponseMessage.fallback, {reason}, language);
}
std::string providerInvalidEndpoint() { return text(providerInvalidEndpointMessage, std::nullopt); }
std::string providerInvalidEndpoint(TessalResourceLanguage language) {
    return text(providerInvalidEndpointMessage, language);
}
std::string providerInvalidModel() { return text(providerInvalidModelMessage, std::nullopt); }
std::string providerInvalidModel(TessalResourceLanguage language) {
    return text(providerInvalidModelMessage, language);
}
std::string providerConnectionFailed() { return text(providerConnectionFailedMessage, std::nullopt); }
std::string providerConnectionFailed(TessalResourceLanguage language) {
    return text(providerConnectionFailedMessage, language);
}
std::string providerOutputLimitReached() { return text(providerOutputLimitReachedMessage, std::nullopt); }
std::string providerOutputLimitReached(TessalResourceLanguage language) {
    return text(providerOutputLimitReachedMessage, language);
}
std::string providerModelListUnavailable() { return text(providerModelListUnavailableMessage, std::nullopt); }
std::string providerModelListUnavailable(TessalResourceLanguage language) {
    return text(providerModelListUnavailableMessage, language);
}
std::string providerUnsupportedTools() { return text(providerUnsupportedToolsMessage, std::nullopt); }
std::string providerUnsupportedTools(TessalResourceLanguage language) {
    return text(providerUnsupportedToolsMessage, language);
}
// Both bounds have the same type, so swapped arguments compile and produce a range that runs
// backwards, such as "between 32768 and 2048".
std::string settingsContextRange(std::string_view minimum, std::string_view maximum,
                                 std::optional<TessalResourceLanguage> language) {
    // The list must keep the order minimum, maximum, because the placeholders carry no numbers and
    // are filled from left to right.
    return TessalSharedResources::current().format(settingsContextRangeMessage.key,
                                                   settingsContextRangeMessage.fallback, {minimum, maximum}, language);
}
std::string settingsOutputRange(std::string_view minimum, std::string_view maximum,
                                std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(settingsOutputRangeMessage.key, settingsOutputRangeMessage.fallback,
                                                   {minimum, maximum}, language);
}
std::string settingsOutputExceedsContext() { return text(settingsOutputExceedsContextMessage, std::nullopt); }
std::string settingsOutputExceedsContext(TessalResourceLanguage language) {
    return text(settingsOutputExceedsContextMessage, language);
}
std::string settingsTemperatureRange(std::string_view minimum, std::string_view maximum,
                                     std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(
        settingsTemperatureRangeMessage.key, settingsTemperatureRangeMessage.fallback, {minimum, maximum}, language);
}
// Has the same signature as settingsTemperatureRange and differs only in the message it uses. Top
// P and temperature are separate settings, so the bounds of one should not be passed to the
// other's function.
std::string settingsTopPRange(std::string_view minimum, std::string_view maximum,
                              std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(settingsTopPRangeMessage.key, settingsTopPRangeMessage.fallback,
                                                   {minimum, maximum}, language);
}
std::string settingsThinkingConflict() { return text(settingsThinkingConflictMessage, std::nullopt); }
std::string settingsThinkingConflict(TessalResourceLanguage language) {
    return text(settingsThinkingConflictMessage, language);
}
std::string imageInvalidRole() { return text(imageInvalidRoleMessage, std::nullopt); }
std::string imageInvalidRole(TessalResourceLanguage language) { return text(imageInvalidRoleMessage, language); }
std::string imageTooMany() { return text(imageTooManyMessage, std::nullopt); }
std::string imageTooMany(TessalResourceLanguage language) { return text(imageTooManyMessage, language); }
// The unit is already in the sentence, so the value is a bare number: "10" reads "no larger than
// 10 MB". A limit kept in bytes has to be converted by the caller.
std::string imageInvalidSize(std::string_view megabytes, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(imageInvalidSizeMessage.key, imageInvalidSizeMessage.fallback,
                                                   {megabytes}, language);
}
// Expects the limit for the whole request. Its signature matches imageInvalidSize, so the compiler
// cannot tell when the limit for a single image is passed by mistake.
std::string imageRequestTooLarge(std::string_view megabytes, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(imageRequestTooLargeMessage.key,
                                                   imageRequestTooLargeMessage.fallback, {megabytes}, language);
}
std::string imageUnsupportedFormat() { return text(imageUnsupportedFormatMessage, std::nullopt); }
std::string imageUnsupportedFormat(TessalResourceLanguage language) {
    return text(imageUnsupportedFormatMessage, language);
}
std::string imageVisionUnsupported() { return text(imageVisionUnsupportedMessage, std::nullopt); }
std::string imageVisionUnsupported(TessalResourceLanguage language) {
    return text(imageVisionUnsupportedMessage, language);
}
std::string ocrNoText() { return text(ocrNoTextMessage, std::nullopt); }
std::string ocrNoText(TessalResourceLanguage language) { return text(ocrNoTextMessage, language); }
std::string ocrRecognitionFailed() { return text(ocrRecognitionFailedMessage, std::nullopt); }
std::string ocrRecognitionFailed(TessalResourceLanguage language) {
    return text(ocrRecognitionFailedMessage, language);
}
std::string ocrTextTooLong() { return text(ocrTextTooLongMessage, std::nullopt); }
std::string ocrTextTooLong(TessalResourceLanguage language) { return text(ocrTextTooLongMessage, language); }
std::string balanceUnsupported() { return text(balanceUnsupportedMessage, std::nullopt); }
std::string balanceUnsupported(TessalResourceLanguage language) { return text(balanceUnsupportedMessage, language); }
std::string balanceMissingKey() { return text(balanceMissingKeyMessage, std::nullopt); }
std::string balanceMissingKey(TessalResourceLanguage language) { return text(balanceMissingKeyMessage, language); }
std::string balanceAuthenticationFailed() { return text(balanceAuthenticationFailedMessage, std::nullopt); }
std::string balanceAuthenticationFailed(TessalResourceLanguage language) {
    return text(balanceAuthenticationFailedMessage, language);
}
std::string balanceRateLimited() { return text(balanceRateLimitedMessage, std::nullopt); }
std::string balanceRateLimited(TessalResourceLanguage language) { return text(balanceRateLimitedMessage, language); }
std::string balanceTemporarilyUnavailable() { return text(balanceTemporarilyUnavailableMessage, std::nullopt); }
std::string balanceTemporarilyUnavailable(TessalResourceLanguage language) {
    return text(balanceTemporarilyUnavailableMessage, language);
}
std::string balanceNoKeyLimit() { return text(balanceNoKeyLimitMessage, std::nullopt); }
std::string balanceNoKeyLimit(TessalResourceLanguage language) { return text(balanceNoKeyLimitMessage, language); }
std::string balanceInvalidResponse() { return text(balanceInvalidResponseMessage, std::nullopt); }
std::string balanceInvalidResponse(TessalResourceLanguage language) {
    return text(balanceInvalidResponseMessage, language);
}
std::string balanceConnectionFailed() { return text(balanceConnectionFailedMessage, std::nullopt); }
std::string balanceConnectionFailed(TessalResourceLanguage language) {
    return text(balanceConnectionFailedMessage, language);
}
// Since the fallback ends its own sentence before the placeholder, the catalogue messages fit as
// the reason. With catalogLocalTagsOnly it reads "The selected model cannot run this development
// task. Only local model tags are supported."
std::string developmentUnsupportedModel(std::string_view reason, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(developmentUnsupportedModelMessage.key,
                                                   developmentUnsupportedModelMessage.fallback, {reason}, language);
}
std::string developmentInvalidTool(std::string_view reason, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(developmentInvalidToolMessage.key,
                                                   developmentInvalidToolMessage.fallback, {reason}, language);
}
std::string developmentInvalidGoal() { return text(developmentInvalidGoalMessage, std::nullopt); }
std::string developmentInvalidGoal(TessalResourceLanguage language) {
    return text(developmentInvalidGoalMessage, language);
}
std::string developmentNoCodingModel() { return text(developmentNoCodingModelMessage, std::nullopt); }
std::string developmentNoCodingModel(TessalResourceLanguage language) {
    return text(developmentNoCodingModelMessage, language);
}
std::string developmentAlreadyRunning() { return text(developmentAlreadyRunningMessage, std::nullopt); }
std::string developmentAlreadyRunning(TessalResourceLanguage language) {
    return text(developmentAlreadyRunningMessage, language);
}
std::string contextBudget() { return text(contextBudgetMessage, std::nullopt); }
std::string contextBudget(TessalResourceLanguage language) { return text(contextBudgetMessage, language); }
std::string catalogLocalTagsOnly() { return text(catalogLocalTagsOnlyMessage, std::nullopt); }
std::string catalogLocalTagsOnly(TessalResourceLanguage language) {
    return text(catalogLocalTagsOnlyMessage, language);
}
std::string catalogModelReservedForChat() { return text(catalogModelReservedForChatMessage, std::nullopt); }
std::string catalogModelReservedForChat(TessalResourceLanguage language) {
    return text(catalogModelReservedForChatMessage, language);
}
std::string catalogNativeToolsUnavailable() { return text(catalogNativeToolsUnavailableMessage, std::nullopt); }
std::string catalogNativeToolsUnavailable(TessalResourceLanguage language) {
    return text(catalogNativeToolsUnavailableMessage, language);
}
std::string catalogNativeToolsUnverified() { return text(catalogNativeToolsUnverifiedMessage, std::nullopt); }
std::string catalogNativeToolsUnverified(TessalResourceLanguage language) {
    return text(catalogNativeToolsUnverifiedMessage, language);
}
std::string routingClarification() { return text(routingClarificationMessage, std::nullopt); }
std::string routingClarification(TessalResourceLanguage language) {
    return text(routingClarificationMessage, language);
}
std::string routingInvalidRoute() { return text(routingInvalidRouteMessage, std::nullopt); }
std::string routingInvalidRoute(TessalResourceLanguage language) { return text(routingInvalidRouteMessage, language); }
// Takes the size in KB as text, without the unit. The caller converts from bytes, and has to round
// so that the figure shown does not promise more than its check accepts.
std::string routingInvalidText(std::string_view kilobytes, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(routingInvalidTextMessage.key, routingInvalidTextMessage.fallback,
                                                   {kilobytes}, language);
}
std::string agentInvalidDecision(std::string_view reason, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(agentInvalidDecisionMessage.key,
                                                   agentInvalidDecisionMessage.fallback, {reason}, language);
}
// Has the same shape as controlInvalidInstruction further down, but the text there asks for one
// action and here for a task. Each caller passes its own limit; neither function holds one.
std::string agentInvalidGoal(std::string_view maximumCharacters, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(agentInvalidGoalMessage.key, agentInvalidGoalMessage.fallback,
                                                   {maximumCharacters}, language);
}
std::string agentNoApplications() { return text(agentNoApplicationsMessage, std::nullopt); }
std::string agentNoApplications(TessalResourceLanguage language) { return text(agentNoApplicationsMessage, language); }
std::string agentNoEligibleModel() { return text(agentNoEligibleModelMessage, std::nullopt); }
std::string agentNoEligibleModel(TessalResourceLanguage language) {
    return text(agentNoEligibleModelMessage, language);
}
std::string agentInputTooLarge() { return text(agentInputTooLargeMessage, std::nullopt); }
std::string agentInputTooLarge(TessalResourceLanguage language) { return text(agentInputTooLargeMessage, language); }
std::string agentApplicationAlreadyRunning() { return text(agentApplicationAlreadyRunningMessage, std::nullopt); }
std::string agentApplicationAlreadyRunning(TessalResourceLanguage language) {
    return text(agentApplicationAlreadyRunningMessage, language);
}
std::string agentApplicationUnavailable() { return text(agentApplicationUnavailableMessage, std::nullopt); }
std::string agentApplicationUnavailable(TessalResourceLanguage language) {
    return text(agentApplicationUnavailableMessage, language);
}
std::string agentInspectAgain() { return text(agentInspectAgainMessage, std::nullopt); }
std::string agentInspectAgain(TessalResourceLanguage language) { return text(agentInspectAgainMessage, language); }
std::string agentLaunchBeforeInspecting() { return text(agentLaunchBeforeInspectingMessage, std::nullopt); }
std::string agentLaunchBeforeInspecting(TessalResourceLanguage language) {
    return text(agentLaunchBeforeInspectingMessage, language);
}
std::string agentLaunchBrowser() { return text(agentLaunchBrowserMessage, std::nullopt); }
std::string agentLaunchBrowser(TessalResourceLanguage language) { return text(agentLaunchBrowserMessage, language); }
// The reason can come from one of the controlReject functions below, since they return full
// sentences. When a language is given, it has to be given to both calls, or the second half falls
// back to the saved choice.
std::string controlInvalidProposal(std::string_view reason, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(controlInvalidProposalMessage.key,
                                                   controlInvalidProposalMessage.fallback, {reason}, language);
}
std::string controlInvalidInstruction(std::string_view maximumCharacters,
                                      std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(
        controlInvalidInstructionMessage.key, controlInvalidInstructionMessage.fallback, {maximumCharacters}, language);
}
std::string controlRejectApplicationOnly() { return text(controlRejectApplicationOnlyMessage, std::nullopt); }
std::string controlRejectApplicationOnly(TessalResourceLanguage language) {
    return text(controlRejectApplicationOnlyMessage, language);
}
std::string controlRejectApplicationRequired() { return text(controlRejectApplicationRequiredMessage, std::nullopt); }
std::string controlRejectApplicationRequired(TessalResourceLanguage language) {
    return text(controlRejectApplicationRequiredMessage, language);
}
std::string controlRejectBrowserRequired() { return text(controlRejectBrowserRequiredMessage, std::nullopt); }
std::string controlRejectBrowserRequired(TessalResourceLanguage language) {
    return text(controlRejectBrowserRequiredMessage, language);
}
std::string controlRejectElementMissingFromSnapshot() {
    return text(controlRejectElementMissingFromSnapshotMessage, std::nullopt);
}
std::string controlRejectElementMissingFromSnapshot(TessalResourceLanguage language) {
    return text(controlRejectElementMissingFromSnapshotMessage, language);
}
std::string controlRejectElementOutsideSnapshot() {
    return text(controlRejectElementOutsideSnapshotMessage, std::nullopt);
}
std::string controlRejectElementOutsideSnapshot(TessalResourceLanguage language) {
    return text(controlRejectElementOutsideSnapshotMessage, language);
}
std::string controlRejectElementRequired() { return text(controlRejectElementRequiredMessage, std::nullopt); }
std::string controlRejectElementRequired(TessalResourceLanguage language) {
    return text(controlRejectElementRequiredMessage, language);
}
std::string controlRejectExplanationRequired() { return text(controlRejectExplanationRequiredMessage, std::nullopt); }
std::string controlRejectExplanationRequired(TessalResourceLanguage language) {
    return text(controlRejectExplanationRequiredMessage, language);
}
std::string controlRejectInvalidTypedText() { return text(controlRejectInvalidTypedTextMessage, std::nullopt); }
std::string controlRejectInvalidTypedText(TessalResourceLanguage language) {
    return text(controlRejectInvalidTypedTextMessage, language);
}
// The shorter bound comes first, following the text "Wait requires %@ to %@ seconds". Both are
// views of the same type, so the parameter names are the one guard against a swap.
std::string controlRejectInvalidWait(std::string_view shortestSeconds, std::string_view longestSeconds,
                                     std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(controlRejectInvalidWaitMessage.key,
                                                   controlRejectInvalidWaitMessage.fallback,
                                                   {shortestSeconds, longestSeconds}, language);
}
std::string controlRejectInvalidWebURL() { return text(controlRejectInvalidWebURLMessage, std::nullopt); }
std::string controlRejectInvalidWebURL(TessalResourceLanguage language) {
    return text(controlRejectInvalidWebURLMessage, language);
}
std::string controlRejectUnexpectedApplication() {
    return text(controlRejectUnexpectedApplicationMessage, std::nullopt);
}
std::string controlRejectUnexpectedApplication(TessalResourceLanguage language) {
    return text(controlRejectUnexpectedApplicationMessage, language);
}
std::string controlRejectUnsupportedFields() { return text(controlRejectUnsupportedFieldsMessage, std::nullopt); }
std::string controlRejectUnsupportedFields(TessalResourceLanguage language) {
    return text(controlRejectUnsupportedFieldsMessage, language);
}
std::string controlRejectUnsupportedNavigationKey() {
    return text(controlRejectUnsupportedNavigationKeyMessage, std::nullopt);
}
std::string controlRejectUnsupportedNavigationKey(TessalResourceLanguage language) {
    return text(controlRejectUnsupportedNavigationKeyMessage, language);
}

// The array converts to a span, which carries its length, so a new entry is counted without
// further changes. The array has static lifetime, which keeps the span valid for as long as the
// program runs. Callers get the raw keys and English fallbacks with %@ still in place, not
// translated or filled text.
std::span<const TessalMessage> allMessages() { return messages; }

}  // namespace tessal::TessalModelDomainText

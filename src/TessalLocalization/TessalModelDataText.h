/*
 * Declares free functions that turn a condition met while talking to a model, importing one or
 * using a saved connection into text for the user. The caller decides which condition holds and
 * calls the function named for it, so no lookup key appears at the call site. The text comes back
 * as a std::string the caller owns, so it outlives the arguments and does not follow a later
 * change of language. Values for placeholders go in as text views, or in one case as a number.
 * allMessages gives a read-only view over the whole set for code that has to walk it.
 */
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "TessalLocalization/TessalMessage.h"
#include "TessalLocalization/TessalResourceLanguage.h"

// Messages of the local engine client, the model importer, the cloud clients and the saved
// connections.
// A message without placeholders has two forms: `member()` in the saved language of the
// moment, `member(language)` in a given one. A message with placeholders takes its values
// in placeholder order and an optional language (absent: the saved choice).
namespace tessal::TessalModelDataText {

// Model lists, model metadata, downloads and the engine's streamed lines.
std::string malformedModelList();
// The language is a plain value here, not an optional, so std::nullopt cannot be passed. A caller
// that holds an optional language has to test it and pick one of the two overloads. Giving this
// parameter a default value would make the call with empty brackets ambiguous between the two
// forms.
std::string malformedModelList(TessalResourceLanguage language);
std::string modelListTooLarge();
// No limit is passed in, so the caller has no way to put its own limit into the sentence. The same
// holds for the other "too large" messages in this header. Where the number has to reach the user,
// the function takes it as a parameter, as ollamaMaximumContext does.
std::string modelListTooLarge(TessalResourceLanguage language);
std::string missingModelMetadataResponse();
std::string missingModelMetadataResponse(TessalResourceLanguage language);
std::string modelMetadataTooLarge();
std::string modelMetadataTooLarge(TessalResourceLanguage language);
std::string missingDownloadStatus();
std::string missingDownloadStatus(TessalResourceLanguage language);
std::string missingHTTPResponse();
std::string missingHTTPResponse(TessalResourceLanguage language);
std::string malformedStreamingData();
std::string malformedStreamingData(TessalResourceLanguage language);
std::string responseLineTooLarge();
std::string responseLineTooLarge(TessalResourceLanguage language);
std::string serverInferenceError();
std::string serverInferenceError(TessalResourceLanguage language);
std::string unsupportedMessageRole();
std::string unsupportedMessageRole(TessalResourceLanguage language);

// Chats, agent steps and structured replies of a local model.
std::string ollamaChatContextExceeded();
std::string ollamaChatContextExceeded(TessalResourceLanguage language);
std::string ollamaChatNoAnswer();
std::string ollamaChatNoAnswer(TessalResourceLanguage language);
// The number arrives as finished text, so digit grouping and units are settled by the caller:
// ollamaMaximumContext("8192") uses the saved language and ollamaMaximumContext("8192", language)
// a fixed one. The default argument belongs to this declaration and must not be repeated on the
// definition, which C++ rejects within the same scope.
std::string ollamaMaximumContext(std::string_view maximumContext,
                                 std::optional<TessalResourceLanguage> language = std::nullopt);
std::string ollamaNoAnswerOrTool();
// Close relatives of this message are separate functions: serverNoAnswerOrTool in the shared group
// and claudeNoAnswerOrTool in the Anthropic group. They have the same signatures, so calling the
// one of another client compiles without complaint and shows up only in the wording.
std::string ollamaNoAnswerOrTool(TessalResourceLanguage language);
std::string ollamaOutputLimitBeforeAnswer();
std::string ollamaOutputLimitBeforeAnswer(TessalResourceLanguage language);
std::string ollamaOutputLimitBeforeResponse();
std::string ollamaOutputLimitBeforeResponse(TessalResourceLanguage language);
std::string repeatedToolMarkup();
std::string repeatedToolMarkup(TessalResourceLanguage language);
std::string toolResponseTooLarge();
std::string toolResponseTooLarge(TessalResourceLanguage language);
std::string tooManyToolCalls();
std::string tooManyToolCalls(TessalResourceLanguage language);
std::string ollamaStructuredFallbackTooLarge();
std::string ollamaStructuredFallbackTooLarge(TessalResourceLanguage language);
std::string structuredContextExceeded();
std::string structuredContextExceeded(TessalResourceLanguage language);
std::string structuredResponseTooLarge();
std::string structuredResponseTooLarge(TessalResourceLanguage language);
std::string ollamaActionTooLarge();
std::string ollamaActionTooLarge(TessalResourceLanguage language);
std::string ollamaDecisionTooLarge();
std::string ollamaDecisionTooLarge(TessalResourceLanguage language);

// Model import from Ollama library pages, Hugging Face repositories and direct GGUF links.
std::string sourceArchitectureRejected();
std::string sourceArchitectureRejected(TessalResourceLanguage language);
// The status is text, not an integer. An int variable holding 404 does not convert to
// std::string_view, so the caller turns it into "404" first. The view has to stay valid for the
// duration of the call; a temporary std::string written in the argument list does, because it
// lives until the full expression ends.
std::string sourceHTTPStatus(std::string_view status, std::optional<TessalResourceLanguage> language = std::nullopt);
// The detail may itself be a message from this header, for instance
// sourceImportFailed(sourceInvalidGGUF(language), language). Pass the same language to both calls:
// if one is left to the saved choice and the other is fixed, the two halves of the sentence can
// come out in different languages.
std::string sourceImportFailed(std::string_view detail, std::optional<TessalResourceLanguage> language = std::nullopt);
std::string sourceImportIncomplete();
std::string sourceImportIncomplete(TessalResourceLanguage language);
std::string sourceInvalidGGUF();
std::string sourceInvalidGGUF(TessalResourceLanguage language);
std::string sourceInvalidLocalEndpoint();
std::string sourceInvalidLocalEndpoint(TessalResourceLanguage language);
std::string sourceInvalidMetadata();
std::string sourceInvalidMetadata(TessalResourceLanguage language);
std::string sourceInvalidURL();
std::string sourceInvalidURL(TessalResourceLanguage language);
std::string sourceMetadataTooLarge();
std::string sourceMetadataTooLarge(TessalResourceLanguage language);
std::string sourceModelAlreadyExists();
std::string sourceModelAlreadyExists(TessalResourceLanguage language);
std::string sourceNoVariants();
std::string sourceNoVariants(TessalResourceLanguage language);
std::string sourceSplitGGUF();
std::string sourceSplitGGUF(TessalResourceLanguage language);
std::string sourceUnsupported();
std::string sourceUnsupported(TessalResourceLanguage language);

// OpenAI Responses client; invalidInputTokenCount also serves the Anthropic token count.
std::string invalidInputTokenCount();
std::string invalidInputTokenCount(TessalResourceLanguage language);
std::string inputTokenResponseTooLarge();
std::string inputTokenResponseTooLarge(TessalResourceLanguage language);
std::string invalidNativeToolExchange();
std::string invalidNativeToolExchange(TessalResourceLanguage language);
std::string invalidResponseItem();
std::string invalidResponseItem(TessalResourceLanguage language);
std::string invalidStreamEvent();
std::string invalidStreamEvent(TessalResourceLanguage language);
std::string invalidStreamTextUpdate();
// Several stream messages have names that are easy to confuse: this one, invalidStreamEvent above
// it, invalidStreamingText in the shared group and claudeInvalidStreamContent. Each is its own
// function, so check the group before reusing one in another client.
std::string invalidStreamTextUpdate(TessalResourceLanguage language);
std::string inconsistentStreamAnswer();
std::string inconsistentStreamAnswer(TessalResourceLanguage language);
std::string interimCommentaryWithoutAnswer();
std::string interimCommentaryWithoutAnswer(TessalResourceLanguage language);
std::string missingCompletedResponse();
std::string missingCompletedResponse(TessalResourceLanguage language);
std::string missingIncompleteResponse();
std::string missingIncompleteResponse(TessalResourceLanguage language);
std::string modelBlockedByContentFilter();
std::string modelBlockedByContentFilter(TessalResourceLanguage language);
std::string modelDeclinedRequest();
std::string modelDeclinedRequest(TessalResourceLanguage language);
std::string modelIncompleteResponse();
std::string modelIncompleteResponse(TessalResourceLanguage language);
std::string openAIManagedSampling();
std::string openAIManagedSampling(TessalResourceLanguage language);
std::string oversizedResponse();
// Distinct from responseTooLarge in the Chat Completions group and from claudeResponseTooLarge,
// although the names describe nearly the same condition. A search for one of these names does not
// find the places that report the others.
std::string oversizedResponse(TessalResourceLanguage language);
std::string responseStreamIncomplete();
std::string responseStreamIncomplete(TessalResourceLanguage language);
std::string responseStreamTooLarge();
std::string responseStreamTooLarge(TessalResourceLanguage language);
std::string serverInvalidNativeToolCall();
std::string serverInvalidNativeToolCall(TessalResourceLanguage language);
std::string serverResponseError();
std::string serverResponseError(TessalResourceLanguage language);
std::string unsupportedOutputItem();
std::string unsupportedOutputItem(TessalResourceLanguage language);

// Chat Completions client and the replay of saved DeepSeek tool exchanges.
std::string answerTooLarge();
std::string answerTooLarge(TessalResourceLanguage language);
std::string deepSeekInvalidToolExchange();
std::string deepSeekInvalidToolExchange(TessalResourceLanguage language);
std::string emptyToolResponse();
std::string emptyToolResponse(TessalResourceLanguage language);
std::string invalidNativeToolCall();
// Differs by its missing prefix from serverInvalidNativeToolCall, which belongs to the Responses
// client group. Renaming or merging either one touches a different set of callers.
std::string invalidNativeToolCall(TessalResourceLanguage language);
std::string missingNativeToolCallID();
std::string missingNativeToolCallID(TessalResourceLanguage language);
std::string missingToolResultAssociation();
std::string missingToolResultAssociation(TessalResourceLanguage language);
std::string reasoningResponseTooLarge();
std::string reasoningResponseTooLarge(TessalResourceLanguage language);
std::string responseEndedEarly();
std::string responseEndedEarly(TessalResourceLanguage language);
std::string responseTooLarge();
std::string responseTooLarge(TessalResourceLanguage language);
std::string serverIncompleteAssistantResponse();
std::string serverIncompleteAssistantResponse(TessalResourceLanguage language);
std::string serverNoAnswer();
std::string serverNoAnswer(TessalResourceLanguage language);
std::string serverStreamError();
std::string serverStreamError(TessalResourceLanguage language);
std::string streamingEventTooLarge();
std::string streamingEventTooLarge(TessalResourceLanguage language);

// Shared by several cloud clients.
std::string invalidStreamingText();
std::string invalidStreamingText(TessalResourceLanguage language);
std::string invalidOrDuplicateToolCallIDs();
std::string invalidOrDuplicateToolCallIDs(TessalResourceLanguage language);
std::string serverNoAnswerOrTool();
std::string serverNoAnswerOrTool(TessalResourceLanguage language);
std::string serverPrintedToolMarkup();
std::string serverPrintedToolMarkup(TessalResourceLanguage language);
std::string toolUnavailableInMode();
std::string toolUnavailableInMode(TessalResourceLanguage language);

// Anthropic Messages client.
std::string claudeContinuationTooLarge();
std::string claudeContinuationTooLarge(TessalResourceLanguage language);
std::string claudeDeclinedRequest();
std::string claudeDeclinedRequest(TessalResourceLanguage language);
std::string claudeIncompleteResponse();
std::string claudeIncompleteResponse(TessalResourceLanguage language);
std::string claudeInvalidCatalogCursor();
std::string claudeInvalidCatalogCursor(TessalResourceLanguage language);
std::string claudeInvalidStreamContent();
std::string claudeInvalidStreamContent(TessalResourceLanguage language);
std::string claudeInvalidStreamEvent();
std::string claudeInvalidStreamEvent(TessalResourceLanguage language);
std::string claudeInvalidToolArguments();
std::string claudeInvalidToolArguments(TessalResourceLanguage language);
std::string claudeInvalidToolCall();
std::string claudeInvalidToolCall(TessalResourceLanguage language);
std::string claudeInvalidToolExchange();
std::string claudeInvalidToolExchange(TessalResourceLanguage language);
std::string claudeInvalidToolIDs();
std::string claudeInvalidToolIDs(TessalResourceLanguage language);
std::string claudeManagedControls();
std::string claudeManagedControls(TessalResourceLanguage language);
std::string claudeMessagesRequired();
std::string claudeMessagesRequired(TessalResourceLanguage language);
std::string claudeNoAnswerOrTool();
std::string claudeNoAnswerOrTool(TessalResourceLanguage language);
std::string claudeResponseTooLarge();
std::string claudeResponseTooLarge(TessalResourceLanguage language);
std::string claudeStreamError();
std::string claudeStreamError(TessalResourceLanguage language);
std::string claudeStreamIncomplete();
std::string claudeStreamIncomplete(TessalResourceLanguage language);
std::string claudeStreamTooLarge();
std::string claudeStreamTooLarge(TessalResourceLanguage language);
std::string claudeToolArgumentsTooLarge();
std::string claudeToolArgumentsTooLarge(TessalResourceLanguage language);
std::string claudeTooManyCatalogPages();
std::string claudeTooManyCatalogPages(TessalResourceLanguage language);
std::string claudeUnsupportedContent();
std::string claudeUnsupportedContent(TessalResourceLanguage language);
std::string claudeUnsupportedRole();
std::string claudeUnsupportedRole(TessalResourceLanguage language);

// Saved connections, API keys, provider errors and the tool catalogue.
std::string activeConnectionMissing();
std::string activeConnectionMissing(TessalResourceLanguage language);
std::string duplicateOrTooManyConnections();
std::string duplicateOrTooManyConnections(TessalResourceLanguage language);
std::string connectionFileTooLarge();
std::string connectionFileTooLarge(TessalResourceLanguage language);
// The limit is a number here, while the other placeholder messages in this header take text. The
// caller passes the raw value, such as 80, and the conversion to text happens behind this call.
// The type is signed and the declaration sets no range, so a sensible positive limit is up to the
// caller.
std::string connectionNameLimit(long long maximumCharacters,
                                std::optional<TessalResourceLanguage> language = std::nullopt);
std::string connectionThinkingUnavailable();
std::string connectionThinkingUnavailable(TessalResourceLanguage language);
std::string apiKeyTooLong();
std::string apiKeyTooLong(TessalResourceLanguage language);
std::string apiKeyUnsupportedCharacters();
std::string apiKeyUnsupportedCharacters(TessalResourceLanguage language);
std::string credentialUnavailable();
std::string credentialUnavailable(TessalResourceLanguage language);
std::string malformedJSON();
std::string malformedJSON(TessalResourceLanguage language);
std::string invalidToolCatalog();
// Position matters when the list grows. A message added after this one comes last in allMessages,
// while one inserted higher up shifts the position of those that follow it, so an index into that
// span is not a lasting way to identify a message.
std::string invalidToolCatalog(TessalResourceLanguage language);

// Every message of this table, in declaration order.
std::span<const TessalMessage> allMessages();

}  // namespace tessal::TessalModelDataText

/*
 * Produces the readable error and status texts about model servers, model sources and saved
 * connections in the interface language. A constant pairs a string-table key with English wording,
 * and a public function looks it up in the shared resources when called: plain messages go through
 * one private helper, while the four with a placeholder go straight to the formatter. The
 * constants are also gathered in one array, handed out at the end, so that a text already made can
 * be traced back to its key and made again after a change of language.
 */
#include "TessalLocalization/TessalModelDataText.h"

#include "TessalLocalization/TessalSharedResources.h"

namespace tessal::TessalModelDataText {

namespace {

// The key has to match the string tables letter for letter. The compiler cannot check that: a
// misspelt key finds nothing, and the reader gets the English wording beside it whatever language
// is chosen. Both views point at string literals, which live as long as the program, so the
// constants and their copies in the array below stay valid.
constexpr TessalMessage malformedModelListMessage{"modelDataMalformedModelList", "Malformed model list."};
// The "too large" texts name what was too big but not the limit, so a limit can change in the code
// that checks it without touching the wording or its translations.
constexpr TessalMessage modelListTooLargeMessage{"modelDataModelListTooLarge", "Model list is too large."};
// Texts that begin with "Missing" report absence. Data that arrived but could not be read has
// texts of its own, such as the "Malformed" ones, so the choice of constant tells the reader which
// of the two happened.
constexpr TessalMessage missingModelMetadataResponseMessage{"modelDataMissingModelMetadataResponse",
                                                            "Missing model metadata response."};
constexpr TessalMessage modelMetadataTooLargeMessage{"modelDataModelMetadataTooLarge", "Model metadata is too large."};
constexpr TessalMessage missingDownloadStatusMessage{"modelDataMissingDownloadStatus", "Missing download status."};
// Says that there was no HTTP response to look at. A model source that did answer, but with an
// error status, has sourceHTTPStatusMessage, which shows the status.
constexpr TessalMessage missingHTTPResponseMessage{"modelDataMissingHTTPResponse", "Missing HTTP response."};
// Several texts about bad streaming data lie close together in meaning, among them
// invalidStreamEventMessage and invalidStreamingTextMessage. An earlier text is recognised by its
// exact wording, so if two of them read the same, the first one in the array would stand for both.
constexpr TessalMessage malformedStreamingDataMessage{"modelDataMalformedStreamingData", "Malformed streaming data."};
// A single line, a streaming event, a whole response and a response stream have separate size
// texts, so the reader learns which of them went over its limit.
constexpr TessalMessage responseLineTooLargeMessage{"modelDataResponseLineTooLarge", "Response line is too large."};
// The wording carries no detail from the server because it has no placeholder for one. Adding a
// detail would need a placeholder here and in the tables, and a call to `format` instead of the
// plain helper.
constexpr TessalMessage serverInferenceErrorMessage{"modelDataServerInferenceError",
                                                    "The server reported an inference error."};
constexpr TessalMessage unsupportedMessageRoleMessage{"modelDataUnsupportedMessageRole", "Unsupported message role."};
// The compiler joins neighbouring literals without putting anything between them, so the space at
// the end of the first piece is what separates "choose" from "another". Rewrapping the text has to
// keep one space at the break.
constexpr TessalMessage ollamaChatContextExceededMessage{
    "modelDataOllamaChatContextExceeded",
    "This conversation exceeds the selected model's local context budget. Start a shorter conversation or choose "
    "another local model."};
// Speaks only of a visible answer, while ollamaNoAnswerOrToolMessage also mentions a native tool
// call. The second wording fits a round in which a tool call would have been a valid result too.
constexpr TessalMessage ollamaChatNoAnswerMessage{
    "modelDataOllamaChatNoAnswer",
    "The local model finished without a visible answer. Try a shorter request or another local model."};
// %@ takes a text, so the caller decides how the token count is written, including any grouping of
// its digits. A translation has to keep the placeholder, since a template without one has no place
// for the number.
constexpr TessalMessage ollamaMaximumContextMessage{
    "modelDataOllamaMaximumContext", "This model advertises a maximum context of %@ tokens. Choose a smaller context."};
constexpr TessalMessage ollamaNoAnswerOrToolMessage{
    "modelDataOllamaNoAnswerOrTool", "The local model finished without an answer or a native tool call."};
// The two output-limit texts differ in how far the model got: this one speaks of an answer that
// was not completed, the next one of neither an answer nor a native tool call being produced.
constexpr TessalMessage ollamaOutputLimitBeforeAnswerMessage{
    "modelDataOllamaOutputLimitBeforeAnswer", "The local model reached its output limit before completing its answer."};
constexpr TessalMessage ollamaOutputLimitBeforeResponseMessage{
    "modelDataOllamaOutputLimitBeforeResponse",
    "The local model reached its output limit before producing an answer or a native tool call."};
// The second sentence is a statement of fact to the user: nothing that was printed has been run.
// Return this text only from a path on which that holds. The same goes for
// serverPrintedToolMarkupMessage, which names the server instead of the model.
constexpr TessalMessage repeatedToolMarkupMessage{
    "modelDataRepeatedToolMarkup",
    "The model printed tool markup again instead of making a native tool call. No printed command was executed."};
constexpr TessalMessage toolResponseTooLargeMessage{"modelDataToolResponseTooLarge", "The tool response is too large."};
// The limit is part of the wording. If the permitted number of tools per round changes, this text
// and its entries in the string tables have to change with it, since no placeholder carries the
// number.
constexpr TessalMessage tooManyToolCallsMessage{"modelDataTooManyToolCalls", "Use at most four tools per round."};
// "Fallback" in this name means the structured-output fallback that the sentence speaks of, not
// the `fallback` member of TessalMessage, which is the English text used when no table has the
// key.
constexpr TessalMessage ollamaStructuredFallbackTooLargeMessage{
    "modelDataOllamaStructuredFallbackTooLarge",
    "The local structured-output fallback exceeds its context budget. Use a shorter task or snapshot."};
// Names no particular runtime, unlike the text above about the local structured-output fallback.
// It concerns the request that goes out, while structuredResponseTooLargeMessage concerns the
// reply that comes back.
constexpr TessalMessage structuredContextExceededMessage{
    "modelDataStructuredContextExceeded", "The structured request exceeds the selected model's context budget."};
constexpr TessalMessage structuredResponseTooLargeMessage{"modelDataStructuredResponseTooLarge",
                                                          "The structured response is too large."};
// The key names Ollama but the sentence does not, and the same is true of the next message. A
// reader of the text alone cannot tell which runtime was in use.
constexpr TessalMessage ollamaActionTooLargeMessage{"modelDataOllamaActionTooLarge",
                                                    "The proposed action is too large."};
constexpr TessalMessage ollamaDecisionTooLargeMessage{"modelDataOllamaDecisionTooLarge",
                                                      "The agent decision is too large."};
// From here to sourceUnsupportedMessage the texts concern finding, downloading and importing a
// model rather than talking to one. Their keys share the prefix modelDataSource, which keeps them
// together in a sorted table.
constexpr TessalMessage sourceArchitectureRejectedMessage{
    "modelDataSourceArchitectureRejected",
    "The runtime rejected this model's architecture or GGUF data. Check Ollama's compatibility with this model."};
// The status is a %@ text and not an integer placeholder, so it appears with the characters the
// caller supplies and no number formatting touches it.
constexpr TessalMessage sourceHTTPStatusMessage{
    "modelDataSourceHTTPStatus",
    "The model source returned HTTP %@. Check the URL and whether the model is publicly accessible."};
// The placeholder follows a finished sentence, so the detail should read as a sentence of its own.
// It comes from the caller and is not translated here: only the part before it changes with the
// language.
constexpr TessalMessage sourceImportFailedMessage{"modelDataSourceImportFailed",
                                                  "Ollama could not import the model. %@"};
constexpr TessalMessage sourceImportIncompleteMessage{"modelDataSourceImportIncomplete",
                                                      "The runtime stopped before confirming success."};
// An HTML page or a Git LFS pointer can be downloaded without any transfer error, so the text
// directs the reader to the content of the file and not to the connection.
constexpr TessalMessage sourceInvalidGGUFMessage{"modelDataSourceInvalidGGUF",
                                                 "The downloaded file is not a supported GGUF model. It may be an HTML "
                                                 "page, a Git LFS pointer, or an incomplete download."};
constexpr TessalMessage sourceInvalidLocalEndpointMessage{
    "modelDataSourceInvalidLocalEndpoint", "Model files can be imported only into Ollama running on this computer."};
constexpr TessalMessage sourceInvalidMetadataMessage{"modelDataSourceInvalidMetadata",
                                                     "The model source returned unreadable variant information."};
// Spells out the accepted form of a URL: HTTPS, and no username, password or fragment. The
// sentence has to stay in step with the check that leads to it, or a user who follows the advice
// is refused again.
constexpr TessalMessage sourceInvalidURLMessage{"modelDataSourceInvalidURL",
                                                "Enter an HTTPS model URL without a username, password, or fragment."};
// The name says "too large", but the wording speaks of too many files, which is why its advice is
// to narrow the folder or to name one file directly.
constexpr TessalMessage sourceMetadataTooLargeMessage{
    "modelDataSourceMetadataTooLarge",
    "The source contains too many files. Use a more specific repository folder or a direct GGUF URL."};
// Tells the user that another name keeps the installed model, so the text belongs on a path that
// stops before the existing model is replaced.
constexpr TessalMessage sourceModelAlreadyExistsMessage{
    "modelDataSourceModelAlreadyExists",
    "That local model name already exists. Choose another name to keep the installed model."};
constexpr TessalMessage sourceNoVariantsMessage{"modelDataSourceNoVariants",
                                                "This source did not publish any supported model variants. Try a "
                                                "public GGUF repository or an exact Ollama model tag."};
// The last clause describes the present state of the importer. It becomes untrue as soon as split
// models can be imported, so such a change has to revisit this text and its translations.
constexpr TessalMessage sourceSplitGGUFMessage{"modelDataSourceSplitGGUF",
                                               "This is one part of a split GGUF model. Choose a single-file GGUF "
                                               "variant; importing split models is not supported yet."};
// The list of sources is what the user will try next. A newly accepted kind of source has to be
// added to this sentence and to the string tables, or users will not learn of it here.
constexpr TessalMessage sourceUnsupportedMessage{
    "modelDataSourceUnsupported",
    "Use an Ollama model page, a public Hugging Face GGUF repository, or a direct .gguf download URL."};
// Concerns the value of the count. The next message concerns the size of the reply that carries
// it.
constexpr TessalMessage invalidInputTokenCountMessage{"modelDataInvalidInputTokenCount",
                                                      "The server returned an invalid input token count."};
constexpr TessalMessage inputTokenResponseTooLargeMessage{"modelDataInputTokenResponseTooLarge",
                                                          "The input token count response is too large."};
// The problem named here lies in the conversation itself. A bad item or tool call in a server's
// reply has invalidResponseItemMessage or serverInvalidNativeToolCallMessage instead.
constexpr TessalMessage invalidNativeToolExchangeMessage{
    "modelDataInvalidNativeToolExchange", "The conversation contains an invalid or incomplete native tool exchange."};
constexpr TessalMessage invalidResponseItemMessage{"modelDataInvalidResponseItem",
                                                   "The server returned an invalid response item."};
constexpr TessalMessage invalidStreamEventMessage{"modelDataInvalidStreamEvent",
                                                  "The stream contains an invalid event."};
constexpr TessalMessage invalidStreamTextUpdateMessage{"modelDataInvalidStreamTextUpdate",
                                                       "The stream contains an invalid text update."};
// For a stream that did reach an end but whose text does not add up. A stream that stops short has
// responseStreamIncompleteMessage.
constexpr TessalMessage inconsistentStreamAnswerMessage{
    "modelDataInconsistentStreamAnswer", "The response stream did not finish with a consistent text answer."};
constexpr TessalMessage interimCommentaryWithoutAnswerMessage{
    "modelDataInterimCommentaryWithoutAnswer",
    "The model returned interim commentary without a final answer or tool call."};
// This message and the next differ by "completed" against "incomplete" in key, name and wording.
// Exchanging them compiles without complaint and shows a plausible but wrong sentence, so check
// constant, key and function together when editing either.
constexpr TessalMessage missingCompletedResponseMessage{"modelDataMissingCompletedResponse",
                                                        "The completed response is missing."};
constexpr TessalMessage missingIncompleteResponseMessage{"modelDataMissingIncompleteResponse",
                                                         "The incomplete response is missing."};
// Three outcomes without a full answer are kept apart: stopped by a content filter, declined by
// the model, and simply left incomplete. Only the first gives the user a reason.
constexpr TessalMessage modelBlockedByContentFilterMessage{
    "modelDataModelBlockedByContentFilter", "The model could not complete this request because of a content filter."};
constexpr TessalMessage modelDeclinedRequestMessage{"modelDataModelDeclinedRequest",
                                                    "The model declined this request."};
constexpr TessalMessage modelIncompleteResponseMessage{"modelDataModelIncompleteResponse",
                                                       "The model did not complete the response."};
// The two settings are named by their labels, so renaming either control calls for new wording
// here and in the string tables.
constexpr TessalMessage openAIManagedSamplingMessage{
    "modelDataOpenAIManagedSampling",
    "This OpenAI connection uses model-managed sampling. Clear Temperature and Top P to use it."};
constexpr TessalMessage oversizedResponseMessage{"modelDataOversizedResponse", "The response is too large."};
// Has near twins: responseEndedEarlyMessage says "response" where this says "response stream", and
// claudeStreamIncompleteMessage adds the provider. One extra word is enough to keep them distinct,
// because recognition compares the complete text.
constexpr TessalMessage responseStreamIncompleteMessage{"modelDataResponseStreamIncomplete",
                                                        "The response stream ended before completion."};
constexpr TessalMessage responseStreamTooLargeMessage{"modelDataResponseStreamTooLarge",
                                                      "The response stream is too large."};
constexpr TessalMessage serverInvalidNativeToolCallMessage{"modelDataServerInvalidNativeToolCall",
                                                           "The server returned an invalid native tool call."};
constexpr TessalMessage serverResponseErrorMessage{"modelDataServerResponseError",
                                                   "The server reported a response error."};
constexpr TessalMessage unsupportedOutputItemMessage{"modelDataUnsupportedOutputItem",
                                                     "The response contains an unsupported output item."};
constexpr TessalMessage answerTooLargeMessage{"modelDataAnswerTooLarge", "The answer is too large."};
// One sentence covers two causes, an invalid exchange and one that is too large, so the text alone
// does not tell which applied.
constexpr TessalMessage deepSeekInvalidToolExchangeMessage{"modelDataDeepSeekInvalidToolExchange",
                                                           "The saved DeepSeek tool exchange is invalid or too large."};
constexpr TessalMessage emptyToolResponseMessage{"modelDataEmptyToolResponse", "The tool response contains no calls."};
constexpr TessalMessage invalidNativeToolCallMessage{"modelDataInvalidNativeToolCall", "Invalid native tool call."};
constexpr TessalMessage missingNativeToolCallIDMessage{"modelDataMissingNativeToolCallID",
                                                       "Missing native tool call ID."};
// In a tool exchange a result has to say which call it answers. This text is for a result without
// that link, the one above for a call without an ID to link to.
constexpr TessalMessage missingToolResultAssociationMessage{"modelDataMissingToolResultAssociation",
                                                            "Missing tool result association."};
constexpr TessalMessage reasoningResponseTooLargeMessage{"modelDataReasoningResponseTooLarge",
                                                         "The reasoning response is too large."};
constexpr TessalMessage responseEndedEarlyMessage{"modelDataResponseEndedEarly",
                                                  "The response ended before completion."};
constexpr TessalMessage responseTooLargeMessage{"modelDataResponseTooLarge", "Response is too large."};
constexpr TessalMessage serverIncompleteAssistantResponseMessage{
    "modelDataServerIncompleteAssistantResponse", "The server did not finish a complete assistant response."};
// Apart from the full stop, this is the beginning of serverNoAnswerOrToolMessage. A test for a
// common prefix would confuse the two, while the test for equality in remadeInSavedLanguage keeps
// them apart.
constexpr TessalMessage serverNoAnswerMessage{"modelDataServerNoAnswer", "The server returned no visible answer."};
constexpr TessalMessage serverStreamErrorMessage{"modelDataServerStreamError",
                                                 "The server reported a streaming error."};
constexpr TessalMessage streamingEventTooLargeMessage{"modelDataStreamingEventTooLarge",
                                                      "Streaming event is too large."};
constexpr TessalMessage invalidStreamingTextMessage{"modelDataInvalidStreamingText", "Invalid streaming text."};
// With two calls under one ID, a tool result could not be assigned to one of them, so duplicates
// are reported together with IDs that are invalid in themselves.
constexpr TessalMessage invalidOrDuplicateToolCallIDsMessage{"modelDataInvalidOrDuplicateToolCallIDs",
                                                             "Invalid or duplicate tool call IDs."};
constexpr TessalMessage serverNoAnswerOrToolMessage{"modelDataServerNoAnswerOrTool",
                                                    "The server returned no visible answer or tool call."};
constexpr TessalMessage serverPrintedToolMarkupMessage{
    "modelDataServerPrintedToolMarkup",
    "The server printed tool markup instead of returning native tool calls. No printed command was executed."};
constexpr TessalMessage toolUnavailableInModeMessage{"modelDataToolUnavailableInMode",
                                                     "The server requested a tool unavailable in this mode."};
// From here to claudeUnsupportedRoleMessage the wording names Claude. Several of these texts have
// a general counterpart above, for example claudeDeclinedRequestMessage and
// modelDeclinedRequestMessage. The keys are separate, so a change of wording or translation in one
// does not reach the other.
constexpr TessalMessage claudeContinuationTooLargeMessage{"modelDataClaudeContinuationTooLarge",
                                                          "The Claude continuation is too large."};
constexpr TessalMessage claudeDeclinedRequestMessage{"modelDataClaudeDeclinedRequest", "Claude declined this request."};
constexpr TessalMessage claudeIncompleteResponseMessage{"modelDataClaudeIncompleteResponse",
                                                        "Claude did not return a complete response."};
// Belongs with claudeTooManyCatalogPagesMessage: both concern a model list that comes in pages,
// where a cursor marks the place from which to go on.
constexpr TessalMessage claudeInvalidCatalogCursorMessage{"modelDataClaudeInvalidCatalogCursor",
                                                          "Invalid Claude model list cursor."};
constexpr TessalMessage claudeInvalidStreamContentMessage{"modelDataClaudeInvalidStreamContent",
                                                          "Claude returned an invalid streaming content update."};
constexpr TessalMessage claudeInvalidStreamEventMessage{"modelDataClaudeInvalidStreamEvent",
                                                        "Claude returned an invalid or incomplete streaming event."};
// Malformed arguments are reported here, and arguments that exceed their size limit in
// claudeToolArgumentsTooLargeMessage. Keeping the two apart tells the reader whether the content
// or the amount was the trouble.
constexpr TessalMessage claudeInvalidToolArgumentsMessage{"modelDataClaudeInvalidToolArguments",
                                                          "Claude returned malformed native tool arguments."};
constexpr TessalMessage claudeInvalidToolCallMessage{"modelDataClaudeInvalidToolCall",
                                                     "Claude returned an invalid native tool call."};
constexpr TessalMessage claudeInvalidToolExchangeMessage{
    "modelDataClaudeInvalidToolExchange", "The conversation contains an invalid or incomplete Claude tool exchange."};
constexpr TessalMessage claudeInvalidToolIDsMessage{"modelDataClaudeInvalidToolIDs",
                                                    "Invalid or duplicate Claude tool call IDs."};
// Covers thinking controls as well as sampling. Its OpenAI counterpart speaks of sampling alone
// and also tells the user which settings to clear.
constexpr TessalMessage claudeManagedControlsMessage{"modelDataClaudeManagedControls",
                                                     "Claude uses model-managed sampling and thinking controls."};
constexpr TessalMessage claudeMessagesRequiredMessage{"modelDataClaudeMessagesRequired",
                                                      "Claude requires at least one conversation message."};
constexpr TessalMessage claudeNoAnswerOrToolMessage{"modelDataClaudeNoAnswerOrTool",
                                                    "Claude returned no visible answer or tool call."};
constexpr TessalMessage claudeResponseTooLargeMessage{"modelDataClaudeResponseTooLarge",
                                                      "The Claude response is too large."};
constexpr TessalMessage claudeStreamErrorMessage{"modelDataClaudeStreamError",
                                                 "Claude reported a response stream error."};
constexpr TessalMessage claudeStreamIncompleteMessage{"modelDataClaudeStreamIncomplete",
                                                      "The Claude response stream ended before completion."};
constexpr TessalMessage claudeStreamTooLargeMessage{"modelDataClaudeStreamTooLarge",
                                                    "The Claude response stream is too large."};
constexpr TessalMessage claudeToolArgumentsTooLargeMessage{"modelDataClaudeToolArgumentsTooLarge",
                                                           "Claude returned oversized native tool arguments."};
constexpr TessalMessage claudeTooManyCatalogPagesMessage{"modelDataClaudeTooManyCatalogPages",
                                                         "The Claude model list has too many pages."};
constexpr TessalMessage claudeUnsupportedContentMessage{"modelDataClaudeUnsupportedContent",
                                                        "Claude returned an unsupported content block."};
constexpr TessalMessage claudeUnsupportedRoleMessage{"modelDataClaudeUnsupportedRole",
                                                     "Unsupported Claude message role."};
// From here to credentialUnavailableMessage the texts concern the saved connections and their
// keys, so the cure lies in the user's own settings and not in a new request to the model.
constexpr TessalMessage activeConnectionMissingMessage{"modelDataActiveConnectionMissing",
                                                       "The saved active model connection is missing."};
// Joins two reasons for rejecting the saved list. The size of the file itself is reported by the
// next message.
constexpr TessalMessage duplicateOrTooManyConnectionsMessage{
    "modelDataDuplicateOrTooManyConnections",
    "Saved model connections contain duplicate profiles or too many connections."};
constexpr TessalMessage connectionFileTooLargeMessage{"modelDataConnectionFileTooLarge",
                                                      "The saved model connections file is too large."};
// %ld takes an integer, unlike the %@ in the three other templates, and matches the long long that
// connectionNameLimit passes. Without the ' flag the digits are not grouped, so a limit of 1200
// appears as "1200" in English.
constexpr TessalMessage connectionNameLimitMessage{"modelDataConnectionNameLimit",
                                                   "Give this connection a name of at most %ld characters."};
constexpr TessalMessage connectionThinkingUnavailableMessage{
    "modelDataConnectionThinkingUnavailable", "Thinking controls are unavailable for this server and model selection."};
// Covers invalid characters as well as length, although the name mentions only length. The next
// message speaks of characters alone. Neither has a placeholder, so no part of the key can end up
// in the text.
constexpr TessalMessage apiKeyTooLongMessage{"modelDataApiKeyTooLong",
                                             "The API key contains invalid characters or is too long."};
constexpr TessalMessage apiKeyUnsupportedCharactersMessage{"modelDataApiKeyUnsupportedCharacters",
                                                           "The API key contains unsupported characters."};
// Points the user to the keyring and not to the server, and offers two ways out: unlocking the
// keyring, or entering the key again.
constexpr TessalMessage credentialUnavailableMessage{
    "modelDataCredentialUnavailable",
    "The model API key could not be accessed in the keyring. Unlock your login keyring or enter the key again."};
constexpr TessalMessage malformedJSONMessage{"modelDataMalformedJSON", "Malformed JSON."};
constexpr TessalMessage invalidToolCatalogMessage{
    "modelDataInvalidToolCatalog", "The connected tool catalog is too large or contains invalid schemas."};

// Holds copies of the constants above in the order of their declaration. A constant left out here
// still works through its own function, but remadeInSavedLanguage cannot find its text in this
// table. Order matters when two messages read alike in some language: the search stops at the
// first match, and the key of the earlier entry supplies the new text. The length is taken from
// the list, so a new entry needs no count to be updated.
constexpr TessalMessage messages[] = {
    malformedModelListMessage,
    modelListTooLargeMessage,
    missingModelMetadataResponseMessage,
    modelMetadataTooLargeMessage,
    missingDownloadStatusMessage,
    missingHTTPResponseMessage,
    malformedStreamingDataMessage,
    responseLineTooLargeMessage,
    serverInferenceErrorMessage,
    unsupportedMessageRoleMessage,
    ollamaChatContextExceededMessage,
    ollamaChatNoAnswerMessage,
    ollamaMaximumContextMessage,
    ollamaNoAnswerOrToolMessage,
    ollamaOutputLimitBeforeAnswerMessage,
    ollamaOutputLimitBeforeResponseMessage,
    repeatedToolMarkupMessage,
    toolResponseTooLargeMessage,
    tooManyToolCallsMessage,
    ollamaStructuredFallbackTooLargeMessage,
    structuredContextExceededMessage,
    structuredResponseTooLargeMessage,
    ollamaActionTooLargeMessage,
    ollamaDecisionTooLargeMessage,
    sourceArchitectureRejectedMessage,
    sourceHTTPStatusMessage,
    sourceImportFailedMessage,
    sourceImportIncompleteMessage,
    sourceInvalidGGUFMessage,
    sourceInvalidLocalEndpointMessage,
    sourceInvalidMetadataMessage,
    sourceInvalidURLMessage,
    sourceMetadataTooLargeMessage,
    sourceModelAlreadyExistsMessage,
    sourceNoVariantsMessage,
    sourceSplitGGUFMessage,
    sourceUnsupportedMessage,
    invalidInputTokenCountMessage,
    inputTokenResponseTooLargeMessage,
    invalidNativeToolExchangeMessage,
    invalidResponseItemMessage,
    invalidStreamEventMessage,
    invalidStreamTextUpdateMessage,
    inconsistentStreamAnswerMessage,
    interimCommentaryWithoutAnswerMessage,
    missingCompletedResponseMessage,
    missingIncompleteResponseMessage,
    modelBlockedByContentFilterMessage,
    modelDeclinedRequestMessage,
    modelIncompleteResponseMessage,
    openAIManagedSamplingMessage,
    oversizedResponseMessage,
    responseStreamIncompleteMessage,
    responseStreamTooLargeMessage,
    serverInvalidNativeToolCallMessage,
    serverResponseErrorMessage,
    unsupportedOutputItemMessage,
    answerTooLargeMessage,
    deepSeekInvalidToolExchangeMessage,
    emptyToolResponseMessage,
    invalidNativeToolCallMessage,
    missingNativeToolCallIDMessage,
    missingToolResultAssociationMessage,
    reasoningResponseTooLargeMessage,
    responseEndedEarlyMessage,
    responseTooLargeMessage,
    serverIncompleteAssistantResponseMessage,
    serverNoAnswerMessage,
    serverStreamErrorMessage,
    streamingEventTooLargeMessage,
    invalidStreamingTextMessage,
    invalidOrDuplicateToolCallIDsMessage,
    serverNoAnswerOrToolMessage,
    serverPrintedToolMarkupMessage,
    toolUnavailableInModeMessage,
    claudeContinuationTooLargeMessage,
    claudeDeclinedRequestMessage,
    claudeIncompleteResponseMessage,
    claudeInvalidCatalogCursorMessage,
    claudeInvalidStreamContentMessage,
    claudeInvalidStreamEventMessage,
    claudeInvalidToolArgumentsMessage,
    claudeInvalidToolCallMessage,
    claudeInvalidToolExchangeMessage,
    claudeInvalidToolIDsMessage,
    claudeManagedControlsMessage,
    claudeMessagesRequiredMessage,
    claudeNoAnswerOrToolMessage,
    claudeResponseTooLargeMessage,
    claudeStreamErrorMessage,
    claudeStreamIncompleteMessage,
    claudeStreamTooLargeMessage,
    claudeToolArgumentsTooLargeMessage,
    claudeTooManyCatalogPagesMessage,
    claudeUnsupportedContentMessage,
    claudeUnsupportedRoleMessage,
    activeConnectionMissingMessage,
    duplicateOrTooManyConnectionsMessage,
    connectionFileTooLargeMessage,
    connectionNameLimitMessage,
    connectionThinkingUnavailableMessage,
    apiKeyTooLongMessage,
    apiKeyUnsupportedCharactersMessage,
    credentialUnavailableMessage,
    malformedJSONMessage,
    invalidToolCatalogMessage,
};

// An empty `language` means the saved choice, read at this moment. The chosen table is tried
// first, then the English one, then `message.fallback`. With Turkish chosen and a key that only
// the English table holds, the result is the English table's text. Nothing is filled in on the
// way: a message with %@ or %ld sent through here would show its placeholder literally.
std::string text(const TessalMessage& message, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().string(message.key, message.fallback, language);
}

}  // namespace

// Messages without a placeholder come as a pair of functions. This form leaves the language open,
// so two calls can give different texts if the user changes the setting in between. The form with
// a parameter is bound to the language it is given and ignores the saved choice.
std::string malformedModelList() { return text(malformedModelListMessage, std::nullopt); }
// Passing `system` here is not the same as leaving the language out. It asks for the system's
// preferred languages even when the user has saved, say, Turkish, whereas the form without a
// parameter would then give the Turkish text.
std::string malformedModelList(TessalResourceLanguage language) { return text(malformedModelListMessage, language); }
std::string modelListTooLarge() { return text(modelListTooLargeMessage, std::nullopt); }
std::string modelListTooLarge(TessalResourceLanguage language) { return text(modelListTooLargeMessage, language); }
// The result is a string of its own and does not follow later changes of language. A view that
// keeps it has to call again, or pass the kept text through remadeInSavedLanguage with this
// namespace's table.
std::string missingModelMetadataResponse() { return text(missingModelMetadataResponseMessage, std::nullopt); }
std::string missingModelMetadataResponse(TessalResourceLanguage language) {
    return text(missingModelMetadataResponseMessage, language);
}
std::string modelMetadataTooLarge() { return text(modelMetadataTooLargeMessage, std::nullopt); }
std::string modelMetadataTooLarge(TessalResourceLanguage language) {
    return text(modelMetadataTooLargeMessage, language);
}
// Calling this often is cheap on the file system: the language folders and their tables are looked
// at again at most once a second, and lookups in between use the parsed table. An edited
// translation therefore appears after a short delay, without a restart.
std::string missingDownloadStatus() { return text(missingDownloadStatusMessage, std::nullopt); }
std::string missingDownloadStatus(TessalResourceLanguage language) {
    return text(missingDownloadStatusMessage, language);
}
std::string missingHTTPResponse() { return text(missingHTTPResponseMessage, std::nullopt); }
std::string missingHTTPResponse(TessalResourceLanguage language) { return text(missingHTTPResponseMessage, language); }
// With English given, one table is enough: the lookup stops after it and goes straight to the
// constant's wording, since a second pass would read the same table again.
std::string malformedStreamingData() { return text(malformedStreamingDataMessage, std::nullopt); }
std::string malformedStreamingData(TessalResourceLanguage language) {
    return text(malformedStreamingDataMessage, language);
}
std::string responseLineTooLarge() { return text(responseLineTooLargeMessage, std::nullopt); }
std::string responseLineTooLarge(TessalResourceLanguage language) {
    return text(responseLineTooLargeMessage, language);
}
// If the chosen language has no folder, the English folder takes its place, and after that the
// wrapped bundle itself. With no bundle at all the constant's English wording is returned, so an
// error text is available even when the resources are not.
std::string serverInferenceError() { return text(serverInferenceErrorMessage, std::nullopt); }
std::string serverInferenceError(TessalResourceLanguage language) {
    return text(serverInferenceErrorMessage, language);
}
std::string unsupportedMessageRole() { return text(unsupportedMessageRoleMessage, std::nullopt); }
std::string unsupportedMessageRole(TessalResourceLanguage language) {
    return text(unsupportedMessageRoleMessage, language);
}
std::string ollamaChatContextExceeded() { return text(ollamaChatContextExceededMessage, std::nullopt); }
std::string ollamaChatContextExceeded(TessalResourceLanguage language) {
    return text(ollamaChatContextExceededMessage, language);
}
std::string ollamaChatNoAnswer() { return text(ollamaChatNoAnswerMessage, std::nullopt); }
std::string ollamaChatNoAnswer(TessalResourceLanguage language) { return text(ollamaChatNoAnswerMessage, language); }
// The text becomes the single argument of the template. With "8192" and English wording the result
// reads "This model advertises a maximum context of 8192 tokens. Choose a smaller context." The
// argument is wrapped in a direction isolate, so the string holds more than those visible
// characters and should not be compared with a literal. One function serves both cases here, since
// an empty optional already means the saved choice.
std::string ollamaMaximumContext(std::string_view maximumContext, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(ollamaMaximumContextMessage.key,
                                                   ollamaMaximumContextMessage.fallback, {maximumContext}, language);
}
// Names follow one pattern, which helps when searching: ollamaNoAnswerOrTool uses the constant
// ollamaNoAnswerOrToolMessage, whose key is modelDataOllamaNoAnswerOrTool. A new message should
// keep to it, because nothing but the names shows that function, constant and table entry belong
// together.
std::string ollamaNoAnswerOrTool() { return text(ollamaNoAnswerOrToolMessage, std::nullopt); }
std::string ollamaNoAnswerOrTool(TessalResourceLanguage language) {
    return text(ollamaNoAnswerOrToolMessage, language);
}
std::string ollamaOutputLimitBeforeAnswer() { return text(ollamaOutputLimitBeforeAnswerMessage, std::nullopt); }
std::string ollamaOutputLimitBeforeAnswer(TessalResourceLanguage language) {
    return text(ollamaOutputLimitBeforeAnswerMessage, language);
}
std::string ollamaOutputLimitBeforeResponse() { return text(ollamaOutputLimitBeforeResponseMessage, std::nullopt); }
std::string ollamaOutputLimitBeforeResponse(TessalResourceLanguage language) {
    return text(ollamaOutputLimitBeforeResponseMessage, language);
}
std::string repeatedToolMarkup() { return text(repeatedToolMarkupMessage, std::nullopt); }
std::string repeatedToolMarkup(TessalResourceLanguage language) { return text(repeatedToolMarkupMessage, language); }
std::string toolResponseTooLarge() { return text(toolResponseTooLargeMessage, std::nullopt); }
std::string toolResponseTooLarge(TessalResourceLanguage language) {
    return text(toolResponseTooLargeMessage, language);
}
// Takes no number, because "four" is written into the sentence. connectionNameLimit shows the
// other way, in which the caller supplies the limit and the wording need not change with it.
std::string tooManyToolCalls() { return text(tooManyToolCallsMessage, std::nullopt); }
std::string tooManyToolCalls(TessalResourceLanguage language) { return text(tooManyToolCallsMessage, language); }
std::string ollamaStructuredFallbackTooLarge() { return text(ollamaStructuredFallbackTooLargeMessage, std::nullopt); }
std::string ollamaStructuredFallbackTooLarge(TessalResourceLanguage language) {
    return text(ollamaStructuredFallbackTooLargeMessage, language);
}
std::string structuredContextExceeded() { return text(structuredContextExceededMessage, std::nullopt); }
std::string structuredContextExceeded(TessalResourceLanguage language) {
    return text(structuredContextExceededMessage, language);
}
std::string structuredResponseTooLarge() { return text(structuredResponseTooLargeMessage, std::nullopt); }
std::string structuredResponseTooLarge(TessalResourceLanguage language) {
    return text(structuredResponseTooLargeMessage, language);
}
std::string ollamaActionTooLarge() { return text(ollamaActionTooLargeMessage, std::nullopt); }
std::string ollamaActionTooLarge(TessalResourceLanguage language) {
    return text(ollamaActionTooLargeMessage, language);
}
std::string ollamaDecisionTooLarge() { return text(ollamaDecisionTooLargeMessage, std::nullopt); }
std::string ollamaDecisionTooLarge(TessalResourceLanguage language) {
    return text(ollamaDecisionTooLargeMessage, language);
}
std::string sourceArchitectureRejected() { return text(sourceArchitectureRejectedMessage, std::nullopt); }
std::string sourceArchitectureRejected(TessalResourceLanguage language) {
    return text(sourceArchitectureRejectedMessage, language);
}
// The status is copied into the argument list before the template is filled, so the caller's
// buffer has to stay valid only for the duration of this call. With "404" the English text begins
// "The model source returned HTTP 404."
std::string sourceHTTPStatus(std::string_view status, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(sourceHTTPStatusMessage.key, sourceHTTPStatusMessage.fallback,
                                                   {status}, language);
}
// The detail may be in another language or writing direction than the sentence, and `format`
// isolates it so that it cannot reorder the words around it. Once filled in, the text no longer
// equals the template "Ollama could not import the model. %@", so remadeInSavedLanguage does not
// recognise it. To show it in another language, keep the detail and call this again.
std::string sourceImportFailed(std::string_view detail, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(sourceImportFailedMessage.key, sourceImportFailedMessage.fallback,
                                                   {detail}, language);
}
// Has no inserted detail, unlike sourceImportFailed above, so a text made here can later be
// recognised and made again in another language.
std::string sourceImportIncomplete() { return text(sourceImportIncompleteMessage, std::nullopt); }
std::string sourceImportIncomplete(TessalResourceLanguage language) {
    return text(sourceImportIncompleteMessage, language);
}
std::string sourceInvalidGGUF() { return text(sourceInvalidGGUFMessage, std::nullopt); }
std::string sourceInvalidGGUF(TessalResourceLanguage language) { return text(sourceInvalidGGUFMessage, language); }
std::string sourceInvalidLocalEndpoint() { return text(sourceInvalidLocalEndpointMessage, std::nullopt); }
std::string sourceInvalidLocalEndpoint(TessalResourceLanguage language) {
    return text(sourceInvalidLocalEndpointMessage, language);
}
std::string sourceInvalidMetadata() { return text(sourceInvalidMetadataMessage, std::nullopt); }
std::string sourceInvalidMetadata(TessalResourceLanguage language) {
    return text(sourceInvalidMetadataMessage, language);
}
std::string sourceInvalidURL() { return text(sourceInvalidURLMessage, std::nullopt); }
std::string sourceInvalidURL(TessalResourceLanguage language) { return text(sourceInvalidURLMessage, language); }
std::string sourceMetadataTooLarge() { return text(sourceMetadataTooLargeMessage, std::nullopt); }
std::string sourceMetadataTooLarge(TessalResourceLanguage language) {
    return text(sourceMetadataTooLargeMessage, language);
}
std::string sourceModelAlreadyExists() { return text(sourceModelAlreadyExistsMessage, std::nullopt); }
std::string sourceModelAlreadyExists(TessalResourceLanguage language) {
    return text(sourceModelAlreadyExistsMessage, language);
}
std::string sourceNoVariants() { return text(sourceNoVariantsMessage, std::nullopt); }
std::string sourceNoVariants(TessalResourceLanguage language) { return text(sourceNoVariantsMessage, language); }
std::string sourceSplitGGUF() { return text(sourceSplitGGUFMessage, std::nullopt); }
std::string sourceSplitGGUF(TessalResourceLanguage language) { return text(sourceSplitGGUFMessage, language); }
std::string sourceUnsupported() { return text(sourceUnsupportedMessage, std::nullopt); }
std::string sourceUnsupported(TessalResourceLanguage language) { return text(sourceUnsupportedMessage, language); }
// Where several of these texts appear together, reading the language once and passing it to the
// forms with a parameter keeps them in one language, even if the setting changes between the
// calls.
std::string invalidInputTokenCount() { return text(invalidInputTokenCountMessage, std::nullopt); }
std::string invalidInputTokenCount(TessalResourceLanguage language) {
    return text(invalidInputTokenCountMessage, language);
}
std::string inputTokenResponseTooLarge() { return text(inputTokenResponseTooLargeMessage, std::nullopt); }
std::string inputTokenResponseTooLarge(TessalResourceLanguage language) {
    return text(inputTokenResponseTooLargeMessage, language);
}
std::string invalidNativeToolExchange() { return text(invalidNativeToolExchangeMessage, std::nullopt); }
std::string invalidNativeToolExchange(TessalResourceLanguage language) {
    return text(invalidNativeToolExchangeMessage, language);
}
std::string invalidResponseItem() { return text(invalidResponseItemMessage, std::nullopt); }
std::string invalidResponseItem(TessalResourceLanguage language) { return text(invalidResponseItemMessage, language); }
std::string invalidStreamEvent() { return text(invalidStreamEventMessage, std::nullopt); }
std::string invalidStreamEvent(TessalResourceLanguage language) { return text(invalidStreamEventMessage, language); }
std::string invalidStreamTextUpdate() { return text(invalidStreamTextUpdateMessage, std::nullopt); }
std::string invalidStreamTextUpdate(TessalResourceLanguage language) {
    return text(invalidStreamTextUpdateMessage, language);
}
std::string inconsistentStreamAnswer() { return text(inconsistentStreamAnswerMessage, std::nullopt); }
std::string inconsistentStreamAnswer(TessalResourceLanguage language) {
    return text(inconsistentStreamAnswerMessage, language);
}
// The result depends on the language and on the tables, so it is meant for display. Code that has
// to tell one failure from another should not compare it with an English sentence.
std::string interimCommentaryWithoutAnswer() { return text(interimCommentaryWithoutAnswerMessage, std::nullopt); }
std::string interimCommentaryWithoutAnswer(TessalResourceLanguage language) {
    return text(interimCommentaryWithoutAnswerMessage, language);
}
std::string missingCompletedResponse() { return text(missingCompletedResponseMessage, std::nullopt); }
std::string missingCompletedResponse(TessalResourceLanguage language) {
    return text(missingCompletedResponseMessage, language);
}
std::string missingIncompleteResponse() { return text(missingIncompleteResponseMessage, std::nullopt); }
std::string missingIncompleteResponse(TessalResourceLanguage language) {
    return text(missingIncompleteResponseMessage, language);
}
std::string modelBlockedByContentFilter() { return text(modelBlockedByContentFilterMessage, std::nullopt); }
std::string modelBlockedByContentFilter(TessalResourceLanguage language) {
    return text(modelBlockedByContentFilterMessage, language);
}
// A table entry whose text equals its key counts as missing. If the Turkish table holds
// "modelDataModelDeclinedRequest" as the text of that same key, the reader gets the English
// sentence and not the raw key.
std::string modelDeclinedRequest() { return text(modelDeclinedRequestMessage, std::nullopt); }
std::string modelDeclinedRequest(TessalResourceLanguage language) {
    return text(modelDeclinedRequestMessage, language);
}
std::string modelIncompleteResponse() { return text(modelIncompleteResponseMessage, std::nullopt); }
std::string modelIncompleteResponse(TessalResourceLanguage language) {
    return text(modelIncompleteResponseMessage, language);
}
std::string openAIManagedSampling() { return text(openAIManagedSamplingMessage, std::nullopt); }
std::string openAIManagedSampling(TessalResourceLanguage language) {
    return text(openAIManagedSamplingMessage, language);
}
std::string oversizedResponse() { return text(oversizedResponseMessage, std::nullopt); }
std::string oversizedResponse(TessalResourceLanguage language) { return text(oversizedResponseMessage, language); }
std::string responseStreamIncomplete() { return text(responseStreamIncompleteMessage, std::nullopt); }
std::string responseStreamIncomplete(TessalResourceLanguage language) {
    return text(responseStreamIncompleteMessage, language);
}
std::string responseStreamTooLarge() { return text(responseStreamTooLargeMessage, std::nullopt); }
std::string responseStreamTooLarge(TessalResourceLanguage language) {
    return text(responseStreamTooLargeMessage, language);
}
std::string serverInvalidNativeToolCall() { return text(serverInvalidNativeToolCallMessage, std::nullopt); }
std::string serverInvalidNativeToolCall(TessalResourceLanguage language) {
    return text(serverInvalidNativeToolCallMessage, language);
}
std::string serverResponseError() { return text(serverResponseErrorMessage, std::nullopt); }
std::string serverResponseError(TessalResourceLanguage language) { return text(serverResponseErrorMessage, language); }
std::string unsupportedOutputItem() { return text(unsupportedOutputItemMessage, std::nullopt); }
std::string unsupportedOutputItem(TessalResourceLanguage language) {
    return text(unsupportedOutputItemMessage, language);
}
std::string answerTooLarge() { return text(answerTooLargeMessage, std::nullopt); }
std::string answerTooLarge(TessalResourceLanguage language) { return text(answerTooLargeMessage, language); }
std::string deepSeekInvalidToolExchange() { return text(deepSeekInvalidToolExchangeMessage, std::nullopt); }
std::string deepSeekInvalidToolExchange(TessalResourceLanguage language) {
    return text(deepSeekInvalidToolExchangeMessage, language);
}
std::string emptyToolResponse() { return text(emptyToolResponseMessage, std::nullopt); }
std::string emptyToolResponse(TessalResourceLanguage language) { return text(emptyToolResponseMessage, language); }
std::string invalidNativeToolCall() { return text(invalidNativeToolCallMessage, std::nullopt); }
std::string invalidNativeToolCall(TessalResourceLanguage language) {
    return text(invalidNativeToolCallMessage, language);
}
std::string missingNativeToolCallID() { return text(missingNativeToolCallIDMessage, std::nullopt); }
std::string missingNativeToolCallID(TessalResourceLanguage language) {
    return text(missingNativeToolCallIDMessage, language);
}
std::string missingToolResultAssociation() { return text(missingToolResultAssociationMessage, std::nullopt); }
std::string missingToolResultAssociation(TessalResourceLanguage language) {
    return text(missingToolResultAssociationMessage, language);
}
std::string reasoningResponseTooLarge() { return text(reasoningResponseTooLargeMessage, std::nullopt); }
std::string reasoningResponseTooLarge(TessalResourceLanguage language) {
    return text(reasoningResponseTooLargeMessage, language);
}
std::string responseEndedEarly() { return text(responseEndedEarlyMessage, std::nullopt); }
std::string responseEndedEarly(TessalResourceLanguage language) { return text(responseEndedEarlyMessage, language); }
std::string responseTooLarge() { return text(responseTooLargeMessage, std::nullopt); }
std::string responseTooLarge(TessalResourceLanguage language) { return text(responseTooLargeMessage, language); }
// A caller that holds an optional language cannot pass it to this pair: it has to choose the form
// without a parameter when the optional is empty and unwrap it otherwise. The functions that fill
// a placeholder take the optional directly.
std::string serverIncompleteAssistantResponse() { return text(serverIncompleteAssistantResponseMessage, std::nullopt); }
std::string serverIncompleteAssistantResponse(TessalResourceLanguage language) {
    return text(serverIncompleteAssistantResponseMessage, language);
}
std::string serverNoAnswer() { return text(serverNoAnswerMessage, std::nullopt); }
std::string serverNoAnswer(TessalResourceLanguage language) { return text(serverNoAnswerMessage, language); }
std::string serverStreamError() { return text(serverStreamErrorMessage, std::nullopt); }
std::string serverStreamError(TessalResourceLanguage language) { return text(serverStreamErrorMessage, language); }
std::string streamingEventTooLarge() { return text(streamingEventTooLargeMessage, std::nullopt); }
std::string streamingEventTooLarge(TessalResourceLanguage language) {
    return text(streamingEventTooLargeMessage, language);
}
std::string invalidStreamingText() { return text(invalidStreamingTextMessage, std::nullopt); }
std::string invalidStreamingText(TessalResourceLanguage language) {
    return text(invalidStreamingTextMessage, language);
}
std::string invalidOrDuplicateToolCallIDs() { return text(invalidOrDuplicateToolCallIDsMessage, std::nullopt); }
std::string invalidOrDuplicateToolCallIDs(TessalResourceLanguage language) {
    return text(invalidOrDuplicateToolCallIDsMessage, language);
}
// An example of making a text again: with Turkish now saved and "The server returned no visible
// answer or tool call." made earlier in English, remadeInSavedLanguage finds the message by its
// English wording, takes its key and returns the Turkish table's text.
std::string serverNoAnswerOrTool() { return text(serverNoAnswerOrToolMessage, std::nullopt); }
std::string serverNoAnswerOrTool(TessalResourceLanguage language) {
    return text(serverNoAnswerOrToolMessage, language);
}
std::string serverPrintedToolMarkup() { return text(serverPrintedToolMarkupMessage, std::nullopt); }
std::string serverPrintedToolMarkup(TessalResourceLanguage language) {
    return text(serverPrintedToolMarkupMessage, language);
}
std::string toolUnavailableInMode() { return text(toolUnavailableInModeMessage, std::nullopt); }
std::string toolUnavailableInMode(TessalResourceLanguage language) {
    return text(toolUnavailableInModeMessage, language);
}
// Changing a wording in a table has a side effect on texts made before the change: they are still
// recognised only if they equal the constant's English wording or a current table text.
std::string claudeContinuationTooLarge() { return text(claudeContinuationTooLargeMessage, std::nullopt); }
std::string claudeContinuationTooLarge(TessalResourceLanguage language) {
    return text(claudeContinuationTooLargeMessage, language);
}
std::string claudeDeclinedRequest() { return text(claudeDeclinedRequestMessage, std::nullopt); }
std::string claudeDeclinedRequest(TessalResourceLanguage language) {
    return text(claudeDeclinedRequestMessage, language);
}
std::string claudeIncompleteResponse() { return text(claudeIncompleteResponseMessage, std::nullopt); }
std::string claudeIncompleteResponse(TessalResourceLanguage language) {
    return text(claudeIncompleteResponseMessage, language);
}
std::string claudeInvalidCatalogCursor() { return text(claudeInvalidCatalogCursorMessage, std::nullopt); }
std::string claudeInvalidCatalogCursor(TessalResourceLanguage language) {
    return text(claudeInvalidCatalogCursorMessage, language);
}
std::string claudeInvalidStreamContent() { return text(claudeInvalidStreamContentMessage, std::nullopt); }
std::string claudeInvalidStreamContent(TessalResourceLanguage language) {
    return text(claudeInvalidStreamContentMessage, language);
}
std::string claudeInvalidStreamEvent() { return text(claudeInvalidStreamEventMessage, std::nullopt); }
std::string claudeInvalidStreamEvent(TessalResourceLanguage language) {
    return text(claudeInvalidStreamEventMessage, language);
}
std::string claudeInvalidToolArguments() { return text(claudeInvalidToolArgumentsMessage, std::nullopt); }
std::string claudeInvalidToolArguments(TessalResourceLanguage language) {
    return text(claudeInvalidToolArgumentsMessage, language);
}
std::string claudeInvalidToolCall() { return text(claudeInvalidToolCallMessage, std::nullopt); }
std::string claudeInvalidToolCall(TessalResourceLanguage language) {
    return text(claudeInvalidToolCallMessage, language);
}
std::string claudeInvalidToolExchange() { return text(claudeInvalidToolExchangeMessage, std::nullopt); }
std::string claudeInvalidToolExchange(TessalResourceLanguage language) {
    return text(claudeInvalidToolExchangeMessage, language);
}
std::string claudeInvalidToolIDs() { return text(claudeInvalidToolIDsMessage, std::nullopt); }
std::string claudeInvalidToolIDs(TessalResourceLanguage language) {
    return text(claudeInvalidToolIDsMessage, language);
}
std::string claudeManagedControls() { return text(claudeManagedControlsMessage, std::nullopt); }
std::string claudeManagedControls(TessalResourceLanguage language) {
    return text(claudeManagedControlsMessage, language);
}
std::string claudeMessagesRequired() { return text(claudeMessagesRequiredMessage, std::nullopt); }
std::string claudeMessagesRequired(TessalResourceLanguage language) {
    return text(claudeMessagesRequiredMessage, language);
}
std::string claudeNoAnswerOrTool() { return text(claudeNoAnswerOrToolMessage, std::nullopt); }
std::string claudeNoAnswerOrTool(TessalResourceLanguage language) {
    return text(claudeNoAnswerOrToolMessage, language);
}
std::string claudeResponseTooLarge() { return text(claudeResponseTooLargeMessage, std::nullopt); }
std::string claudeResponseTooLarge(TessalResourceLanguage language) {
    return text(claudeResponseTooLargeMessage, language);
}
std::string claudeStreamError() { return text(claudeStreamErrorMessage, std::nullopt); }
std::string claudeStreamError(TessalResourceLanguage language) { return text(claudeStreamErrorMessage, language); }
std::string claudeStreamIncomplete() { return text(claudeStreamIncompleteMessage, std::nullopt); }
std::string claudeStreamIncomplete(TessalResourceLanguage language) {
    return text(claudeStreamIncompleteMessage, language);
}
// A plain text is returned as the table has it, so a percent sign in it needs no doubling. In the
// four templates that pass through `format`, a literal percent sign has to be written as %%.
std::string claudeStreamTooLarge() { return text(claudeStreamTooLargeMessage, std::nullopt); }
std::string claudeStreamTooLarge(TessalResourceLanguage language) {
    return text(claudeStreamTooLargeMessage, language);
}
std::string claudeToolArgumentsTooLarge() { return text(claudeToolArgumentsTooLargeMessage, std::nullopt); }
std::string claudeToolArgumentsTooLarge(TessalResourceLanguage language) {
    return text(claudeToolArgumentsTooLargeMessage, language);
}
std::string claudeTooManyCatalogPages() { return text(claudeTooManyCatalogPagesMessage, std::nullopt); }
std::string claudeTooManyCatalogPages(TessalResourceLanguage language) {
    return text(claudeTooManyCatalogPagesMessage, language);
}
std::string claudeUnsupportedContent() { return text(claudeUnsupportedContentMessage, std::nullopt); }
std::string claudeUnsupportedContent(TessalResourceLanguage language) {
    return text(claudeUnsupportedContentMessage, language);
}
std::string claudeUnsupportedRole() { return text(claudeUnsupportedRoleMessage, std::nullopt); }
std::string claudeUnsupportedRole(TessalResourceLanguage language) {
    return text(claudeUnsupportedRoleMessage, language);
}
std::string activeConnectionMissing() { return text(activeConnectionMissingMessage, std::nullopt); }
std::string activeConnectionMissing(TessalResourceLanguage language) {
    return text(activeConnectionMissingMessage, language);
}
std::string duplicateOrTooManyConnections() { return text(duplicateOrTooManyConnectionsMessage, std::nullopt); }
std::string duplicateOrTooManyConnections(TessalResourceLanguage language) {
    return text(duplicateOrTooManyConnectionsMessage, language);
}
std::string connectionFileTooLarge() { return text(connectionFileTooLargeMessage, std::nullopt); }
std::string connectionFileTooLarge(TessalResourceLanguage language) {
    return text(connectionFileTooLargeMessage, language);
}
// The number goes in as an integer and not as a text, so it fits %ld and is not isolated. With 80
// the English text reads "Give this connection a name of at most 80 characters." The digits follow
// the locale of the chosen language even when the template itself had to fall back to English. The
// value is shown as given, with no check of its range.
std::string connectionNameLimit(long long maximumCharacters, std::optional<TessalResourceLanguage> language) {
    return TessalSharedResources::current().format(connectionNameLimitMessage.key, connectionNameLimitMessage.fallback,
                                                   {maximumCharacters}, language);
}
std::string connectionThinkingUnavailable() { return text(connectionThinkingUnavailableMessage, std::nullopt); }
std::string connectionThinkingUnavailable(TessalResourceLanguage language) {
    return text(connectionThinkingUnavailableMessage, language);
}
std::string apiKeyTooLong() { return text(apiKeyTooLongMessage, std::nullopt); }
std::string apiKeyTooLong(TessalResourceLanguage language) { return text(apiKeyTooLongMessage, language); }
std::string apiKeyUnsupportedCharacters() { return text(apiKeyUnsupportedCharactersMessage, std::nullopt); }
std::string apiKeyUnsupportedCharacters(TessalResourceLanguage language) {
    return text(apiKeyUnsupportedCharactersMessage, language);
}
// The advice names the login keyring, so the text suits a failure to read a stored key. A key that
// was read but has a bad form is covered by the two functions before this pair.
std::string credentialUnavailable() { return text(credentialUnavailableMessage, std::nullopt); }
std::string credentialUnavailable(TessalResourceLanguage language) {
    return text(credentialUnavailableMessage, language);
}
std::string malformedJSON() { return text(malformedJSONMessage, std::nullopt); }
std::string malformedJSON(TessalResourceLanguage language) { return text(malformedJSONMessage, language); }
std::string invalidToolCatalog() { return text(invalidToolCatalogMessage, std::nullopt); }
std::string invalidToolCatalog(TessalResourceLanguage language) { return text(invalidToolCatalogMessage, language); }

// The span refers to the constant array, which lives as long as the program, so it may be kept and
// costs nothing to pass on. It includes the four templates with their placeholders unfilled. A
// search with remadeInSavedLanguage goes through the entries in order and looks up the concrete
// languages for those that do not match, so a text that belongs to no message costs the most.
std::span<const TessalMessage> allMessages() { return messages; }

}  // namespace tessal::TessalModelDataText

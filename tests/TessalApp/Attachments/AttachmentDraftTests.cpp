/*
 * Exercises the attachment draft of an app model: images and folders are loaded on a worker,
 * admitted against limits on count and size, and carried into a submission. A result takes effect
 * when the test runs its ManualExecutor, so a test starts a load, pumps the executor until
 * isImporting turns false, and then reads the state, the status message or the workspace error.
 * Tokens tie an answer to the draft or picker that asked for it, and a reset replaces or drops
 * them, so a late answer changes nothing. Some tests call the static helpers that cut, read and
 * find folder context in plain text.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/ImageCodec.h"
#include "Platform/StoragePaths.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// A loader that waits on the worker until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void release() {
        // The flag is set under the mutex, so a release that comes before the wait is not lost:
        // the waiter finds open already true and returns at once.
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        // The predicate keeps the worker blocked through spurious wakeups, which would otherwise
        // let the loader finish early.
        opened.wait(lock, [this] { return open; });
    }
};

// The data is filler and not a real PNG. load() hands over finished attachments, so nothing here
// has to decode them and the size is what the tests vary.
TessalImageAttachment imageOf(std::size_t bytes) {
    return {Uuid::random(), "i.png", "image/png", std::string(bytes, 'x')};
}

// The context is exactly as long as asked, without the tags added around it later, so the budget
// tests can count to the byte.
TessalFolderAttachment folderWithContext(std::size_t bytes) {
    return {Uuid::random(), "f", std::string(bytes, 'c'), {1, 0, false}};
}

class AttachmentDrafts : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // The override has to be in place before the model is built, so that the model starts on
        // the temporary storage.
        StoragePaths::overrideStorageRoot(folder / "storage");
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
        // The budget calculations below count with chatSystemPrompt(), so the composer has to be
        // in chat mode.
        model->composer()->setMode(ComposerMode::chat);
    }
    void TearDown() override {
        // Work that was posted runs while the model still exists. The storage override is lifted
        // last, once the model is gone.
        executor->runUntilIdle();
        model.reset();
        StoragePaths::overrideStorageRoot({});
    }
    TessalComposerAttachmentState& state() { return *model->attachments()->state(); }
    // Loads `result` through the drop path and waits for its main-thread slice.
    void load(TessalComposerAttachments result) {
        model->attachments()->loadComposerAttachments([result](std::stop_token) { return result; });
        // The pump ends when the import is over, whether the result was taken or refused, so each
        // caller checks the outcome itself.
        executor->runUntil([this] { return !state().isImporting(); });
    }
    // Gives an empty string when no error is set, so a test can compare without looking at the
    // optional first.
    std::string error() const { return model->workspaceError() ? model->workspaceError()->message : ""; }

    // Declared first and so destroyed last, after the members that may still use the storage
    // inside it.
    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<TracedAppModel> model;
};

TEST_F(AttachmentDrafts, AFreshStateHasNoDraftsAndDistinctTokensAfterAReset) {
    EXPECT_FALSE(state().hasDrafts());
    EXPECT_FALSE(state().isImporting());
    // A load in progress counts as importing but not yet as a draft.
    state().setFoldersLoading(true);
    EXPECT_TRUE(state().isImporting());
    EXPECT_FALSE(state().hasDrafts());
    const Uuid before = state().selectionToken;
    state().reset();
    // A set drops duplicates, so three entries prove that the three tokens differ from one
    // another.
    const std::set<Uuid> tokens{state().selectionToken, state().screenshotDraft().imageDraftToken,
                                state().folderAttachmentDraft().folderDraftToken};
    EXPECT_EQ(tokens.size(), 3u);
    EXPECT_NE(state().selectionToken, before);
    EXPECT_FALSE(state().isImporting());
}

TEST_F(AttachmentDrafts, TheImageDataLimitIsInclusive) {
    // Two halves add up to the limit exactly, which shows that the sum over the images is what
    // counts.
    const std::size_t half = TessalImageAttachment::maximumRequestDataBytes / 2;
    load({{imageOf(half), imageOf(half)}, {}});
    EXPECT_EQ(state().screenshotDraft().images.size(), 2u);
    EXPECT_EQ(model->statusMessage(),
              "Image attached. Describe what to inspect, compare, explain, or build, then send.");
    // Without this reset the first pair would still count towards the next import's total.
    state().resetScreenshotDraft();
    // One byte over the limit refuses both images, although either would fit alone: an import is
    // taken or refused as a whole.
    load({{imageOf(half), imageOf(half + 1)}, {}});
    EXPECT_TRUE(state().screenshotDraft().images.empty());
    EXPECT_EQ(error(), "This image exceeds the attachment limit. Choose a smaller image or remove an attachment.");
    EXPECT_FALSE(model->statusMessage()) << "the earlier import's ready line is gone";
}

TEST_F(AttachmentDrafts, TheFolderBudgetStopsAt24000Bytes) {
    // The block is the context and 39 bytes of tags; with the prompt and 200 it must stay below 24,000.
    const std::size_t fixed = 39 + TessalConversationRequestContext::chatSystemPrompt().size() + 200;
    load({{}, {folderWithContext(23'999 - fixed)}});
    ASSERT_EQ(state().folderAttachmentDraft().folders.size(), 1u);
    EXPECT_EQ(model->statusMessage(), "Folder ready to analyze");
    state().resetFolderAttachmentDraft();
    // One byte more brings the total to exactly 24,000, which is refused; unlike the image limit,
    // this one is exclusive.
    load({{}, {folderWithContext(24'000 - fixed)}});
    EXPECT_TRUE(state().folderAttachmentDraft().folders.empty());
    EXPECT_EQ(error(),
              "The attached folders and message exceed the analysis limit. Remove a folder or shorten your message.");
}

TEST_F(AttachmentDrafts, CountsAreCheckedBeforeAndAfterLoading) {
    load({{}, {folderWithContext(10), folderWithContext(10), folderWithContext(10)}});
    // Three folders are held and two more would make five. The paths do not exist, and no import
    // starts, so the count alone decides.
    model->attachments()->importFolderAttachments({folder / "a", folder / "b"});
    EXPECT_EQ(error(), "Attach up to four folders at a time.");
    EXPECT_FALSE(state().isImporting());
    // The same excess arriving through a loader is known only once the result is there. Neither of
    // the two is added, and the three already held stay.
    load({{}, {folderWithContext(10), folderWithContext(10)}});
    EXPECT_EQ(state().folderAttachmentDraft().folders.size(), 3u);
    EXPECT_EQ(error(), "Attach up to four folders at a time.");
    // Four images fill their own limit while the three folders leave room for a fourth, so the two
    // counts are kept apart.
    load({{imageOf(1), imageOf(1), imageOf(1), imageOf(1)}, {}});
    EXPECT_FALSE(model->attachments()->canAttachScreenshots());
    EXPECT_TRUE(model->attachments()->canAttachFolders());
    EXPECT_TRUE(state().canAttachFolders());
    EXPECT_FALSE(state().canAttachScreenshots());
}

TEST_F(AttachmentDrafts, AResetDuringAnImportShowsNothingAndLeavesTheNewDraftAlone) {
    Gate gate;
    // Set when the worker has let go of the loader, which is after it posted its result.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The flag is set by the deleter of the last copy, so it cannot fire for a temporary.
    auto tripwire = std::shared_ptr<int>(new int(0), [finished](int* value) {
        delete value;
        *finished = true;
    });
    model->attachments()->loadComposerAttachments([&gate, tripwire](std::stop_token) {
        gate.wait();
        return TessalComposerAttachments{{}, {folderWithContext(10)}};
    });
    // Drops the test's own copy, so the last one belongs to the loader and the deleter fires when
    // the worker side lets go of it.
    tripwire.reset();
    EXPECT_TRUE(state().isImporting());
    EXPECT_FALSE(model->attachments()->canAttachFolders());
    // The first loader is still blocked here. The reset gives the draft a new token, which makes
    // its result stale, and frees the draft for the second import.
    state().resetFolderAttachmentDraft();
    // A newer import is running when the stale one comes back.
    Gate second;
    model->attachments()->loadComposerAttachments([&second](std::stop_token) {
        second.wait();
        return TessalComposerAttachments{};
    });
    gate.release();
    while (!*finished) std::this_thread::yield();
    // Runs whatever the stale import posted before the state is read; without it the checks could
    // pass simply because nothing had arrived yet.
    executor->runUntilIdle();
    EXPECT_TRUE(state().folderAttachmentDraft().folders.empty());
    // The flag now belongs to the second import, and the stale result must not clear it.
    EXPECT_TRUE(state().folderAttachmentDraft().isLoading);
    EXPECT_EQ(error(), "");
    // The loader refers to a local Gate, so it has to finish before this test returns.
    second.release();
    executor->runUntil([this] { return !state().isImporting(); });
}

TEST_F(AttachmentDrafts, AStaleChooserAnswerIsDropped) {
    // Kept from before the reset, this is the token a chooser would still hold if it was opened
    // for the earlier draft.
    const Uuid asked = state().folderAttachmentDraft().folderDraftToken;
    state().resetFolderAttachmentDraft();
    model->attachments()->answerFolderAttachmentChooser(asked, {(folder / "x").string()});
    EXPECT_FALSE(state().isImporting());
    // A token that was never handed out is dropped in the same way as an outdated one.
    model->attachments()->answerScreenshotImagesChooser(QString::fromStdString(Uuid::random().text()), {"/tmp/a.png"});
    EXPECT_FALSE(state().isImporting());
}

TEST_F(AttachmentDrafts, ACaptureCountsOnlyWhileThePickerHoldsItsToken) {
    // 2 by 2 pixels with three bytes each make the 12 bytes of pixel data.
    const std::string png = ImageCodec::encodePng({2, 2, std::vector<std::uint8_t>(12, 200)});
    model->attachments()->completeScreenshotCapture(png, "Display 1", state().screenshotDraft().imageDraftToken);
    EXPECT_FALSE(state().isImporting());  // the picker is not open
    model->attachments()->openScreenshotPicker();
    const auto token = state().screenshotCaptureToken;
    ASSERT_TRUE(token);
    // With the picker open a foreign token is still refused, so both conditions have to hold: an
    // open picker and its own token.
    model->attachments()->completeScreenshotCapture(png, "Display 1", Uuid::random());
    EXPECT_FALSE(state().isImporting());
    model->attachments()->completeScreenshotCapture(png, "Display 1", token);
    executor->runUntil([this] { return !state().isImporting(); });
    ASSERT_EQ(state().screenshotDraft().images.size(), 1u);
    EXPECT_EQ(state().screenshotDraft().images[0].name, "Display 1");
    // Resetting the draft also closes the picker and drops its token, so a capture that comes
    // later finds nothing to match.
    state().resetScreenshotDraft();
    EXPECT_FALSE(state().showScreenshotPicker());
    EXPECT_FALSE(state().screenshotCaptureToken);
}

TEST_F(AttachmentDrafts, PasteWithoutAnImageSaysSo) {
    model->attachments()->pasteScreenshotImage();
    EXPECT_EQ(error(), "The clipboard does not contain an image. Copy an image, then try again.");
    // The second port supplies the clipboard image, here a single pixel; the first is left empty
    // because pasting does not need it.
    model->attachments()->setPorts({{}, [] {
                                        return std::optional<std::string>(ImageCodec::encodePng({1, 1, {1, 2, 3}}));
                                    }});
    model->attachments()->pasteScreenshotImage();
    executor->runUntil([this] { return !state().isImporting(); });
    ASSERT_EQ(state().screenshotDraft().images.size(), 1u);
    EXPECT_EQ(state().screenshotDraft().images[0].name, "Pasted screenshot");
}

TEST_F(AttachmentDrafts, DropsAreAcceptedByCount) {
    EXPECT_FALSE(model->attachments()->acceptComposerDrop(std::vector<std::filesystem::path>{}, {}));
    // Nine items cannot fit whatever they are, since a draft holds at most four folders and four
    // images.
    EXPECT_FALSE(model->attachments()->acceptComposerDrop(std::vector<std::filesystem::path>(9, folder / "a.png"), {}));
    // A link to a web address is not a local file, so it leaves nothing to import.
    EXPECT_FALSE(model->attachments()->acceptComposerDrop({QUrl("https://127.0.0.1/a.png")}, {}));
    const auto link = folder / "link";
    std::filesystem::create_directories(folder / "real");
    std::filesystem::create_directory_symlink(folder / "real", link);
    // The drop itself is accepted, and the link is found out during the import, so the refusal
    // arrives as a workspace error and not as a false return.
    ASSERT_TRUE(model->attachments()->acceptComposerDrop(std::vector<std::filesystem::path>{link}, {}));
    executor->runUntil([this] { return !state().isImporting(); });
    EXPECT_EQ(error(), "Drop a readable folder. Symbolic links are not supported.");
    std::filesystem::create_directories(folder / "project");
    writeFile(folder / "project" / "a.txt", "x");
    writeFile(folder / "b.png", ImageCodec::encodePng({1, 1, {9, 9, 9}}));
    // One drop can mix kinds: the directory goes to the folder draft and the PNG to the image
    // draft.
    ASSERT_TRUE(model->attachments()->acceptComposerDrop(
        std::vector<std::filesystem::path>{folder / "project", folder / "b.png"}, {}));
    executor->runUntil([this] { return !state().isImporting(); });
    EXPECT_EQ(state().folderAttachmentDraft().folders.size(), 1u);
    EXPECT_EQ(state().screenshotDraft().images.size(), 1u);
}

TEST_F(AttachmentDrafts, TheHintFollowsTheModelsAbilities) {
    auto* selection = model->selection();
    const std::string general =
        "Images use your selected mode and model, including when Auto is on. Choose a model that supports images.";
    const std::string local =
        "Ollama models without image support receive text read on this computer. Use a model with image support to "
        "analyze layout and visual details.";
    struct Case {
        std::optional<std::vector<std::string>> capabilities;
        bool builtin;
        std::string hint;
    };
    // For a builtin model, unknown capabilities are treated like a list without vision and give
    // the hint about text read locally. For other models, unknown capabilities are not held
    // against them and give the general hint; a list without vision is what brings the warning.
    const std::vector<Case> cases = {
        {std::vector<std::string>{"completion", "vision"}, true, general},
        {std::vector<std::string>{"completion"}, true, local},
        {std::nullopt, true, local},
        {std::vector<std::string>{"completion"}, false,
         "Choose a model that supports images. The selected model does not advertise vision support."},
        {std::nullopt, false, general},
    };
    for (const auto& c : cases) {
        // The entry takes the name of the selected model, so that the capabilities set on it are
        // the ones looked up for the selection.
        LocalModel entry{selection->selectedModel()};
        entry.capabilities = c.capabilities;
        selection->builtin = c.builtin;
        selection->useModelEntries({entry});
        EXPECT_EQ(model->attachments()->screenshotAnalysisHint(), c.hint);
    }
}

TEST_F(AttachmentDrafts, TheSendCarriesTheDraftsAndRefusesCompactionWithThem) {
    load({{imageOf(10)}, {folderWithContext(100)}});
    model->composer()->setDraft("/compact");
    EXPECT_FALSE(model->sending()->prepareConversationSubmission());
    EXPECT_EQ(error(), "Remove unsent attachments before running /compact. Your attachments are still in the draft.");
    model->composer()->setDraft("");
    // An empty message can be sent as long as attachments are there.
    EXPECT_TRUE(model->conversations()->canSend());
    auto submission = model->sending()->prepareConversationSubmission();
    ASSERT_TRUE(submission);
    EXPECT_EQ(submission->draft.images.size(), 1u);
    EXPECT_EQ(submission->draft.folderContext,
              "<attached-folders>\n" + std::string(100, 'c') + "\n</attached-folders>");
    // With no text of the user's own, the folder prompt is filled in, and it is chosen even though
    // an image is attached too.
    EXPECT_EQ(submission->draft.prompt.rfind("Analyze the attached folders.", 0), 0u);
    // A fifth image is refused before anything is read.
    load({{imageOf(1), imageOf(1), imageOf(1)}, {}});
    // Preparing the submission did not empty the draft, so the earlier image and the three just
    // loaded make four.
    model->attachments()->importScreenshotImages({folder / "fifth.png"});
    EXPECT_FALSE(model->attachments()->canAttachScreenshots());
    EXPECT_EQ(state().screenshotDraft().images.size(), 4u);
}

TEST_F(AttachmentDrafts, WhatTheGatesAcceptCanBeSent) {
    // The content size at which a folder, four images, the folder prompt and the send's
    // reserve just fill the analysis budget (39 bytes of tags around the content).
    const std::size_t fits = 24'000 - 39 - TessalConversationRequestContext::chatSystemPrompt().size() - 400 -
                             TessalAttachmentsModel::folderAttachmentAnalysisPrompt().size() - 4 * 4'096;
    // The refusal names what it refuses and the budget that both share.
    const std::string imageRefused =
        "This image does not fit beside the attached folders: folders and images share one message's analysis "
        "limit. Remove a folder or an image.";
    const std::string folderRefused =
        "This folder does not fit beside the attached images: folders and images share one message's analysis "
        "limit. Remove an image or attach a smaller folder.";
    struct Row {
        const char* name;
        std::size_t folderBytes;
        bool folderFirst;  // else the images come first
        std::size_t acceptedImages;
        bool folderAccepted;
        std::string refusal;
    };
    // Whichever kind arrives last is the one refused, and the error names it. One byte over costs
    // the fourth image when the folder came first, and the whole folder when the images did.
    for (const Row& row : std::vector<Row>{
             {"four images just fit", fits, true, 4, true, ""},
             {"the fourth image is one byte too many", fits + 1, true, 3, true, imageRefused},
             {"the folder after four images is one byte too many", fits + 1, false, 4, false, folderRefused},
             {"the folder after four images just fits", fits, false, 4, true, ""},
         }) {
        SCOPED_TRACE(row.name);
        state().reset();
        // state().reset() clears the draft, but the error belongs to the model and would otherwise
        // reach the next row.
        model->setWorkspaceError(std::nullopt);
        auto addImages = [this] {
            // The images go in one at a time, so that three stay when the fourth does not fit; a
            // single import of four would be refused as a whole.
            for (int index = 0; index < 4; ++index) {
                model->attachments()->loadScreenshotImages(
                    [](std::stop_token) { return std::vector<TessalImageAttachment>{imageOf(10)}; });
                executor->runUntil([this] { return !state().isImporting(); });
            }
        };
        if (!row.folderFirst) addImages();
        load({{}, {folderWithContext(row.folderBytes)}});
        if (row.folderFirst) addImages();
        EXPECT_EQ(state().screenshotDraft().images.size(), row.acceptedImages);
        EXPECT_EQ(state().folderAttachmentDraft().folders.size(), row.folderAccepted ? 1u : 0u);
        const bool refused = row.acceptedImages < 4 || !row.folderAccepted;
        EXPECT_EQ(error(), row.refusal);
        // After a refusal the ready line of an earlier folder import must not remain beside the
        // error.
        if (refused) EXPECT_NE(model->statusMessage(), std::optional<std::string>("Folder ready to analyze"));
        // Whatever the gates took goes out with the folder prompt.
        model->composer()->setDraft("");
        EXPECT_TRUE(model->sending()->prepareConversationSubmission()) << error();
    }
    // A message too long for its images says so, not that the folder is too large.
    model->composer()->setDraft(std::string(1'000, 'm'));
    // The last row left the budget just full with the folder prompt counted in, so a message of
    // 1,000 bytes in its place goes over.
    EXPECT_FALSE(model->sending()->prepareConversationSubmission());
    EXPECT_EQ(error(),
              "This message and its images exceed the analysis context limit. Shorten the message or attach fewer "
              "images; your draft is preserved.");
}

TEST_F(AttachmentDrafts, AFolderBlockOverItsBudgetIsCutAfterAWholeExcerpt) {
    const std::string preamble =
        "<attached-folders>\nAttached folder: \"demo\"\nRead-only evidence.\n\nFolder "
        "inventory:\n\"a\"\n\"b\"\n\nText excerpts:\n";
    const std::string first = "\nFile: \"a\"\n<file-excerpt>\n" + std::string(100, 'a') + "\n</file-excerpt>\n";
    const std::string second = "\nFile: \"b\"\n<file-excerpt>\n" + std::string(100, 'b') + "\n</file-excerpt>\n";
    const std::string block = preamble + first + second + "\n</attached-folders>";
    // The marker takes the place of the dropped excerpts and is followed by the closing tag, so a
    // shortened block is still a complete one.
    const std::string omitted = "\n[further excerpts omitted: context limit]\n</attached-folders>";
    struct Row {
        std::size_t limit;
        std::string expected;
    };
    // The limit is inclusive. One byte below the full size drops the whole second excerpt, and the
    // marker has to fit within the limit too; one byte less than that drops the first as well.
    // Inventory and marker are kept even at a limit of 10, so the result can be longer than the
    // limit.
    for (const Row& row : std::vector<Row>{
             {block.size(), block},
             {block.size() - 1, preamble + first + omitted},
             {(preamble + first + omitted).size(), preamble + first + omitted},
             {(preamble + first + omitted).size() - 1, preamble + omitted},
             {10, preamble + omitted},
         }) {
        SCOPED_TRACE(row.limit);
        EXPECT_EQ(TessalAttachmentsModel::boundedFolderAttachmentContext(block, row.limit), row.expected);
    }
}

TEST_F(AttachmentDrafts, ASentMessageNamesItsFoldersFromItsRecordedContext) {
    struct Row {
        std::string context;
        std::vector<std::string> names;
    };
    // A name counts only inside the block and outside an excerpt: "x" has no block around it,
    // "fake" is file content and "after" follows the closing tag. Escaped quotation marks in a
    // name are turned back into plain ones.
    for (const Row& row : std::vector<Row>{
             {"", {}},
             {"Attached folder: \"x\"", {}},
             {"skills\n\n<attached-folders>\nAttached folder: \"demo\"\nText excerpts:\n\nFile: \"a\"\n"
              "<file-excerpt>\nAttached folder: \"fake\"\n</file-excerpt>\n\n\nAttached folder: \"say \\\"hi\\\"\""
              "\n</attached-folders>\nAttached folder: \"after\"",
              {"demo", "say \"hi\""}},
         }) {
        SCOPED_TRACE(row.context);
        EXPECT_EQ(TessalAttachmentsModel::attachedFolderNames(row.context), row.names);
    }
    // The transcript's row of the sent message carries the names.
    load({{}, {{Uuid::random(), "demo", "Attached folder: \"demo\"\nText excerpts:\n", {1, 0, false}}}});
    model->composer()->setDraft("Look");
    auto submission = model->sending()->prepareConversationSubmission();
    ASSERT_TRUE(submission);
    // The context is recorded when the response begins, so the submission alone would not yet give
    // the transcript row its folder names.
    ASSERT_TRUE(model->sending()->beginConversationResponse(*submission));
    auto* rows = model->conversations()->messages();
    // Brings the rows up to date with the conversation before they are read.
    rows->synchronize();
    ASSERT_GE(rows->count(), 1);
    const auto folders = rows->data(rows->index(0), TessalConversationMessagesModel::FoldersRole).toStringList();
    EXPECT_EQ(folders, QStringList{"demo"});
    // Ends the response started above, so that it does not reach into the teardown.
    stopModelWork(*model, *executor);
}

TEST_F(AttachmentDrafts, TheFolderReferenceIsTheNewestUserBlock) {
    auto user = ChatMessage::make("user", "a");
    auto older = ChatMessage::make("user", "b");
    auto assistant = ChatMessage(Uuid::random(), "assistant", "c");
    // Contexts are keyed by message id. The newer user message has an opening tag but no closing
    // one, so the search goes back to the older message. The assistant's block is complete and
    // newest, but its role rules it out.
    const std::map<std::string, std::string> context = {
        {older.id.text(), "x<attached-folders>old</attached-folders>y"},
        {user.id.text(), "<attached-folders>open only"},
        {assistant.id.text(), "<attached-folders>assistant</attached-folders>"},
    };
    // Just the block itself is returned; the x and y around it in the stored context are left off.
    EXPECT_EQ(TessalAttachmentsModel::folderAttachmentReferenceContext({older, user, assistant}, context),
              "<attached-folders>old</attached-folders>");
    // Without messages there is nothing to look up, even though the map holds a complete block.
    EXPECT_FALSE(TessalAttachmentsModel::folderAttachmentReferenceContext({}, context));
}

}  // namespace
}  // namespace tessal::test

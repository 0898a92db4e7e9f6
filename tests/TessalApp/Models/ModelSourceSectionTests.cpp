/*
 * Drives the section through its public calls while a scripted function stands in for the network.
 * A test adds an answer for a link, edits the link and calls discover(); a worker then fetches the
 * answer, waiting at its gate if it is held, and the result is applied when the test runs the main
 * thread. The executor counts worker posts, so a test can wait until even a dropped result has
 * arrived before it checks that nothing changed. The section comes from a real manager over a real
 * selection, so its guards depend on the connection, the downloads and the task gate as well.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>
#include <mutex>

#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/FakeModelsHost.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Models/TessalModelSourceSection.h"
#include "support/CountingExecutor.h"

// The import by link's section over a scripted discovery: the link check, the token that
// makes a superseded or cancelled discovery's late result change nothing, the outcome
// texts, the precision filter and the name it proposes, and the memory warning that
// never blocks the import.

namespace tessal::test {
namespace {

// The id and the download URL are the same string, so tests can name the selected variant by its
// URL. An absent size stands for a source that does not state one.
ModelSourceVariant file(std::string name, std::optional<std::string> quantization = std::nullopt,
                        std::optional<std::int64_t> size = std::nullopt) {
    ModelSourceVariant variant;
    variant.id = "https://example.com/" + name;
    variant.name = name;
    variant.downloadURL = variant.id;
    variant.quantization = std::move(quantization);
    variant.sizeBytes = size;
    return variant;
}

// Discoveries that wait for the test: the answer for a link comes once its gate opens.
struct ScriptedDiscovery {
    // A set failure wins over the variants. Each answer has a gate of its own, open at first, so a
    // test can let a newer discovery finish before an older one.
    struct Answer {
        std::vector<ModelSourceVariant> variants;
        std::exception_ptr failure;
        std::shared_ptr<CancellableGate> gate = std::make_shared<CancellableGate>();
    };
    // Guards the two members below: the test thread adds answers while workers look them up and
    // record their calls.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Answer>> answers;
    // Endpoint first, then link, in the order the discoveries began.
    std::vector<std::pair<std::string, std::string>> calls;

    // Adding a link again replaces its answer for later discoveries. One already running keeps the
    // old answer through its shared pointer.
    std::shared_ptr<Answer> add(const std::string& link, std::vector<ModelSourceVariant> variants, bool held = false) {
        auto answer = std::make_shared<Answer>();
        answer->variants = std::move(variants);
        // Closed before the answer enters the map, so a worker cannot find it while the gate is
        // still open.
        if (held) answer->gate->close();
        std::lock_guard lock(mutex);
        answers[link] = answer;
        return answer;
    }
    // The function captures this object, so it must outlive the section. The fixture declares the
    // script first, and members are destroyed in reverse order.
    TessalModelSourceSection::Discover discover() {
        return [this](const std::string& endpoint, const std::string& url) {
            std::shared_ptr<Answer> answer;
            {
                // The lock covers only the lookup and the record. Held while waiting at the gate,
                // it would block add() and every other discovery.
                std::lock_guard lock(mutex);
                // A link without a script throws std::out_of_range here, before the call is
                // recorded.
                answer = answers.at(url);
                calls.emplace_back(endpoint, url);
            }
            // A held answer still comes after a cancel: the token decides.
            try {
                answer->gate->pass();
            } catch (const CancellationError&) {
            }
            // Thrown after the gate, so a held discovery can fail late just as it can succeed
            // late.
            if (answer->failure) std::rethrow_exception(answer->failure);
            return answer->variants;
        };
    }
};

// The order of the members is part of the setup. The initialisers call makeSelection and
// makeManager, which use members declared above them and fields of ModelsFixture, a base that is
// complete by then. The section comes last, so it is destroyed before the manager and the
// selection.
class ModelSourceSection : public ::testing::Test, public ModelsFixture {
public:
    // Runs once every member is built, so the script is in place before a test can start a
    // discovery. The connection is set because import is refused without one.
    ModelSourceSection() {
        selection->setIsConnected(true);
        section.setDiscover(script.discover());
    }
    // Runs from a member initialiser, so of this class it may use only what is declared before the
    // selection. It replaces the base's executor before anything is attached, because settle()
    // counts posts on the counting one.
    std::unique_ptr<TessalModelSelectionModel> makeSelection() {
        executor = counting;
        downloads = &switchable;
        auto made = std::make_unique<TessalModelSelectionModel>(selectionDependencies());
        made->attach(executor, sleeper);
        made->load();
        switchable.attach(executor);
        return made;
    }
    // Needs the selection, and takes a fixed memory size so that the warning does not depend on
    // the machine running the test.
    std::unique_ptr<TessalModelManagerModel> makeManager() {
        // The models are ranked for a balanced effort.
        composer.setEffort(AgentEffort::balanced);
        return std::make_unique<TessalModelManagerModel>(
            host,
            TessalModelManagerModel::Collaborators{
                executor, selection.get(), &switchable, &features, &composer, &navigation, &host.quit, &host.lines,
                &host.gate, TessalModelManagerModel::Engine{[] { return true; }, [] { return true; }, memory}});
    }
    // Runs the main thread until `answers` discoveries have answered.
    void settle(int answers) { counting->runUntilWorkerPosts(answers); }

    static constexpr qint64 memory = 8'000'000'000;
    std::shared_ptr<CountingExecutor> counting = std::make_shared<CountingExecutor>();
    ScriptedDiscovery script;
    FakeModelsHost host;
    SwitchableDownloads switchable;
    TessalModelFeatureState features;
    TessalComposerModel composer{UserDefaults::inMemory()};
    TessalAppNavigationState navigation;
    std::unique_ptr<TessalModelSelectionModel> selection = makeSelection();
    std::unique_ptr<TessalModelManagerModel> manager = makeManager();
    // Made without a parent, so this pointer is the only owner and Qt does not delete the section
    // a second time.
    std::unique_ptr<QObject> owned{manager->makeModelSourceSection(nullptr)};
    TessalModelSourceSection& section = *static_cast<TessalModelSourceSection*>(owned.get());
};

// The refused links are empty, blank, without a scheme, and with a space in the host. Each gives
// the same message and starts no discovery.
TEST_F(ModelSourceSection, ALinkMustParseAndHaveAScheme) {
    for (const char* link : {"", "   ", "huggingface.co/owner/model-GGUF", "https://exa mple.com/x.gguf"}) {
        section.editLink(link);
        section.discover();
        EXPECT_EQ(section.discoveryErrorText().value_or(""), "Enter a complete model source URL.") << link;
        EXPECT_FALSE(section.isDiscovering());
    }
    EXPECT_TRUE(script.calls.empty());

    script.add("https://example.com/tiny-model.Q4_K_M.gguf", {file("tiny-model.Q4_K_M.gguf")});
    section.editLink("  https://example.com/tiny-model.Q4_K_M.gguf \n");
    EXPECT_FALSE(section.discoveryErrorText()) << "an edit clears the message";
    section.discover();
    settle(1);
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].second, "https://example.com/tiny-model.Q4_K_M.gguf") << "trimmed";
    EXPECT_EQ(script.calls[0].first, manager->builtinEngineEndpoint()) << "the built-in client's engine";
    EXPECT_EQ(section.sourceURL(), "  https://example.com/tiny-model.Q4_K_M.gguf \n") << "the field keeps its text";
    EXPECT_EQ(section.variants().size(), 1u);
    // The proposed name is the file name in lower case, without .gguf and with :latest added.
    EXPECT_EQ(section.importName(), "tiny-model.q4_k_m:latest");
}

TEST_F(ModelSourceSection, OnlyTheCurrentDiscoveryIsApplied) {
    struct Row {
        const char* name;
        std::function<void(TessalModelSourceSection&)> interrupt;
    };
    const Row rows[] = {
        {"a link edit", [](auto& section) { section.editLink("https://example.com/other.gguf"); }},
        {"a cancel", [](auto& section) { section.cancelDiscovery(); }},
    };
    int calls = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row has its own link, first0.gguf and then first1.gguf, so an answer left from one
        // row cannot serve the next.
        const std::string link = "https://example.com/first" + std::to_string(calls) + ".gguf";
        // Held, so the discovery is certain to be running when the interruption comes.
        auto late = script.add(link, {file("late.gguf")}, true);
        section.editLink(QString::fromStdString(link));
        section.discover();
        ++calls;
        ASSERT_TRUE(section.isDiscovering());
        row.interrupt(section);
        EXPECT_FALSE(section.isDiscovering()) << "the progress row goes at once";
        late->gate->open();
        // Waits for the late answer to arrive. Without this the checks below would pass simply
        // because nothing had come yet.
        settle(calls);
        EXPECT_TRUE(section.variants().empty());
        EXPECT_FALSE(section.discoveryErrorText()) << "no message";
        EXPECT_FALSE(section.isDiscovering());
    }

    // A discovery that replaced an edited one keeps its own result when the older one
    // answers last.
    auto older = script.add("https://example.com/older.gguf", {file("older.gguf")}, true);
    auto newer = script.add("https://example.com/newer.gguf", {file("newer.gguf")}, true);
    section.editLink("https://example.com/older.gguf");
    section.discover();
    section.editLink("https://example.com/newer.gguf");
    section.discover();
    // The superseded discovery still answers and is counted, so the total goes from 2 to 4.
    calls += 2;
    newer->gate->open();
    // Waits on the state and not on a count, so that the newer result is applied before the older
    // gate opens.
    runUntil([&] { return !section.isDiscovering(); });
    older->gate->open();
    settle(calls);
    EXPECT_FALSE(section.discoveryErrorText());
    ASSERT_EQ(section.variants().size(), 1u);
    EXPECT_EQ(section.variants()[0].name, "newer.gguf");
}

TEST_F(ModelSourceSection, AFailureOrAnEmptySourceSaysSo) {
    section.editLink("https://example.com/x.gguf");
    auto failing = script.add("https://example.com/x.gguf", {});
    // Set before discover(), so the worker does not read it while it is being written. The message
    // holds markup to show that it is passed on unchanged.
    failing->failure = std::make_exception_ptr(ModelProviderError::invalidSettings("The server said <b>no</b>."));
    section.discover();
    settle(1);
    EXPECT_EQ(section.discoveryErrorText().value_or(""), "The server said <b>no</b>.");

    // Replaces the failing answer under the same link. An empty list is a successful discovery,
    // yet it must still give the user a message.
    script.add("https://example.com/x.gguf", {});
    section.discover();
    EXPECT_FALSE(section.discoveryErrorText()) << "a new discovery clears the message";
    settle(2);
    EXPECT_EQ(section.discoveryErrorText().value_or(""), "This source did not publish a supported model variant.");
    EXPECT_TRUE(section.selectedVariantID().empty());
    // Kept from the tables, the message follows a switch of the interface language.
    auto language = UserDefaults::inMemory();
    language->setString("TessalLanguage", "tr");
    UserDefaults::setStandard(language);
    QSignalSpy told(&section, &TessalModelSourceSection::changed);
    // The announcement makes the section signal a change, so that a view reads the message again.
    // At least one signal is required, not exactly one.
    TessalLanguageChanges::instance().announce();
    EXPECT_EQ(section.discoveryErrorText().value_or(""),
              TessalAppText::string("appSettingsNoSupportedVariant",
                                    "This source did not publish a supported model variant."));
    // Proves that the Turkish text differs, without which the comparison above could pass on
    // untranslated text.
    EXPECT_NE(section.discoveryErrorText().value_or(""), "This source did not publish a supported model variant.");
    EXPECT_GE(told.count(), 1);
    UserDefaults::setStandard(nullptr);
}

TEST_F(ModelSourceSection, ThePrecisionFilterKeepsAChoiceAndProposesItsName) {
    script.add("https://huggingface.co/owner/model-GGUF",
               {file("a-Q8_0.gguf", "Q8_0"), file("b-plain.gguf"), file("c-Q4_K_M.gguf", "Q4_K_M"),
                file("d-q4_k_m.gguf", "q4_k_m"), file("e-Q4_K_M.gguf", "Q4_K_M")});
    section.editLink("https://huggingface.co/owner/model-GGUF");
    section.discover();
    settle(1);
    // Duplicates are merged and the plain file adds nothing. The order is by character code and
    // case counts, so "q4_k_m" is an entry of its own after the upper-case ones.
    EXPECT_EQ(section.precisions(), (std::vector<std::string>{"Q4_K_M", "Q8_0", "q4_k_m"}));
    EXPECT_EQ(section.precisionChoices().size(), 4) << "All available first";
    EXPECT_EQ(section.variantCount(), 5);
    // The first variant is selected as soon as the discovery is applied.
    EXPECT_EQ(section.selectedVariantID(), "https://example.com/a-Q8_0.gguf");

    section.setImportName("typed:latest");
    section.selectPrecision(1);  // Q4_K_M hides the chosen variant
    // Index 0 is All available, so index 1 is the first precision, Q4_K_M. It matches c and e but
    // not d, whose precision is in lower case.
    EXPECT_EQ(section.filteredVariants().size(), 2u);
    EXPECT_EQ(section.variantCount(), 5) << "the header counts every variant";
    EXPECT_EQ(section.selectedVariantID(), "https://example.com/c-Q4_K_M.gguf");
    EXPECT_EQ(section.importName(), "c-q4_k_m:latest") << "the typed name is replaced";

    // The index counts in the filtered list: of c and e, index 1 is e. In the full list it would
    // have been b.
    section.selectVariant(1);
    EXPECT_EQ(section.selectedVariantID(), "https://example.com/e-Q4_K_M.gguf");
    section.setImportName("mine");
    section.selectPrecision(0);  // All available keeps a choice that is still shown
    EXPECT_EQ(section.selectedVariantID(), "https://example.com/e-Q4_K_M.gguf");
    EXPECT_EQ(section.importName(), "mine");
    EXPECT_EQ(section.filteredVariants().size(), 5u) << "variants without a precision are back";

    // One added space is enough to count as an edit, although the trimmed link is the same. The
    // edit drops the variants, the choice, the filter and the name together.
    section.editLink("https://huggingface.co/owner/model-GGUF ");
    EXPECT_TRUE(section.variants().empty());
    EXPECT_TRUE(section.selectedVariantID().empty());
    EXPECT_TRUE(section.selectedPrecision().empty());
    EXPECT_TRUE(section.importName().isEmpty());
}

// The limit itself is allowed: 8,000,000,000 bytes give no warning and one byte more does. An
// unknown size gives none.
TEST_F(ModelSourceSection, LargeWeightsWarnButNeverBlock) {
    const struct {
        std::optional<std::int64_t> size;
        bool warns;
    } rows[] = {{memory, false}, {memory + 1, true}, {std::nullopt, false}};
    int calls = 0;
    for (const auto& row : rows) {
        const std::string link = "https://example.com/big" + std::to_string(calls) + ".gguf";
        script.add(link, {file("big.gguf", "Q4_K_M", row.size)});
        section.editLink(QString::fromStdString(link));
        section.discover();
        settle(++calls);
        EXPECT_EQ(section.exceedsMemory(), row.warns) << calls;
        EXPECT_TRUE(section.canImport()) << calls;
    }
    section.setImportName("   ");
    EXPECT_FALSE(section.canImport()) << "a file needs a name";
}

// The guard sits in discover() itself as well as in canDiscover(), so a call made despite a
// disabled button does nothing. Losing the connection later takes back an import that was already
// possible.
TEST_F(ModelSourceSection, TheChangeGuardHoldsDiscoveryAndImport) {
    script.add("https://example.com/x.gguf", {file("x.gguf")});
    section.editLink("https://example.com/x.gguf");
    EXPECT_TRUE(section.canDiscover());
    downloads->active = true;
    EXPECT_FALSE(section.canDiscover());
    section.discover();
    EXPECT_FALSE(section.isDiscovering());
    EXPECT_TRUE(script.calls.empty());
    downloads->active = false;
    section.discover();
    settle(1);
    EXPECT_TRUE(section.canImport());
    selection->setIsConnected(false);
    EXPECT_FALSE(section.canImport()) << "the engine must answer";
}

TEST_F(ModelSourceSection, AClosedTaskGateIsShownAtOnce) {
    section.editLink("https://example.com/x.gguf");
    // Brings the section up to date before the spy starts, so the single signal counted below
    // comes from the gate closing.
    manager->refresh();
    QSignalSpy changed(&section, &TessalModelSourceSection::changed);
    host.block(true);
    manager->refresh();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(section.canDiscover());
    host.block(false);
    manager->refresh();
    EXPECT_TRUE(section.canDiscover());
}

}  // namespace
}  // namespace tessal::test

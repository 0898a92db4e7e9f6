/*
 * Drives the skills browser model with loads whose timing the test controls. A load runs on a
 * worker, takes the next scripted answer and blocks until the test fulfils its promise. The result
 * reaches the model when the test runs the manual executor. An answer therefore has to be queued
 * before the call that starts its load, and the executor has to run before the outcome is checked.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Integrations/TessalSkillsPresentation.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

// The root folder is the same for every skill; the source and scope feed the filters and row
// groups, and the file path identifies the skill. The preview text repeats the name.
TessalLocalSkill skill(const std::string& name, const std::string& path, TessalSkillSource source,
                       TessalSkillScope scope = TessalSkillScope::personal, const std::string& description = "") {
    return TessalLocalSkill(TessalSkillMetadata(name, description), TessalSkillRoot("/home/u/skills", source, scope),
                            path, TessalSkillPreview("# " + name, false));
}

// Keeps the order, so comparing the result checks sorting as well as content.
std::vector<std::string> names(const std::vector<TessalLocalSkill>& skills) {
    std::vector<std::string> shown;
    for (const auto& found : skills) shown.push_back(found.metadata.name);
    return shown;
}

// Loads answer in the order the test releases them; each load takes the next answer.
class SkillsBrowser : public ::testing::Test {
public:
    void SetUp() override { ensureQtApplication(); }

    // An empty optional stands for a failed load. The promise is declared first because the future
    // is initialised from it.
    struct Answer {
        std::promise<std::optional<TessalSkillInventory>> promise;
        std::shared_future<std::optional<TessalSkillInventory>> future = promise.get_future().share();
    };

    // Shared with the workers, which may outlive the test when their load was superseded.
    struct Script {
        // Guards the answers and the call count, which the test thread and the workers both use.
        std::mutex mutex;
        std::vector<std::shared_ptr<Answer>> answers;
        std::size_t calls = 0;
    };

    std::unique_ptr<TessalSkillsPresentation> make() {
        return std::make_unique<TessalSkillsPresentation>(TessalSkillsPresentation::Collaborators{
            executor, "/home/u",
            [script = script](const std::vector<TessalSkillRoot>&) {
                std::shared_ptr<Answer> answer;
                {
                    // The lock ends before the wait on the future. Held longer, it would block
                    // expectLoad and the other loads until this answer came.
                    std::lock_guard lock(script->mutex);
                    // A load without a queued answer makes at() throw instead of reading past the
                    // end.
                    answer = script->answers.at(script->calls++);
                }
                auto value = answer->future.get();
                if (!value) throw Error("unreadable");
                return *value;
            },
            [this](const std::vector<std::string>& items) { revealed = items; }});
    }
    // Call this before the action that starts the load. Answers are handed out in the order they
    // were queued.
    std::shared_ptr<Answer> expectLoad() {
        std::lock_guard lock(script->mutex);
        script->answers.push_back(std::make_shared<Answer>());
        return script->answers.back();
    }

    // Loads run on their own workers: wait until the started ones have taken their answers,
    // so each load takes the answer meant for it.
    void waitForCalls(std::size_t count) {
        for (;;) {
            {
                // The lock is released before yielding so that a worker can get in and raise the
                // count.
                std::lock_guard lock(script->mutex);
                if (script->calls >= count) return;
            }
            std::this_thread::yield();
        }
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::vector<std::string> revealed;
};

// The order here differs from both expected orders, so the model has to do the sorting. Other
// tests use the first entry, Skill10, as their single skill.
const TessalSkillInventory kInventory{{
    skill("Skill10", "/home/u/.codex/skills/b/SKILL.md", TessalSkillSource::codex),
    skill("skill2", "/home/u/.claude/skills/a/SKILL.md", TessalSkillSource::claude),
    skill("notes", "/p/.agents/skills/notes/SKILL.md", TessalSkillSource::agents, TessalSkillScope::project,
          "Keeps meeting notes"),
    skill("notes", "/home/u/.agents/skills/notes/SKILL.md", TessalSkillSource::agents),
    skill("cache", "/home/u/.codex/plugins/cache/x/SKILL.md", TessalSkillSource::codex, TessalSkillScope::plugin),
}};

TEST_F(SkillsBrowser, SortsSearchesAndFilters) {
    auto model = make();
    auto answer = expectLoad();
    model->show("");
    EXPECT_TRUE(model->isLoading());
    answer->promise.set_value(kInventory);
    executor->runUntil([&] { return !model->isLoading(); });
    // Names sort without regard to case and by numeric value: skill2 comes before Skill10, where a
    // plain byte comparison would put the capital S and the digit 1 first.
    EXPECT_EQ(names(model->visibleSkills()),
              (std::vector<std::string>{"cache", "notes", "notes", "skill2", "Skill10"}));
    EXPECT_EQ(model->visibleSkills()[1].fileURL, "/home/u/.agents/skills/notes/SKILL.md");  // ties by path
    // Rows come by scope: personal, project, plug-in cache.
    EXPECT_EQ(names(model->rows()->skills()),
              (std::vector<std::string>{"notes", "skill2", "Skill10", "notes", "cache"}));

    // A query of nothing but whitespace filters nothing.
    model->setSearchQuery(" \n ");
    EXPECT_EQ(model->visibleSkills().size(), 5u);
    // Found through the description of the project skill, whatever the case; the other notes skill
    // has no description.
    model->setSearchQuery("MEETING");
    EXPECT_EQ(model->visibleSkills().size(), 1u);
    // This text occurs only in a file path, so paths are searched too.
    model->setSearchQuery("plugins/cache");
    EXPECT_EQ(names(model->visibleSkills()), std::vector<std::string>{"cache"});
    model->setSearchQuery("");
    // Shared means the agents source here, whatever the scope: one of the two is personal and the
    // other belongs to the project.
    model->setFilter(TessalSkillFilter::shared);
    EXPECT_EQ(names(model->visibleSkills()), (std::vector<std::string>{"notes", "notes"}));

    // A hidden selection stays selected; changing the search clears it.
    model->selectSkill("/home/u/.codex/skills/b/SKILL.md");
    ASSERT_TRUE(model->selectedSkill());
    EXPECT_EQ(model->selectedSkillView().value("name").toString(), "Skill10");
    model->reveal(model->selectedSkillView().value("path").toString());
    EXPECT_EQ(revealed, std::vector<std::string>{"/home/u/.codex/skills/b/SKILL.md"});
    model->setSearchQuery("n");
    EXPECT_FALSE(model->selectedSkillID());
    EXPECT_EQ(model->filtersView().size(), 4);
}

TEST_F(SkillsBrowser, TheLatestLoadWins) {
    auto model = make();
    auto first = expectLoad();
    auto second = expectLoad();
    model->show("/p");
    // Without this wait the second worker could take the first answer, and the test would release
    // the wrong load.
    waitForCalls(1);
    model->show("/q");  // another folder: the first load is outdated
    // The newer load answers first, with one skill; the older one then delivers five, which must
    // not replace it.
    second->promise.set_value(TessalSkillInventory{{kInventory.skills[0]}});
    executor->runUntil([&] { return !model->isLoading(); });
    first->promise.set_value(kInventory);
    executor->runUntilIdle();
    ASSERT_TRUE(model->inventory());
    EXPECT_EQ(model->inventory()->skills.size(), 1u);
    EXPECT_FALSE(model->isLoading());

    // The same folder and refresh identity again: nothing starts.
    model->show("/q");
    EXPECT_FALSE(model->isLoading());

    // A reload keeps the list and the selection; a failed one keeps them and says so.
    model->selectSkill(kInventory.skills[0].id());
    auto failing = expectLoad();
    const auto before = model->refreshID();
    model->refresh();
    // The new identity is what lets the same folder load again; showing /q with the old one
    // started nothing.
    EXPECT_NE(model->refreshID(), before);
    EXPECT_TRUE(model->isLoading());
    EXPECT_TRUE(model->inventory());
    EXPECT_TRUE(model->selectedSkill());
    // Makes the loader throw, which is how a failed load looks to the model.
    failing->promise.set_value(std::nullopt);
    executor->runUntil([&] { return !model->isLoading(); });
    EXPECT_TRUE(model->hasLoadError());
    EXPECT_EQ(model->inventory()->skills.size(), 1u);

    // A reload where the selected file is gone clears the selection.
    auto emptied = expectLoad();
    model->refresh();
    // The error goes away as soon as the next reload starts, before its answer is known.
    EXPECT_FALSE(model->hasLoadError());
    emptied->promise.set_value(TessalSkillInventory{});
    executor->runUntil([&] { return !model->isLoading(); });
    EXPECT_FALSE(model->selectedSkillID());
    EXPECT_EQ(model->emptyTitle(), "No local skills found");

    // Another folder empties the list at once.
    auto other = expectLoad();
    model->show("/r");
    EXPECT_FALSE(model->inventory());
    EXPECT_EQ(model->emptyTitle(), "Looking for local skills…");
    model->hide();  // cancelled: nothing is published, no error
    // The answer is still given after the cancellation, because the worker holds it and would
    // otherwise block on the future for good.
    other->promise.set_value(kInventory);
    executor->runUntilIdle();
    EXPECT_FALSE(model->inventory());
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->hasLoadError());
}

TEST_F(SkillsBrowser, TheHomeFolderAsProjectAddsNoRoots) {
    auto model = make();
    const auto home = model->roots(std::nullopt);
    EXPECT_EQ(model->roots(std::filesystem::path("/home/u")).size(), home.size());
    // A project folder brings three roots of its own. The home folder brings none, as they would
    // repeat the personal ones.
    EXPECT_EQ(model->roots(std::filesystem::path("/p")).size(), home.size() + 3);
}

}  // namespace
}  // namespace tessal::test

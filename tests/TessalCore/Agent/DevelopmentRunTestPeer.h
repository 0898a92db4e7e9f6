#pragma once

// Arranges, for tests of the tools, the states of a run that its stages reach only through
// a provider, the user or the application. Reading a run needs no peer: use its const
// accessors; driving it needs none either: use its stages and `dispatch`.

#include <utility>

#include "TessalCore/Agent/DevelopmentRun.h"

namespace tessal {

class DevelopmentRunTestPeer {
public:
    explicit DevelopmentRunTestPeer(DevelopmentRun& run) : run_(run) {}

    // The run's events go to `handler` from now on.
    void setEventHandler(DevelopmentRunParameters::EventHandler handler) {
        run_.parameters.onEvent = std::move(handler);
    }
    // The working budget of the messages, as a provider would declare it for the model.
    void setMessageBudget(TessalDevelopmentMessageBudget budget) { run_.messageBudget = budget; }
    // A command result, as if the run had run it.
    void recordCommand(CommandResult result) { run_.commands.push_back(std::move(result)); }
    // The application takes back the run's access to folders outside the project.
    void withdrawFolderAccess() { run_.folderAccess.reset(); }
    // The checkpoint's task state, to be changed and then saved with `saveProgress`.
    TessalDevelopmentTaskState& task() { return run_.task(); }
    void saveProgress() { run_.saveProgress(); }

private:
    DevelopmentRun& run_;
};

}  // namespace tessal

#pragma once

// What a scheduled run's worker carries: gathered on the main thread when the run
// starts, read on the worker, and handed to every main-thread hop of the run.

#include <QPointer>
#include <memory>
#include <optional>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Schedules/TessalScheduledRuns.h"
#include "TessalConversation/Interactions/TessalProjectApprovalModeSetting.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal {

struct TessalScheduledRuns::Job {
    QPointer<TessalScheduledRuns> model;
    std::shared_ptr<MainExecutor> executor;
    std::shared_ptr<TessalKeyWorker> keyWorker;
    std::shared_ptr<ModelCredentialStore> credentials;
    TessalScheduledTask task;
    TessalScheduledResponseIdentity identity;
    TessalRunHandle run;
    // The provider when no key has to be read first, else the profile to build it from.
    std::shared_ptr<ModelProvider> provider;
    std::optional<ModelConnectionProfile> profile;
    TessalProjectApprovalModeSetting::Mode approvalMode{};
};

}  // namespace tessal

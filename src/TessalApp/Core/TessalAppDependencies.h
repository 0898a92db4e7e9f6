#pragma once

// What the application model is built from: the engine client and balance services
// that may be replaced from outside, and the sub-models the storage initializer builds
// over the storage root and hands to the main initializer. Plain carriers; the
// application model takes ownership of the sub-models.

#include <functional>
#include <memory>
#include <optional>

#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Notifications/TessalNotificationsModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"

namespace tessal {

class OllamaClient;
class ModelCredentialStore;
class TessalLocalCredentialBackup;

struct TessalAppModelOverrides {
    // The client of the built-in connection: the local engine the application can start.
    std::shared_ptr<OllamaClient> builtinClient;
    // A complete replacement of the balance services.
    std::optional<TessalConnectionBalanceDependencies> balances;
};

struct TessalAppConversationDependencies {
    TessalConversationHistoryStore historyStore;
    std::unique_ptr<TessalNotificationsModel> notifications;
    std::unique_ptr<TessalVoiceModel> voice;
};

struct TessalAppWorkspaceDependencies {
    std::unique_ptr<TessalSidebarState> sidebarState;
    std::unique_ptr<MCPConnectionsModel> mcpConnections;
    std::unique_ptr<TessalScheduledTasksModel> scheduledTasks;
};

struct TessalAppModelDependencies {
    std::unique_ptr<TessalModelSelectionModel> modelSelection;
    std::unique_ptr<TessalModelDownloads> modelDownloads;
    std::unique_ptr<TessalBalancesModel> connectionBalances;
    std::shared_ptr<ModelCredentialStore> modelCredentialStore;
    std::unique_ptr<TessalLocalAuthenticationModel> localAuthentication;
    std::shared_ptr<TessalLocalCredentialBackup> credentialBackup;
    std::optional<TessalConnectionBalanceDependencies> balanceServices;
};

}  // namespace tessal

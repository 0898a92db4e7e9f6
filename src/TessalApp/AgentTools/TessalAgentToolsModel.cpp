/*
 * Supplies the consent and the desktop controller that runs share. The controller is made on the
 * first request, with that same consent, and then kept; one set beforehand is returned instead.
 * Without a given consent, in-memory defaults back it.
 */
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"

#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalMacWorkController.h"

namespace tessal {

TessalAgentToolsModel::TessalAgentToolsModel(QObject* parent)
    : TessalAgentToolsModel(std::make_shared<TessalDesktopControlConsent>(UserDefaults::inMemory()), parent) {}

TessalAgentToolsModel::TessalAgentToolsModel(std::shared_ptr<TessalDesktopControlConsent> consent, QObject* parent)
    : QObject(parent), consent_(std::move(consent)) {}

std::shared_ptr<TessalMacWorkControlling> TessalAgentToolsModel::macWorkController() {
    if (!controller_)
        controller_ = std::make_shared<TessalMacWorkController>(std::make_shared<MacController>(), consent_);
    return controller_;
}

}  // namespace tessal

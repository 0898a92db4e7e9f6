/*
 * Creates the desktop controller at the first request and hands the same one to later callers,
 * tied to the consent object given at construction. Without a given consent, the grants live in an
 * in-memory store of this object's own.
 */
#include "TessalApp/AgentTools/TessalComputerWorkState.h"

#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalMacWorkController.h"

namespace tessal {

TessalComputerWorkState::TessalComputerWorkState(QObject* parent)
    : TessalComputerWorkState(std::make_shared<TessalDesktopControlConsent>(UserDefaults::inMemory()), parent) {}

TessalComputerWorkState::TessalComputerWorkState(std::shared_ptr<TessalDesktopControlConsent> consent, QObject* parent)
    : QObject(parent), consent_(std::move(consent)) {}

std::shared_ptr<TessalMacWorkControlling> TessalComputerWorkState::macWorkController() {
    if (!controller_)
        controller_ = std::make_shared<TessalMacWorkController>(std::make_shared<MacController>(), consent_);
    return controller_;
}

}  // namespace tessal

/*
 * Builds the interface language before the model, both on the same standard preferences, and
 * returns them as one owned object. Members are destroyed in reverse order of declaration, so the
 * model goes before the localization.
 */
#include "Tessal/Shell/TessalAppObjects.h"

#include <string>

#include "Platform/UserDefaults.h"
#include "Tessal/Transcript/TessalTaskClock.h"
#include "TessalLocalization/TessalLocalization.h"
#include "TessalModelData/Ollama/OllamaClient.h"

namespace tessal {

std::unique_ptr<TessalAppObjects> TessalAppObjects::build(const TessalAppStoragePaths& storagePaths) {
    auto objects = std::make_unique<TessalAppObjects>();
    const auto preferences = UserDefaults::standard();
    objects->localization = std::make_unique<TessalAppLocalization>(std::make_shared<TessalLocalization>(preferences));
    // The task timestamps' formatters, built once the start's events are done, for the
    // session's first task.
    TessalTaskClock::prepare(objects->localization->localeName().toStdString());

    // The overrides are moved into the model, so anything to be replaced in them has to be set
    // before that call.
    TessalAppModelOverrides overrides;
    overrides.builtinClient = std::make_shared<OllamaClient>(std::string(OllamaClient::builtInBaseURL));
    objects->model = std::make_unique<AppModel>(storagePaths, preferences, std::move(overrides));
    return objects;
}

}  // namespace tessal

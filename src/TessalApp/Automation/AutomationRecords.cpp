/*
 * Builds one-action values by layering: `launch` fills in the application, `click` adds the
 * snapshot and element to that, and `type` adds text to a click. A builder that starts from
 * another one overwrites the kind it inherited. Fields a kind does not use keep their defaults,
 * and the defaulted equality compares those as well.
 */
#include "TessalApp/Automation/AutomationRecords.h"

namespace tessal {

ReviewedMacAction ReviewedMacAction::launch(DesktopApplication application) {
    ReviewedMacAction action;
    action.kind = Kind::launch;
    action.application = std::move(application);
    return action;
}

ReviewedMacAction ReviewedMacAction::activate(DesktopApplication application) {
    auto action = launch(std::move(application));
    action.kind = Kind::activate;
    return action;
}

// Not layered on `launch`, which demands an application: an absent browser has to stay absent.
ReviewedMacAction ReviewedMacAction::openURL(std::string url, std::optional<DesktopApplication> browser) {
    ReviewedMacAction action;
    action.kind = Kind::openURL;
    action.url = std::move(url);
    action.application = std::move(browser);
    return action;
}

ReviewedMacAction ReviewedMacAction::click(DesktopApplication application, Uuid snapshotID, std::int64_t elementID) {
    auto action = launch(std::move(application));
    action.kind = Kind::click;
    action.snapshotID = snapshotID;
    action.elementID = elementID;
    return action;
}

ReviewedMacAction ReviewedMacAction::type(DesktopApplication application, Uuid snapshotID, std::int64_t elementID,
                                          std::string text) {
    // The kind must be set again after this call; left alone, the action would be a click that
    // merely carries text.
    auto action = click(std::move(application), snapshotID, elementID);
    action.kind = Kind::type;
    action.text = std::move(text);
    return action;
}

ReviewedMacAction ReviewedMacAction::key(DesktopApplication application, std::string keyName) {
    auto action = launch(std::move(application));
    action.kind = Kind::key;
    action.keyName = std::move(keyName);
    return action;
}

ReviewedMacAction ReviewedMacAction::inspect(DesktopApplication application) {
    auto action = launch(std::move(application));
    action.kind = Kind::inspect;
    return action;
}

}  // namespace tessal

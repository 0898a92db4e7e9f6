#include "Tessal/Billing/TessalBillingWebProfile.h"

#include <unistd.h>

#include <QCoreApplication>
#include <system_error>

#include "Platform/Log.h"
#include "Platform/StoragePaths.h"

namespace tessal {
namespace {

// The engine refuses to run as root with its sandbox; only the tests' switch turns it
// off. With the application object, before any QML loads the engine.
void allowRootWithoutSandboxInTests() {
    if (::geteuid() == 0 && qgetenv("TESSAL_TEST_ALLOW_NO_SANDBOX") == "1") qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
Q_COREAPP_STARTUP_FUNCTION(allowRootWithoutSandboxInTests)

}  // namespace

TessalBillingWebProfile::TessalBillingWebProfile(QObject* parent) : QObject(parent) { refresh(); }

TessalBillingWebProfile::~TessalBillingWebProfile() = default;

std::filesystem::path TessalBillingWebProfile::folder() {
    return StoragePaths::storageRoot() / "WebProfiles" / storageName;
}

bool TessalBillingWebProfile::preparePrivateFolder() {
    const auto path = folder();
    try {
        StoragePaths::preparePrivateFolder(path.parent_path());
        StoragePaths::preparePrivateFolder(path);
    } catch (const std::exception& error) {
        log::error("Billing", std::string("No private folder for the billing browser: ") + error.what());
        return false;
    }
    return true;
}

void TessalBillingWebProfile::adoptProfile(QObject* profile, std::function<void()> clearData) {
    profile->setParent(this);
    profile_ = profile;
    clearData_ = std::move(clearData);
    setHoldsData(true);
}

void TessalBillingWebProfile::refresh() {
    if (profile_) return;
    std::error_code error;
    const auto path = folder();
    setHoldsData(std::filesystem::is_directory(path, error) &&
                 std::filesystem::directory_iterator(path, error) != std::filesystem::directory_iterator());
}

void TessalBillingWebProfile::signOut() {
    if (profile_) {
        clearData_();
    } else {
        // Nothing in this process has the folder open: it goes as a whole.
        std::error_code error;
        std::filesystem::remove_all(folder(), error);
        if (error) log::error("Billing", "Could not delete the billing browser's data: " + error.message());
    }
    setHoldsData(false);
    refresh();
}

void TessalBillingWebProfile::setHoldsData(bool holds) {
    if (holds == holdsData_) return;
    holdsData_ = holds;
    emit holdsDataChanged();
}

}  // namespace tessal

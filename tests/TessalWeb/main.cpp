// The website tab tests run the web engine offscreen: it starts before the application
// object, as in the application, with its proxy resolving the test names to the loopback
// site (public for the test) and a private home whose NSS database trusts the site's
// certificate.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>

#include "Platform/StoragePaths.h"
#include "Platform/Subprocess.h"
#include "Tessal/Browser/TessalWebTabRuntime.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalCore/Web/TessalWebError.h"
#include "WebTabFixture.h"

namespace tessal::test {
namespace {

LoopbackHttpsServer* site = nullptr;

// Makes $HOME/.pki/nssdb trust `certificate` (named `nickname`) as the engine's only
// extra anchor; a home kept from an earlier run keeps its database and gains this one.
bool trustInPrivateHome(const std::filesystem::path& home, const std::string& certificate,
                        const std::string& nickname) {
    const auto database = home / ".pki" / "nssdb";
    const bool made = std::filesystem::exists(database / "cert9.db");
    std::filesystem::create_directories(database);
    const std::string store = "sql:" + database.string();
    const auto run = [](std::vector<std::string> arguments) {
        SubprocessOptions options;
        options.executable = programOnPath("certutil").value_or("certutil");
        options.arguments = std::move(arguments);
        options.standardOutput = SubprocessOptions::Stream::null;
        options.standardError = SubprocessOptions::Stream::null;
        try {
            return Subprocess::run(options).exitCode == 0;
        } catch (const SubprocessError&) {
            return false;
        }
    };
    return (made || run({"-N", "-d", store, "--empty-password"})) &&
           run({"-A", "-d", store, "-n", nickname, "-t", "CP,,", "-i", certificate});
}

}  // namespace

LoopbackHttpsServer& webTabSite() { return *site; }

std::string siteURL(const std::string& path) { return "https://site.example.test" + path; }

const char* const localSiteAddress = "127.0.0.2";

}  // namespace tessal::test

// The engine's own code frees some objects through a base of another size; that finding
// is the library's, not this program's, so the sanitizer leaves it out here alone.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv) {
    using namespace tessal;
    using namespace tessal::test;
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    static TemporaryDirectory privateHome;
    // A restart test runs this program twice over one home of its own.
    const char* keptHome = std::getenv("TESSAL_TEST_WEB_HOME");
    const std::filesystem::path home = keptHome ? std::filesystem::path(keptHome) : privateHome.path();
    static LoopbackHttpsServer server({"site.example.test", "other.example.test"});
    site = &server;
    if (!server.isRunning() ||
        !trustInPrivateHome(home, server.certificatePath(), "tessal-test-" + std::to_string(::getpid()))) {
        std::fprintf(stderr, "The loopback site could not be set up: %s\n", server.problem().c_str());
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    StoragePaths::overrideStorageRoot(home / "storage");
    if (geteuid() == 0) setenv("TESSAL_TEST_ALLOW_NO_SANDBOX", "1", 1);
    // The site's names are public; local.example.test is a host on this machine that is
    // not, and unopened.example.test another name of it; every other name resolves to
    // nothing, so no test leaves the machine.
    const std::string siteAddress = server.address();
    TessalWebHostResolution resolution{
        [siteAddress](const std::string& host) -> std::vector<std::string> {
            if (host == "local.example.test" || host == "unopened.example.test") return {localSiteAddress};
            if (host.ends_with(".example.test") && host != "missing.example.test") return {siteAddress};
            if (TessalWebHostValidator::isPublicAddress(host) || host.starts_with("127.")) return {host};
            throw TessalWebError(TessalWebError::Kind::unavailable);
        },
        [siteAddress](const std::string& address) {
            return address == siteAddress || TessalWebHostValidator::isPublicAddress(address);
        }};
    TessalWebTabRuntime::initializeBeforeApplication(true, std::move(resolution));
    ensureGuiApplication();
    int result = 0;
    {
        TessalWebTabRuntime runtime;
        result = RUN_ALL_TESTS();
    }
    // The engine ends with the application object, before the site and the home go.
    delete QCoreApplication::instance();
    return result;
}

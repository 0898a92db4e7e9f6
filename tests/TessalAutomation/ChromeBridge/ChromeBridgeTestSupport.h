#pragma once

// Helpers shared by the Chrome bridge tests: expecting one bridge error, frames, the
// extension's messages, and a home folder with a registered host executable.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/SafeFile.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeRegistration.h"
#include "support/TestSupport.h"

namespace tessal::test::chrome {

using Kind = TessalChromeBridgeError::Kind;

inline constexpr std::string_view kExtensionID = "abcdefghijklmnopabcdefghijklmnop";
inline const std::string kOrigin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";

// Runs `work` and expects it to fail with the bridge error `kind`.
template <class Work>
void expectBridgeError(Kind kind, Work&& work) {
    try {
        work();
        ADD_FAILURE() << "expected a bridge error";
    } catch (const TessalChromeBridgeError& error) {
        EXPECT_EQ(error.kind(), kind) << error.message();
    }
}

inline std::string frameOf(std::string_view payload) {
    std::string bytes;
    const auto length = static_cast<std::uint32_t>(payload.size());
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((length >> shift) & 0xff));
    bytes.append(payload);
    return bytes;
}

inline const std::string kHello = R"({"version":1,"type":"hello"})";
inline const std::string kHeartbeat = R"({"version":1,"type":"heartbeat"})";

// The canonical path of a fresh temporary folder (so that no link lies above it).
inline std::filesystem::path realPath(const std::filesystem::path& path) { return *safe_file::resolvedPath(path); }

// A home folder whose manifests register the host for kExtensionID: a stand-in
// executable in home/bin, or the real program in `programFolder`.
struct RegisteredHome {
    TemporaryDirectory directory;
    std::filesystem::path home = realPath(directory.path());
    std::filesystem::path hostFolder;
    std::filesystem::path executable;

    explicit RegisteredHome(const std::filesystem::path& programFolder = {})
        : hostFolder(programFolder.empty() ? home / "bin" : programFolder),
          executable(hostFolder / "TessalChromeHost") {
        if (programFolder.empty()) {
            std::filesystem::create_directory(hostFolder);
            ::chmod(hostFolder.c_str(), 0755);
            writeFile(executable, "#!/bin/sh\n");
            ::chmod(executable.c_str(), 0755);
        }
        TessalChromeNativeRegistration::registerHost(std::string(kExtensionID), hostFolder, home);
    }

    std::filesystem::path mailboxRoot() const { return TessalChromeBridgePaths::mailboxRoot(home); }
};

}  // namespace tessal::test::chrome

/*
 * Two tables pin the text rules behind verification: which shell commands count as a check of the
 * code, and which changed paths need one. Both work on strings alone, so no command is run and
 * none of the paths has to exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "TessalCore/TaskState/TessalDevelopmentVerification.h"

namespace tessal {
namespace {

TEST(Verification, CommandTable) {
    struct Case {
        std::string command;
        bool check;
    };
    // The program name matters with its letter case, so "make" counts and "Make" does not, while a
    // leading directory is ignored, as in /usr/bin/make. Arguments then decide: "make -j4 all"
    // builds, but "make clean" and "make -n" prove nothing about the code. "env CI=1 node --test"
    // is judged by the command after the assignment.
    const Case cases[] = {
        {"swift test", true},
        {"swift build -c release", true},
        {"swift package resolve", false},
        {"swiftc main.swift", true},
        {"swiftc --version", false},
        {"xcodebuild -scheme App build", true},
        {"/usr/bin/xcodebuild test", true},
        {"xcodebuild -list", false},
        {"xcodebuild -version", false},
        {"python3 -m unittest discover", true},
        {"pytest -q", true},
        {"python3 -m pytest", false},
        {"", false},
        {"make", true},
        {"make -j4 all", true},
        {"/usr/bin/make check", true},
        {"make clean", false},
        {"make -n", false},
        {"make --version", false},
        {"ninja -C build", true},
        {"ninja --help", false},
        {"cmake --build build", true},
        {"cmake -S . -B build", false},
        {"ctest --test-dir build", true},
        {"meson test -C build", true},
        {"meson compile -C build", true},
        {"meson setup build", false},
        {"cargo test", true},
        {"cargo build --release", true},
        {"cargo fmt", false},
        {"go test ./...", true},
        {"go vet ./...", false},
        {"npm test", true},
        {"npm run build", true},
        {"pnpm run test", true},
        {"yarn build", true},
        {"npm install", false},
        {"npm run lint", false},
        {"node --test test/", true},
        {"env CI=1 node --test", true},
        {"node server.js", false},
        {"./mvnw verify", true},
        {"mvn clean package", true},
        {"gradle check", true},
        {"./gradlew assemble", false},
        {"Make", false},
        {"CARGO test", false},
    };
    for (const auto& c : cases) {
        // Streams the command so that a failure names its row.
        EXPECT_EQ(TessalDevelopmentVerification::isVerificationCommand(c.command), c.check) << c.command;
    }
}

TEST(Verification, SourceExtensionTable) {
    struct Case {
        std::string path;
        bool code;
    };
    // The last extension decides and its letter case does not: a.M is code and build.gradle.kts
    // counts through .kts. The dot must belong to the file name and follow a stem, so dir.c/file
    // and .h are not code, and neither is "x." with nothing after the dot. CMakeLists.txt is
    // refused through .txt, while deps.cmake counts.
    const Case cases[] = {
        {"Sources/App/main.swift", true},
        {"a.M", true},
        {"lib/x.mm", true},
        {"a.h", true},
        {"A.KT", true},
        {"B.java", true},
        {"tool.py", true},
        {"web/app.js", true},
        {"x.jsx", true},
        {"x.ts", true},
        {"x.tsx", true},
        {"x.rs", true},
        {"x.go", true},
        {"x.c", true},
        {"x.cpp", true},
        {"x.cs", true},
        {"Main.storyboard", true},
        {"View.xib", true},
        {"project.pbxproj", true},
        {"x.cc", true},
        {"x.cxx", true},
        {"x.hpp", true},
        {"x.hh", true},
        {"x.hxx", true},
        {"x.mjs", true},
        {"x.cjs", true},
        {"build.gradle.kts", true},
        {"form.ui", true},
        {"Main.qml", true},
        {"deps.cmake", true},
        {"README.md", false},
        {"CMakeLists.txt", false},
        {"Makefile", false},
        {".h", false},
        {"dir.c/file", false},
        {"x.json", false},
        {"x.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TessalDevelopmentVerification::requiresVerification(c.path), c.code) << c.path;
    }
}

}  // namespace
}  // namespace tessal

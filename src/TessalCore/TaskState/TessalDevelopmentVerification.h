#pragma once

// Which commands count as a build or test check of the project, and which changed
// files call for one: the two tables the run's verification budget is built on, with
// the Linux build tools and source kinds beside the original entries.

#include <string_view>

namespace tessal::TessalDevelopmentVerification {

// A build or test command: swift build/test, swiftc, xcodebuild (not -version, -list or
// -showsdks), "-m unittest" or "node --test" anywhere or pytest; make and ninja (not with --version,
// --help, -n or clean), cmake --build, ctest, meson test/compile, cargo and go
// build/test, npm/pnpm/yarn test or build (also after run), mvn/mvnw and gradle/gradlew
// with test, build, check, compile, package or verify. The program is the last path
// component of the first word; comparisons are exact and case-sensitive.
bool isVerificationCommand(std::string_view command);

// Whether a changed file at `path` is code whose change needs a build or test: its
// extension, lower-cased, is in the source table.
bool requiresVerification(std::string_view path);

}  // namespace tessal::TessalDevelopmentVerification

// The application starts without the libraries that only a later page uses: the web
// engine comes with the TessalWeb module; poppler, tesseract, the speech engines, the
// WebP, TIFF and HEIF decoders and Qt Multimedia with their engine modules; libcurl
// with the first transfer.
// And it exports exactly what its web module calls of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "Platform/SafeFile.h"
#include "Platform/Subprocess.h"

namespace tessal {
namespace {

// The built program sits in bin/ beside the test executables' folder.
std::filesystem::path program() {
    return std::filesystem::path(*safe_file::resolvedPath("/proc/self/exe")).parent_path() / ".." / "bin" / "Tessal";
}

TEST(ProgramLibraries, TheApplicationLinksNoLibraryOfALaterPage) {
    auto readelf = Subprocess::run({.executable = "/usr/bin/readelf", .arguments = {"-d", program().string()}});
    ASSERT_EQ(readelf.exitCode, 0) << readelf.output;
    for (const char* library : {"libQt6WebEngine", "libpoppler", "libtesseract", "libpocketsphinx", "libsphinx",
                                "libespeak", "libheif", "libtiff", "libwebp", "libQt6Multimedia", "libcurl"}) {
        EXPECT_EQ(readelf.output.find(library), std::string::npos) << library;
    }
    // The web module beside it.
    EXPECT_TRUE(std::filesystem::is_regular_file(program().parent_path() / "TessalWeb" / "qmldir"));
}

// The names of namespace tessal in `file`'s dynamic symbol table, undefined or defined.
std::set<std::string> tessalSymbols(const std::filesystem::path& file, bool undefined) {
    // A sanitizer build exports its runtime too: the table runs to megabytes.
    auto readelf = Subprocess::run({.executable = "/usr/bin/readelf", .arguments = {"--dyn-syms", "-W", file.string()}},
                                   {.outputLimit = std::size_t{64} << 20});
    EXPECT_EQ(readelf.exitCode, 0);
    EXPECT_FALSE(readelf.truncated);
    std::set<std::string> names;
    std::istringstream lines(readelf.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, value, size, type, bind, visibility, section, name;
        if (!(fields >> number >> value >> size >> type >> bind >> visibility >> section >> name)) continue;
        if (name.find("6tessal") == std::string::npos) continue;
        if ((section == "UND") == undefined) names.insert(name);
    }
    return names;
}

// The web module loads bound at once: a symbol the program does not export would fail every
// website tab.
TEST(ProgramExports, TheProgramExportsWhatItsWebModuleCallsAndLittleElse) {
    const auto needed = tessalSymbols(program().parent_path() / "TessalWeb" / "libtessal_web.so", true);
    const auto exported = tessalSymbols(program(), false);
    ASSERT_FALSE(needed.empty());
    for (const auto& symbol : needed) EXPECT_TRUE(exported.count(symbol)) << symbol;
    // Not the whole program: its own symbols stay out of the table searched at start.
    EXPECT_LT(exported.size(), needed.size() + 50);
}

}  // namespace
}  // namespace tessal

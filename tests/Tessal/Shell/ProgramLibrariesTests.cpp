// The application starts without the libraries that only a later page uses: the web
// engine comes with the TessalWeb module; poppler, tesseract, the speech engines and the
// WebP, TIFF and HEIF decoders with their engine modules.

#include <gtest/gtest.h>

#include <filesystem>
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
                                "libespeak", "libheif", "libtiff", "libwebp"}) {
        EXPECT_EQ(readelf.output.find(library), std::string::npos) << library;
    }
    // The web module beside it.
    EXPECT_TRUE(std::filesystem::is_regular_file(program().parent_path() / "TessalWeb" / "qmldir"));
}

}  // namespace
}  // namespace tessal

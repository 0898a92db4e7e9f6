#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/FontFiles.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

using text::endsWith;

// The files of `family` that this process's fontconfig lists.
std::vector<std::string> filesOf(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::vector<std::string> files;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return files;
}

// The file fontconfig chooses for `family`.
std::string matchOf(const char* family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

// A file left out is listed no more; the family's other files stay, and a pattern with
// XML's own characters is taken as text.
TEST(FontFiles, LeavesOutTheMatchingFilesOnly) {
    const auto before = filesOf("DejaVu Sans");
    const auto isBold = [](const std::string& file) { return endsWith(file, "/DejaVuSans-Bold.ttf"); };
    if (std::none_of(before.begin(), before.end(), isBold)) GTEST_SKIP() << "DejaVu Sans Bold is not installed";

    ASSERT_TRUE(font_files::leaveOut({"*/DejaVuSans-Bold.ttf", "*/<&>\"'.ttf"}));
    const auto after = filesOf("DejaVu Sans");
    EXPECT_EQ(after.size(), before.size() - 1);
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), isBold));
    EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                            [](const std::string& file) { return endsWith(file, "/DejaVuSans.ttf"); }));
    EXPECT_TRUE(font_files::leaveOut({}));
    EXPECT_EQ(filesOf("DejaVu Sans").size(), after.size());
}

// The icon font's package installs woff and woff2 copies of the TrueType file under the same
// family: with them left out, the family resolves to the TrueType file.
TEST(FontFiles, AFamilyWithItsCompressedCopiesLeftOutResolvesToItsTrueTypeFile) {
    const auto files = filesOf("Material Icons");
    if (std::none_of(files.begin(), files.end(), [](const std::string& file) { return endsWith(file, ".woff2"); }))
        GTEST_SKIP() << "no woff2 copy of Material Icons is installed";

    ASSERT_TRUE(font_files::leaveOut({"*/MaterialIcons-Regular.woff", "*/MaterialIcons-Regular.woff2"}));
    for (const auto& file : filesOf("Material Icons"))
        EXPECT_FALSE(endsWith(file, ".woff2") || endsWith(file, ".woff"));
    EXPECT_TRUE(endsWith(matchOf("Material Icons"), "/MaterialIcons-Regular.ttf")) << matchOf("Material Icons");
}

}  // namespace
}  // namespace tessal

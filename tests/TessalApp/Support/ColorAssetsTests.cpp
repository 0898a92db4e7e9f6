/*
 * Writes small colour sets into a temporary asset catalogue and checks what TessalColorAssets
 * makes of them. The fixture's write() and bundle() agree on one folder, so a test writes an asset
 * by name and then loads it by the same name. load() reports a refusal by throwing, while color()
 * logs it and returns a fallback colour. The last test reads the real resources instead.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Log.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Support/TessalColorAssets.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// The components are pasted in as raw JSON, so a case can change their type or leave one out. The
// extra text lands inside the colors array after the first entry and must therefore begin with a
// comma.
std::string document(const std::string& components, const std::string& extra = "", const std::string& space = "srgb") {
    return R"({"colors":[{"idiom":"universal","color":{"color-space":")" + space + R"(","components":)" + components +
           "}}" + extra + R"(],"info":{"version":1}})";
}
const std::string kComponents = R"({"red":"0.000","green":"0.478","blue":"1.000","alpha":"1.000"})";

class ColorAssets : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }
    void write(const std::string& name, const std::string& text) {
        const auto folder = root.path() / "Theme.xcassets" / (name + ".colorset");
        std::filesystem::create_directories(folder);
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before a test calls load().
        std::ofstream(folder / "Contents.json") << text;
    }
    QString bundle() const { return QString::fromStdString(root.path().string()); }
    TemporaryDirectory root;
};

TEST_F(ColorAssets, ReadsOneUniversalSrgbColour) {
    write("Accent", document(kComponents));
    const QColor color = TessalColorAssets::load("Accent", bundle());
    EXPECT_NEAR(color.redF(), 0.0, 1e-6);
    // QColor holds channels as 16-bit integers, so 0.478 comes back as 31326/65535, about
    // 0.478004. That misses by more than 1e-6, hence the wider tolerance; 0 and 1 come back
    // exactly.
    EXPECT_NEAR(color.greenF(), 0.478, 1e-3);
    EXPECT_NEAR(color.blueF(), 1.0, 1e-6);
    EXPECT_NEAR(color.alphaF(), 1.0, 1e-6);
}

TEST_F(ColorAssets, RefusesWhatIsNotExactlyOneUniversalSrgbColourBetweenZeroAndOne) {
    using Kind = TessalColorAssetError::Kind;
    struct Case {
        const char* name;
        std::string text;
        std::optional<Kind> kind;  // none: a decoding error
    };
    const std::string dark =
        R"(,{"idiom":"universal","appearances":[{"appearance":"luminosity","value":"dark"}],"color":{"color-space":"srgb","components":)" +
        kComponents + "}}";
    // Two kinds of refusal are told apart. Text that does not decode, such as bare numbers or a
    // missing key, gives a DecodingError; text that decodes but holds the wrong values, space or
    // number of colours gives invalidComponents. The empty colors list has no info key and still
    // counts as decoded.
    const std::vector<Case> cases = {
        {"a dark variant too", document(kComponents, dark), Kind::invalidComponents},
        {"display-p3", document(kComponents, "", "display-p3"), Kind::invalidComponents},
        {"components on the 0-255 scale", document(R"({"red":"51","green":"0","blue":"0","alpha":"1"})"),
         Kind::invalidComponents},
        {"hexadecimal", document(R"({"red":"0x33","green":"0","blue":"0","alpha":"1"})"), Kind::invalidComponents},
        {"not a number", document(R"({"red":"red","green":"0","blue":"0","alpha":"1"})"), Kind::invalidComponents},
        {"numbers, not strings", document(R"({"red":0,"green":0,"blue":0,"alpha":1})"), std::nullopt},
        {"a missing component", document(R"({"red":"0","green":"0","blue":"0"})"), std::nullopt},
        {"no colours", R"({"colors":[]})", Kind::invalidComponents},
        {"not JSON", "{", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the file of the one before, so the loop relies on load() reading it
        // anew.
        write("Case", c.text);
        try {
            TessalColorAssets::load("Case", bundle());
            ADD_FAILURE() << "accepted";
        } catch (const TessalColorAssetError& error) {
            // Stops the test when a decoding error was expected, since the next line dereferences
            // the optional.
            ASSERT_TRUE(c.kind);
            EXPECT_EQ(error.kind(), *c.kind);
        } catch (const DecodingError&) {
            EXPECT_FALSE(c.kind);
        }
    }
    // Both ends of the range are allowed: 0 and 1 load, while 51 was refused above.
    write("Edges", document(R"({"red":"0","green":"1","blue":"0.5","alpha":"1"})"));
    EXPECT_NO_THROW(TessalColorAssets::load("Edges", bundle()));
}

TEST_F(ColorAssets, NamesAreCheckedBeforeAnyFileIsRead) {
    // This file is valid and does exist, so only the dot in its name can cause the refusal. The
    // other names have no file, yet must give invalidName and not missingAsset.
    write("Effort.Accent", document(kComponents));
    for (const char* name : {"Effort.Accent", "a/b", "", "1Accent", "_Accent"}) {
        try {
            TessalColorAssets::load(name, bundle());
            ADD_FAILURE() << name;
        } catch (const TessalColorAssetError& error) {
            EXPECT_EQ(error.kind(), TessalColorAssetError::Kind::invalidName) << name;
        }
    }
}

TEST_F(ColorAssets, AMissingAssetIsLoggedAndShowsTheDangerColour) {
    std::vector<std::string> lines;
    // The sink captures lines by reference, so lines is declared first and outlives it.
    log::ScopedSink sink([&](log::Level, std::string_view category, std::string_view message) {
        lines.push_back(std::string(category) + "|" + std::string(message));
    });
    EXPECT_EQ(TessalColorAssets::color("Nowhere", bundle()), QColor(255, 103, 100));
    // An assertion, so that lines[0] is not read when nothing was logged.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Color resources|Could not load color asset Nowhere: missingAsset");
}

TEST_F(ColorAssets, TheShippedAssetsAllRead) {
    // The resources folder is found two levels above the fixtures folder named by the environment
    // variable.
    const auto shipped = QString::fromStdString(std::string(std::getenv("TESSAL_TEST_FIXTURES")) + "/../../resources");
    for (const char* name : {"EffortAccent", "EffortSparkle", "EffortTrackEnd", "EffortTrackInactive",
                             "EffortTrackMiddle", "EffortTrackStart"})
        EXPECT_NO_THROW(TessalColorAssets::load(name, shipped)) << name;
}

}  // namespace
}  // namespace tessal::test

/*
 * Checks that reduced motion follows the desktop's enable-animations setting, inverted, and that
 * an environment variable can override it. Each case compiles a small settings schema into its own
 * folder and passes that folder to the code under test, so the machine's installed schemas play no
 * part. The one-shot function and the monitor are held to the same answers, and a further test
 * changes the setting while a monitor is alive. The settings backend and the environment are
 * shared by the whole process, so tests put back what they change.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/ReduceMotion.h"
#include "Platform/Subprocess.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

constexpr const char* kSchemaCompiler = "/usr/bin/glib-compile-schemas";

// A folder with one compiled schema file holding `keys` under the interface schema's id;
// an empty `keys` leaves the folder without any compiled schemas.
class MotionSchemaFolder {
public:
    // Writes the XML source, then runs the schema compiler on the folder, because GSettings reads
    // only the compiled form.
    explicit MotionSchemaFolder(const std::string& keys) {
        if (keys.empty()) return;
        test::writeFile(folder_ / "org.gnome.desktop.interface.gschema.xml",
                        "<schemalist><schema id=\"org.gnome.desktop.interface\" "
                        "path=\"/org/gnome/desktop/interface/\">" +
                            keys + "</schema></schemalist>");
        SubprocessOptions options;
        options.executable = kSchemaCompiler;
        options.arguments = {folder_.path().string()};
        const auto run = Subprocess::run(options);
        // A non-fatal check, as the fatal kind cannot be used in a constructor.
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    test::TemporaryDirectory folder_;
};

// The value is written in GVariant text form, so a string default has to bring its own quotes, as
// in "'false'".
std::string animationsKey(const char* type, const char* value) {
    return std::string("<key name=\"enable-animations\" type=\"") + type + "\"><default>" + value + "</default></key>";
}

class ReduceMotion : public ::testing::Test {
protected:
    // Runs before the first test, because GIO chooses its default backend once and keeps it.
    static void SetUpTestSuite() {
        // Settings written by the tests stay in this process, never in the user's dconf.
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }

    void SetUp() override {
        if (!std::filesystem::exists(kSchemaCompiler)) GTEST_SKIP() << "glib-compile-schemas is not installed";
    }
};

TEST_F(ReduceMotion, FollowsTheSettingAndRunsAnimationsWithoutIt) {
    struct MotionCase {
        const char* name;
        std::string keys;
        bool reduced;
    };
    // Only a boolean false asks for reduced motion. A missing schema, a missing key or a key of
    // the wrong type must count as animations on, and must not abort the process as a careless
    // GSettings lookup would.
    const MotionCase cases[] = {
        {"animations on", animationsKey("b", "true"), false},
        {"animations off", animationsKey("b", "false"), true},
        {"no compiled schemas", "", false},
        {"schema without the key", "<key name=\"font-name\" type=\"s\"><default>'Sans 11'</default></key>", false},
        {"key of another type", animationsKey("s", "'false'"), false},
    };
    for (const auto& testCase : cases) {
        const MotionSchemaFolder folder(testCase.keys);
        EXPECT_EQ(shouldReduceMotion(folder.path()), testCase.reduced) << testCase.name;
        EXPECT_EQ(ReduceMotionMonitor([](bool) {}, folder.path()).reduced(), testCase.reduced) << testCase.name;
    }
}

TEST_F(ReduceMotion, MonitorReportsChanges) {
    const MotionSchemaFolder folder(animationsKey("b", "true"));
    // Empty means nothing has been reported yet, which a plain bool could not tell apart from a
    // report of false.
    std::optional<bool> reported;
    ReduceMotionMonitor monitor([&](bool reduced) { reported = reduced; }, folder.path());
    ASSERT_FALSE(monitor.reduced());

    // Builds a second, independent GSettings object on the same schema, so the change reaches the
    // monitor from outside.
    GSettingsSchemaSource* source =
        g_settings_schema_source_new_from_directory(folder.path().c_str(), nullptr, FALSE, nullptr);
    ASSERT_NE(source, nullptr);
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", FALSE);
    GSettings* writer = g_settings_new_full(schema, nullptr, nullptr);
    // Switching animations off should be reported as reduced motion on, the opposite boolean.
    g_settings_set_boolean(writer, "enable-animations", FALSE);
    // The change arrives through this thread's main context.
    for (int turn = 0; turn < 100 && !reported; ++turn) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(reported, std::optional<bool>(true));
    EXPECT_TRUE(monitor.reduced());

    // Cleared so that the next loop waits for a fresh report instead of stopping at the old one.
    // Both loops take at most 100 non-blocking turns, so a lost signal fails the test without
    // hanging it.
    reported.reset();
    g_settings_set_boolean(writer, "enable-animations", TRUE);
    for (int turn = 0; turn < 100 && !reported; ++turn) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(reported, std::optional<bool>(false));

    // The memory backend outlives the test; the other tests read the schema defaults.
    g_settings_reset(writer, "enable-animations");
    g_object_unref(writer);
    g_settings_schema_unref(schema);
    g_settings_schema_source_unref(source);
}

// The override of the environment wins over the setting both ways; other values leave
// the setting in charge.
TEST_F(ReduceMotion, EnvironmentOverridesTheSetting) {
    struct OverrideCase {
        const char* value;
        bool animationsOn;
        bool reduced;
    };
    // The first two rows set the variable against the setting, and the variable wins. For "yes"
    // and the empty string the result follows the setting instead: animations off gives true, on
    // gives false.
    const OverrideCase cases[] = {
        {"1", true, true},
        {"0", false, false},
        {"yes", false, true},
        {"", true, false},
    };
    for (const auto& testCase : cases) {
        const MotionSchemaFolder folder(animationsKey("b", testCase.animationsOn ? "true" : "false"));
        setenv("TESSAL_REDUCE_MOTION", testCase.value, 1);
        EXPECT_EQ(shouldReduceMotion(folder.path()), testCase.reduced) << testCase.value;
        EXPECT_EQ(ReduceMotionMonitor([](bool) {}, folder.path()).reduced(), testCase.reduced) << testCase.value;
    }
    // Left in place, the variable would go on affecting later tests in this process.
    unsetenv("TESSAL_REDUCE_MOTION");
}

}  // namespace
}  // namespace tessal

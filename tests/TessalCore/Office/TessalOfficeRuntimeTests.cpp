/*
 * Tests how the Office runtime treats its helper process: what it passes in, which result line it
 * believes, which output files it accepts and how it picks the interpreter. Most tests swap the
 * Python helper for a shell script that runs in the real sandbox, so that odd output and odd files
 * can be made at will. The fixture points TMPDIR at an empty folder, and outcome() checks after
 * each run that nothing is left there. Messages are compared word for word.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Development/Office/TessalOfficeProtectedProcess.h"
#include "Development/WorkspaceTestSupport.h"
#include "Platform/Json.h"
#include "TessalCore/Office/TessalOfficeError.h"
#include "TessalCore/Office/TessalOfficeRuntime.h"

namespace tessal::test {
namespace {

const std::string kSetup = TessalOfficeConfiguration::setupMessage;
// Built from kSetup, so it must stay below it: constants in one file are initialised in the order
// they are written.
const std::string kInvalid = "The local Office runtime did not return a valid result. " + kSetup;
const std::string kUnsafe = "The local Office engine returned unsafe, missing or oversized output.";
const std::string kFailed =
    "The local Office engine could not process this document. Check its format and local runtime setup.";
const std::string kUnsupported = "The local Office helper returned an invalid or unsupported result.";

// Points TMPDIR at a folder of the test for its lifetime.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const std::filesystem::path& folder) {
        // Copied into a string at once, because the pointer from getenv may no longer hold after
        // setenv.
        if (const char* value = std::getenv("TMPDIR")) saved_ = value;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        // An unset variable has to become unset again, which is different from setting it to an
        // empty value.
        if (saved_) {
            ::setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    // Holds no value when TMPDIR was not set at construction.
    std::optional<std::string> saved_;
};

// A stand-in helper: a shell script run in the real Office sandbox in place of Python.
// Its arguments are the helper's ($4 the operation, $5 the scratch folder, $8 and $9 the
// page option).
TessalOfficeRuntime::Runner scriptedHelper(const std::string& script) {
    // The script is captured by value because the runner is called after this function has
    // returned.
    return [script](const TessalOfficeProcessRequest& request) {
        // With sh -c, the first word after the script becomes $0. The filler "helper" takes that
        // place, so the request's own arguments start at $1.
        std::vector<std::string> arguments = {"-c", script, "helper"};
        arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
        // The request's directory is kept, so relative paths such as output/document.pdf in a
        // script land in the scratch folder.
        return TessalOfficeProtectedProcess::run(TessalOfficeProcessRequest("/bin/sh", arguments, request.directory));
    };
}

// The JSON sits between single quotes in the shell, so it must not contain a single quote itself.
std::string officeResultLine(const std::string& json) { return "echo 'TESSAL_OFFICE_RESULT " + json + "'"; }

// Gives each test its own temporary folder and a runtime driven by a shell script. The tests
// compare the single string that outcome() makes of a run.
class OfficeRuntime : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // Skipping leaves scopedTemporary empty. TearDown still runs after a skip, and its reset
        // then does nothing.
        if (Sandbox::availability() != Sandbox::Availability::available) GTEST_SKIP() << "bubblewrap is unavailable";
        temporary = temp.path() / "tmp";
        std::filesystem::create_directory(temporary);
        // The folder must exist before TMPDIR points at it, since the runtime makes its scratch
        // folder there.
        scopedTemporary.emplace(temporary);
    }
    void TearDown() override {
        // TMPDIR gets its old value back before the base class tears down its part.
        scopedTemporary.reset();
        WorkspaceTest::TearDown();
    }

    TessalOfficeRuntime runtime(const std::string& script) const {
        // The interpreter path still has to pass the configuration check, although the runner
        // starts /bin/sh in its place.
        return TessalOfficeRuntime({"/usr/bin/python3"}, scriptedHelper(script));
    }

    // The message of the failure of one run, or the names of its artifacts.
    std::string outcome(TessalOfficeOperation operation, const std::string& script) {
        // Success and failure share one string so that a table can hold either: artifact names
        // joined by commas, an Office error's message, or "decoding: " with the path of the bad
        // field. Exceptions of another type leave the function and fail the test.
        std::string text;
        try {
            auto processed = runtime(script).process({operation, "input bytes", "docx", {}});
            for (const auto& artifact : processed.artifacts) text += (text.empty() ? "" : ",") + artifact.name;
        } catch (const TessalOfficeError& error) {
            text = error.message();
        } catch (const DecodingError& error) {
            text = "decoding: " + error.path();
        }
        // Checked after success and failure alike, because the runtime must remove its scratch
        // folder in both cases.
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "scratch folder left behind by: " << script;
        return text;
    }

    std::filesystem::path temporary;
    std::optional<ScopedTemporaryFolder> scopedTemporary;
};

TEST_F(OfficeRuntime, ReadsTheLastResultLineAndChecksTheExit) {
    // printf turns %% into one percent sign, so the file starts with %PDF-, the signature expected
    // of a converted document.
    const std::string pdf = "mkdir -p output; printf '%%PDF-1.7' > output/document.pdf; ";
    const std::string ok = officeResultLine(R"({"ok":true,"code":"ok","files":["document.pdf"]})");
    // 70000 bytes exceed the limit of 65536. The echo ends the long line so that the result marker
    // still starts a line of its own, which leaves the size as the reason for the refusal.
    std::string chatter = "head -c 70000 /dev/zero | tr '\\0' x; echo; ";
    struct Case {
        std::string label;
        std::string script;
        std::string outcome;
    };
    // Success needs both an ok response and exit code 0, while a failure code is reported whatever
    // the exit code. The last marker decides, and a carriage return counts as a line start. A
    // field of the wrong type is named by its path, as in "decoding: ok"; JSON that cannot be
    // parsed has no path, so nothing follows the colon.
    std::vector<Case> cases = {
        {"output around the result line", pdf + "echo before; " + ok + "; echo after", "document.pdf"},
        {"two result lines, the later counts",
         pdf + officeResultLine(R"({"ok":false,"code":"missing_module"})") + "; " + ok, "document.pdf"},
        {"a later failure wins", pdf + ok + "; " + officeResultLine(R"({"ok":false,"code":"missing_office"})"),
         "LibreOffice is not installed for local Office processing. " + kSetup},
        {"result line after a carriage return", pdf + "printf 'noise\\r'; " + ok, "document.pdf"},
        {"non-zero exit with ok", pdf + ok + "; exit 1",
         "The local Office runtime stopped before confirming its output."},
        {"failure code whatever the exit", officeResultLine(R"({"ok":false,"code":"missing_module"})") + "; exit 0",
         "The selected Python does not include python3-openpyxl or python3-docx. " + kSetup},
        {"operation failed", officeResultLine(R"({"ok":false,"code":"operation_failed"})") + "; exit 1", kFailed},
        {"over 64 KiB of chatter", pdf + chatter + ok, kInvalid},
        {"no result line", pdf + "echo done", kInvalid},
        {"marker without its space", pdf + "echo 'TESSAL_OFFICE_RESULT{}'", kInvalid},
        {"not a response", pdf + officeResultLine(R"({"ok":"yes","code":"ok"})"), "decoding: ok"},
        {"malformed JSON", pdf + officeResultLine(R"({"ok":true,)"), "decoding: "},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(outcome(TessalOfficeOperation::convert, item.script), item.outcome) << item.label;
    }
}

TEST_F(OfficeRuntime, RefusesBadFileListsAndUnsafeOutputs) {
    std::string twentyOne;
    // Gives "p1.png" to "p21.png" as quoted JSON strings, one more than the twenty names allowed.
    for (int index = 1; index <= 21; ++index)
        twentyOne += std::string(index > 1 ? "," : "") + "\"p" + std::to_string(index) + ".png\"";
    // Writes the eight signature bytes of a PNG and then plain text. It is no decodable image, so
    // the cases that accept it show that the runtime looks at the opening bytes.
    const std::string png = "printf '\\211PNG\\r\\n\\032\\nrest'";
    struct Case {
        std::string label;
        TessalOfficeOperation operation;
        std::string script;
        std::string outcome;
    };
    // Two kinds of refusal meet here. kUnsupported is for the list itself: duplicates, no list,
    // too many names, or a name other than document.pdf for a conversion and workbook.xlsx for a
    // recalculation. Several of those scripts write no file, so the list must be judged before the
    // files. kUnsafe is for the files: empty, missing, linked, hidden, in a subfolder or with the
    // wrong signature. The accepted pair b.png and A.PNG keeps the order of the list.
    std::vector<Case> cases = {
        {"same name twice", TessalOfficeOperation::render,
         "mkdir output; " + png + " > output/a.png; " +
             officeResultLine(R"({"ok":true,"code":"ok","files":["a.png","a.png"]})"),
         kUnsupported},
        {"empty list", TessalOfficeOperation::render,
         officeResultLine(R"({"ok":true,"code":"operation_failed","files":[]})"), kFailed},
        {"no list", TessalOfficeOperation::render, officeResultLine(R"({"ok":true,"code":"ok"})"), kUnsupported},
        {"twenty-one names", TessalOfficeOperation::render,
         officeResultLine(R"({"ok":true,"code":"ok","files":[)" + twentyOne + "]}"), kUnsupported},
        {"convert names another file", TessalOfficeOperation::convert,
         officeResultLine(R"({"ok":true,"code":"ok","files":["report.pdf"]})"), kUnsupported},
        {"recalculate names a pdf", TessalOfficeOperation::recalculate,
         officeResultLine(R"({"ok":true,"code":"ok","files":["document.pdf"]})"), kUnsupported},
        {"empty output", TessalOfficeOperation::convert,
         "mkdir output; : > output/document.pdf; " +
             officeResultLine(R"({"ok":true,"code":"ok","files":["document.pdf"]})"),
         kUnsafe},
        {"linked output", TessalOfficeOperation::convert,
         "mkdir output; printf '%%PDF-' > real.pdf; ln -s ../real.pdf output/document.pdf; " +
             officeResultLine(R"({"ok":true,"code":"ok","files":["document.pdf"]})"),
         kUnsafe},
        {"missing output", TessalOfficeOperation::convert,
         officeResultLine(R"({"ok":true,"code":"ok","files":["document.pdf"]})"), kUnsafe},
        {"hidden name", TessalOfficeOperation::render,
         "mkdir output; " + png + " > output/.a.png; " +
             officeResultLine(R"({"ok":true,"code":"ok","files":[".a.png"]})"),
         kUnsafe},
        {"name with a folder", TessalOfficeOperation::render,
         "mkdir -p output/sub; " + png + " > output/sub/a.png; " +
             officeResultLine(R"({"ok":true,"code":"ok","files":["sub/a.png"]})"),
         kUnsafe},
        {"wrong PNG signature", TessalOfficeOperation::render,
         "mkdir output; printf 'GIF89a' > output/a.png; " +
             officeResultLine(R"({"ok":true,"code":"ok","files":["a.png"]})"),
         kUnsafe},
        {"wrong workbook signature", TessalOfficeOperation::recalculate,
         "mkdir output; printf '%%PDF-' > output/workbook.xlsx; " +
             officeResultLine(R"({"ok":true,"code":"ok","files":["workbook.xlsx"]})"),
         kUnsafe},
        {"upper-case PNG extension", TessalOfficeOperation::render,
         "mkdir output; " + png + " > output/A.PNG; " + png + " > output/b.png; " +
             officeResultLine(R"({"ok":true,"code":"ok","files":["b.png","A.PNG"]})"),
         "b.png,A.PNG"},
        {"workbook", TessalOfficeOperation::recalculate,
         "mkdir output; printf 'PK\\003\\004' > output/workbook.xlsx; " +
             officeResultLine(R"({"ok":true,"code":"ok","files":["workbook.xlsx"]})"),
         "workbook.xlsx"},
    };
    // The label is printed on a mismatch, since the cases share a few messages and the message
    // alone would not tell which one failed.
    for (const auto& item : cases) {
        EXPECT_EQ(outcome(item.operation, item.script), item.outcome) << item.label;
    }
}

TEST_F(OfficeRuntime, PassesTheCommandLineAndCleansWarnings) {
    std::string many;
    // The quotes carry a backslash because this text ends up inside a double-quoted shell string.
    for (int index = 1; index <= 25; ++index) many += ",\\\"w" + std::to_string(index) + "\\\"";
    // The script reports through its warnings. Double quotes let the shell put in its own
    // arguments, so the first warning shows the command line the runtime built. The result line is
    // printed only if input.pptx and tessal_office.py are in the working directory; otherwise the
    // run fails for want of a result. The second warning reaches the JSON parser with escapes for
    // a newline and a tab.
    auto processed = runtime(
                         "mkdir output; printf '\\211PNG\\r\\n\\032\\n' > output/page-0002.png; test -f input.pptx && "
                         "test -f tessal_office.py && printf '%s\\n' \"TESSAL_OFFICE_RESULT "
                         "{\\\"ok\\\":true,\\\"code\\\":\\\"ok\\\","
                         "\\\"files\\\":[\\\"page-0002.png\\\"],\\\"warnings\\\":[\\\"$1 $2 $4 $6 $8 "
                         "$9\\\",\\\"line\\\\nbreak\\\\ttab\\\","
                         "\\\"$(head -c 1000 /dev/zero | tr '\\0' y)\\\"" +
                         many + "]}\"")
                         .process({TessalOfficeOperation::render, "slides", "pptx", {2, 5}});
    ASSERT_EQ(processed.artifacts.size(), 1u);
    EXPECT_EQ(processed.artifacts[0].name, "page-0002.png");
    // The script sends 3 + 25 = 28 warnings, of which the first twenty are kept.
    ASSERT_EQ(processed.warnings.size(), 20u);
    // The page list {2, 5} travels as one argument, joined by a comma.
    EXPECT_EQ(processed.warnings[0], "-I -B render --resource-cache --pages 2,5");
    // Control characters are dropped, not replaced by spaces.
    EXPECT_EQ(processed.warnings[1], "linebreaktab");
    // The warning was 1000 characters long and is cut to 300.
    EXPECT_EQ(processed.warnings[2], std::string(300, 'y'));
    // Three warnings come before w1, so index 19 holds number 17.
    EXPECT_EQ(processed.warnings[19], "w17");
}

TEST_F(OfficeRuntime, StatusProbe) {
    // A status probe needs no file list, while the same response to process() is refused as
    // unsupported.
    auto available = runtime(officeResultLine(R"({"ok":true,"code":"ok"})")).status();
    EXPECT_EQ(available,
              (TessalOfficeRuntimeStatus{
                  true, "Local Office conversion, document rendering and spreadsheet recalculation are available.",
                  "/usr/bin/python3"}));
    // A missing component is an answer to the probe, so it comes back as a status and not as an
    // exception.
    auto missing = runtime(officeResultLine(R"({"ok":false,"code":"missing_office"})")).status();
    EXPECT_FALSE(missing.isAvailable);
    EXPECT_EQ(missing.message, "LibreOffice is not installed for local Office processing. " + kSetup);
    bool ran = false;
    // A bare name is not an accepted interpreter path, so the probe must answer without starting a
    // process. The flag shows that the runner was not called.
    TessalOfficeRuntime unusable({"python3"}, [&ran](const TessalOfficeProcessRequest&) -> CommandResult {
        ran = true;
        return {};
    });
    EXPECT_EQ(unusable.status(), (TessalOfficeRuntimeStatus{false, kSetup, std::nullopt}));
    EXPECT_FALSE(ran);
    // With no executable the key is left out of the JSON, not written as null.
    EXPECT_EQ(json::writeCompact(Json(unusable.status())), R"({"isAvailable":false,"message":")" + kSetup + "\"}");

    // A timeout is no answer about the setup, so here status() throws instead of reporting the
    // runtime as unavailable.
    TessalOfficeRuntime slow({"/usr/bin/python3"}, [](const TessalOfficeProcessRequest&) {
        CommandResult timedOut;
        timedOut.timedOut = true;
        return timedOut;
    });
    // EXPECT_THROW checks the type alone. The inner handler compares the message and then throws
    // again, so that the outer check still sees the exception.
    EXPECT_THROW(
        {
            try {
                slow.status();
            } catch (const TessalOfficeError& error) {
                EXPECT_EQ(error.message(),
                          "Local Office processing exceeded its two-minute limit. No output was published.");
                throw;
            }
        },
        TessalOfficeError);
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

// The interpreter table: what each configuration resolves to.
TEST_F(OfficeRuntime, ResolvesTheInterpreter) {
    auto runtimeBin = storageRoot / "OfficeRuntime" / "bin";
    std::filesystem::create_directories(runtimeBin);
    auto tools = temp.path() / "tools";
    std::filesystem::create_directories(tools);
    // Both files are executable, so when pip is refused below the reason is its name and not its
    // permissions.
    for (const char* name : {"python3.12", "pip"}) {
        writeFile(tools / name, "#!/bin/sh\n");
        std::filesystem::permissions(tools / name, std::filesystem::perms::owner_all);
    }
    // Shortens the setup message to "setup" and returns any other message in full, so that an
    // unexpected failure shows up in the comparison.
    auto resolve = [](const std::string& configured) -> std::string {
        try {
            return TessalOfficeConfiguration{configured}.resolvedExecutable().string();
        } catch (const TessalOfficeError& error) {
            return error.message() == kSetup ? "setup" : error.message();
        }
    };
    // White space around a configured path is trimmed, and the next case shows ".." being folded
    // away.
    EXPECT_EQ(resolve("  /usr/bin/python3\n"), "/usr/bin/python3");
    EXPECT_EQ(resolve("/usr/bin/../bin/python3"), "/usr/bin/python3");
    EXPECT_EQ(resolve("python3"), "setup");
    // An existing executable is not enough: the file must also have the name of a Python
    // interpreter.
    EXPECT_EQ(resolve("/bin/sh"), "setup");
    EXPECT_EQ(resolve((tools / "missing").string()), "setup");
    // Automatic: the first executable candidate decides.
    std::filesystem::create_symlink(tools / "python3.12", runtimeBin / "python3");
    // The path of the link is returned, not that of its target python3.12. A setting of blanks
    // counts as automatic too.
    EXPECT_EQ(resolve(""), (runtimeBin / "python3").string());
    EXPECT_EQ(resolve("  "), (runtimeBin / "python3").string());
    std::filesystem::remove(runtimeBin / "python3");
    // The link is called python3 but leads to pip, so the target's name is what counts. The search
    // ends with the setup message and does not move on to the system interpreters.
    std::filesystem::create_symlink(tools / "pip", runtimeBin / "python3");
    EXPECT_EQ(resolve(""), "setup");
    std::filesystem::remove(runtimeBin / "python3");
    // With the link gone the search goes on to /usr/local/bin and then /usr/bin, so the expected
    // path depends on the machine.
    EXPECT_EQ(resolve(""),
              std::filesystem::exists("/usr/local/bin/python3") ? "/usr/local/bin/python3" : "/usr/bin/python3");
}

}  // namespace
}  // namespace tessal::test

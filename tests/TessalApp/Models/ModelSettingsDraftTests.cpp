/*
 * Checks the conversion between the text a user types into model settings fields and the typed
 * ModelSettings, in both directions. The first tests drive the static readers, integer and
 * decimal, one text at a time, and the later ones run a whole draft through settings(), which
 * reads its fields in a fixed order and stops at the first bad one. Failures are compared as the
 * sentence a user would see, caught by one shared helper. Only the language test touches
 * process-wide state, the standard UserDefaults, and it takes its own store out again at the end.
 */
#include <gtest/gtest.h>

#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Models/TessalModelSettingsDraft.h"

namespace tessal::test {
namespace {

using Choice = TessalModelThinkingChoice;

// Returns the message of an input error, or an empty string when the body finishes. An exception
// of another type is not caught, so it fails the test instead of passing for a wrong message.
std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const TessalModelSettingsInputError& error) {
        return error.message();
    }
    return {};
}

// Three outcomes are told apart: a number, a blank that means no value, and a refusal. Whitespace
// around the number is dropped, including the wide space U+2003, but a space inside it, as in "4
// 096", is refused.
TEST(ModelSettingsDraft, ReadsWholeNumbers) {
    struct Row {
        const char* text;
        std::optional<std::int64_t> value;  // absent with `fails` false: blank
        bool fails;
    };
    // The limits are tested on both sides: 9223372036854775807 is read as INT64_MAX, while one
    // more is refused rather than wrapped or clamped. A lone sign, a grouping comma, a decimal
    // point, a hex prefix and a digit outside ASCII are refused as well.
    const Row rows[] = {
        {"+5", 5, false},
        {"-5", -5, false},
        {" 4096 ", 4096, false},
        {"\n\t4096\u2003", 4096, false},
        {"0", 0, false},
        {"", std::nullopt, false},
        {"  ", std::nullopt, false},
        {"9223372036854775807", INT64_MAX, false},
        {"-9223372036854775808", INT64_MIN, false},
        {"9223372036854775808", std::nullopt, true},
        {"4,096", std::nullopt, true},
        {"4096.0", std::nullopt, true},
        {"+", std::nullopt, true},
        {"-", std::nullopt, true},
        {"+-5", std::nullopt, true},
        {"4 096", std::nullopt, true},
        {"0x10", std::nullopt, true},
        {"\u0664", std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Starts empty for each row, so a number read from an earlier row cannot make this one
        // pass.
        std::optional<std::int64_t> value;
        const std::string failure =
            failureOf([&] { value = TessalModelSettingsDraft::integer(row.text, "Context tokens"); });
        if (row.fails) {
            EXPECT_EQ(failure, "Context tokens must be a whole number.");
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(value, row.value);
        }
    }
}

// A field's failure kept on screen names the field and reads in the language of now.
TEST(ModelSettingsDraft, AFieldsFailureFollowsASwitchOfLanguage) {
    // The test keeps its own pointer to the store it installs, so the later setString changes the
    // language under a message that already exists.
    auto defaults = UserDefaults::inMemory();
    defaults->setString("TessalLanguage", "en");
    UserDefaults::setStandard(defaults);
    TessalModelSettingsDraft draft;
    draft.budget.contextTokens = "many";
    // Keeps the error alive after the catch block ends, since the shown text is made from it
    // further down.
    std::exception_ptr failure;
    try {
        draft.settings(TessalModelThinkingSupport::unverified(), false);
    } catch (const TessalModelSettingsInputError&) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    // Made once, while the language is English, and read twice. The second read must give Turkish,
    // so the object has to keep what the sentence is made from and not the finished sentence.
    const TessalShownText shown = TessalShownText::sentenceOf(failure);
    EXPECT_EQ(shown.text(), "Context tokens must be a whole number.");
    defaults->setString("TessalLanguage", "tr");
    // Builds the expected sentence from the message key and the field's own key, so both the frame
    // and the name put in place of %@ have to be translated.
    const std::string turkish =
        TessalAppText::bundle().format("appSettingsIntegerRequired", "%@ must be a whole number.",
                                       {TessalAppText::string("appSettingsContextTokens", "Context tokens")});
    // Without this the last comparison would prove nothing if the lookup gave back the English
    // text.
    EXPECT_NE(turkish, "Context tokens must be a whole number.");
    EXPECT_EQ(shown.text(), turkish);
    // The standard store is shared by the whole process, so the Turkish setting must not stay
    // there for later tests.
    UserDefaults::setStandard(nullptr);
}

// A digit may be absent on one side of the point, so ".7" and "7." are read. Out of range numbers
// are treated by direction: 1e-400 is too small for a double and reads as 0.0, while 1e999 is too
// large and is refused, as are "inf" and "nan".
TEST(ModelSettingsDraft, ReadsDecimals) {
    struct Row {
        const char* text;
        std::optional<double> value;
        bool fails;
    };
    const Row rows[] = {
        {"0.7", 0.7, false},          {".7", 0.7, false},
        {"7.", 7.0, false},           {"1e-1", 0.1, false},
        {" 1.5\n", 1.5, false},       {"-0.5", -0.5, false},
        {"", std::nullopt, false},    {"1e-400", 0.0, false},
        {"0,7", std::nullopt, true},  {"inf", std::nullopt, true},
        {"nan", std::nullopt, true},  {"1e999", std::nullopt, true},
        {"0.7x", std::nullopt, true}, {"seven", std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        std::optional<double> value;
        const std::string failure = failureOf([&] { value = TessalModelSettingsDraft::decimal(row.text, "Top P"); });
        if (row.fails) {
            EXPECT_EQ(failure, "Top P must be a number, such as 0.7.");
        } else {
            EXPECT_EQ(failure, "");
            // The comparison is exact, without a tolerance: reading "0.7" must give the same
            // double as the literal 0.7.
            EXPECT_EQ(value, row.value);
        }
    }
}

// The text has as few digits as still identify the double. That gives "0.7" for 0.7, but 17 digits
// for 0.1 + 0.2, which is a different double from 0.3. Whole values keep a ".0", except where an
// exponent is written, as in "1e+21".
TEST(ModelSettingsDraft, WritesTheShortestTextThatReadsBack) {
    const std::pair<double, const char*> rows[] = {{0.7, "0.7"},    {1.0, "1.0"},   {0.1 + 0.2, "0.30000000000000004"},
                                                   {1e21, "1e+21"}, {-2.0, "-2.0"}, {0.0, "0.0"}};
    for (const auto& [value, text] : rows) {
        EXPECT_EQ(TessalModelSettingsDraft::decimalText(value), text);
        EXPECT_EQ(TessalModelSettingsDraft::decimal(text, "x"), value);
    }
}

TEST(ModelSettingsDraft, ConvertsBothWays) {
    ModelSettings settings;
    settings.contextTokens = 8192;
    settings.temperature = 0.7;
    settings.thinking = true;
    settings.thinkingLevel = TessalModelThinkingLevel::medium;
    settings.responseSpeed = TessalResponseSpeed::fast;
    // A value that is set becomes text, and one that is not set, such as maxOutputTokens here,
    // becomes an empty field, which reads back as no value.
    TessalModelSettingsDraft draft(settings);
    EXPECT_EQ(draft.budget.contextTokens, "8192");
    EXPECT_EQ(draft.budget.maxOutputTokens, "");
    EXPECT_EQ(draft.sampling.temperature, "0.7");
    EXPECT_EQ(draft.thinking, (Choice{Choice::Kind::level, TessalModelThinkingLevel::medium}));
    // The level wins over the flag, and the flag is left out on the way back.
    const ModelSettings back = draft.settings(TessalModelThinkingSupport::unverified(), true);
    EXPECT_EQ(back.thinkingLevel, TessalModelThinkingLevel::medium);
    EXPECT_EQ(back.thinking, std::nullopt);
    EXPECT_EQ(back.contextTokens, 8192);
    EXPECT_EQ(back.temperature, 0.7);
    EXPECT_EQ(back.responseSpeed, TessalResponseSpeed::fast);

    // Compares the whole struct, so a blank field that came back as a zero or a default instead of
    // no value would show up here.
    TessalModelSettingsDraft blank;
    blank.responseSpeed = TessalResponseSpeed::fast;
    ModelSettings expected;
    expected.responseSpeed = TessalResponseSpeed::fast;
    EXPECT_EQ(blank.settings(TessalModelThinkingSupport::boolean(), true), expected);
}

// Where order matters a row holds two bad entries, and the message tells which was checked first.
// The rows fix thinking before context tokens, context before output, and temperature before top
// P.
TEST(ModelSettingsDraft, ChecksInOrder) {
    struct Row {
        const char* name;
        Choice thinking;
        TessalModelThinkingSupport support;
        TessalModelBudgetDraft budget;
        TessalModelSamplingDraft sampling;
        // Passed as the second argument of settings(). When false, the sampling texts are not even
        // read, so "warm" and "x" raise no error.
        bool sampled;
        const char* failure;
    };
    const Choice enabled{Choice::Kind::enabled, TessalModelThinkingLevel::low};
    const Row rows[] = {
        {"enabled, unverified: no check", enabled, TessalModelThinkingSupport::unverified(), {}, {}, true, ""},
        {"enabled, unsupported",
         enabled,
         TessalModelThinkingSupport::unsupported(),
         {"x", ""},
         {},
         true,
         "Choose an available thinking option for this model."},
        {"context before output",
         {},
         TessalModelThinkingSupport::boolean(),
         {"4.5", "x"},
         {},
         true,
         "Context tokens must be a whole number."},
        {"output",
         {},
         TessalModelThinkingSupport::boolean(),
         {"", "1,000"},
         {},
         true,
         "Maximum response tokens must be a whole number."},
        {"temperature before top P",
         {},
         TessalModelThinkingSupport::boolean(),
         {},
         {"warm", "x"},
         true,
         "Temperature must be a number, such as 0.7."},
        {"top P",
         {},
         TessalModelThinkingSupport::boolean(),
         {},
         {"", "nan"},
         true,
         "Top P must be a number, such as 0.7."},
        {"sampling left out", {}, TessalModelThinkingSupport::boolean(), {}, {"warm", "x"}, false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TessalModelSettingsDraft draft;
        draft.thinking = row.thinking;
        draft.budget = row.budget;
        draft.sampling = row.sampling;
        // Stays at its defaults if settings() throws. The row that leaves sampling out expects
        // success, so the two checks below look at a real result.
        ModelSettings result;
        EXPECT_EQ(failureOf([&] { result = draft.settings(row.support, row.sampled); }), row.failure);
        if (!row.sampled) {
            EXPECT_EQ(result.temperature, std::nullopt);
            EXPECT_EQ(result.topP, std::nullopt);
        }
    }
}

}  // namespace
}  // namespace tessal::test

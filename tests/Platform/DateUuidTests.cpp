/*
 * Checks the text forms of identifiers and instants, in both directions. Parsing returns an
 * optional, so malformed text gives an empty result, while printing always uses one canonical
 * form: upper case for a Uuid, UTC with a Z for a Date.
 */
#include <gtest/gtest.h>

#include <set>

#include "Platform/Date.h"
#include "Platform/Uuid.h"

using namespace tessal;

TEST(Uuid, RandomIsVersionFourAndUpperCase) {
    auto id = Uuid::random();
    auto text = id.text();
    EXPECT_EQ(text.size(), 36u);
    // Index 14 opens the third group, after 8 digits, a hyphen, 4 digits and a hyphen; that digit
    // holds the version.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(text, [&] {
        std::string upper = text;
        for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }());
    EXPECT_NE(Uuid::random(), Uuid::random());
}

TEST(Uuid, ParsesEitherCaseAndRejectsOtherForms) {
    auto parsed = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
}

TEST(Uuid, EveryDigitIsReadAndCheckedInItsPlace) {
    const std::string canonical = "01234567-89AB-CDEF-ABCD-EF0123456789";
    EXPECT_EQ(Uuid::parse("01234567-89ab-cdef-AbCd-ef0123456789")->text(), canonical);
    for (std::size_t place = 0; place < canonical.size(); ++place) {
        if (canonical[place] == '-') continue;
        // These are the neighbours of the three valid ranges, 0-9, A-F and a-f, where an
        // off-by-one check would slip. '\xc6' is 'F' with the high bit set, which a table indexed
        // by seven bits would accept.
        for (char bad : {'/', ':', '@', 'G', '`', 'g', '\xc6', ' '}) {
            std::string broken = canonical;
            broken[place] = bad;
            EXPECT_FALSE(Uuid::parse(broken)) << broken;
        }
    }
}

TEST(Date, ReferenceSecondsAndIso8601) {
    auto reference = Date::fromReferenceSeconds(0);
    EXPECT_EQ(reference.iso8601(), "2001-01-01T00:00:00Z");
    EXPECT_DOUBLE_EQ(reference.unixSeconds(), 978307200.0);
    auto later = Date::fromReferenceSeconds(86400.25);
    EXPECT_EQ(later.iso8601WithFractionalSeconds(), "2001-01-02T00:00:00.250Z");
    // One second before 1970 must round down into the previous day, not towards zero.
    EXPECT_EQ(Date::fromUnixSeconds(-1).iso8601(), "1969-12-31T23:59:59Z");
}

TEST(Date, ParsesIso8601Forms) {
    struct Case {
        const char* text;
        double unix;
    };
    // Offsets are subtracted: 14:30 at +02:30 is 12:00 UTC, and midnight at -0100, written without
    // a colon, is 01:00 UTC, or 3600 seconds.
    for (const auto& c : {Case{"2024-02-29T12:00:00Z", 1709208000}, Case{"2024-02-29T14:30:00+02:30", 1709208000},
                          Case{"2024-02-29T12:00:00.500Z", 1709208000.5}, Case{"1970-01-01T00:00:00-0100", 3600}}) {
        auto date = Date::parseIso8601(c.text);
        ASSERT_TRUE(date) << c.text;
        EXPECT_DOUBLE_EQ(date->unixSeconds(), c.unix) << c.text;
    }
    for (const char* bad : {"2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z", "2024-01-01 00:00:00Z",
                            "2024-01-01T00:00:00", "2024-01-01T00:00:00Zjunk", "2024-01-01T00:00:00."}) {
        EXPECT_FALSE(Date::parseIso8601(bad)) << bad;
    }
}

TEST(Date, RoundTripsThroughText) {
    auto date = Date::fromUnixSeconds(1700000000);
    EXPECT_EQ(Date::parseIso8601(date.iso8601()), date);
}

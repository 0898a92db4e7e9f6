#include <gtest/gtest.h>

#include <QString>

#include "Tessal/Browser/TessalLinkAddress.h"

// Where a link goes, as every view shows it: as the address field shows an address, so
// that neither a look-alike in the host nor a hidden or slash-like character in the path
// reads as something it is not.

namespace tessal::test {
namespace {

struct ShownLink {
    const char* name;
    const char16_t* target;
    const char16_t* shown;
};

class LinkAddressShown : public ::testing::TestWithParam<ShownLink> {};

TEST_P(LinkAddressShown, AsTheAddressFieldShowsIt) {
    const ShownLink& link = GetParam();
    EXPECT_EQ(TessalLinkAddress::shownText(QString::fromUtf16(link.target)).toStdU16String(),
              std::u16string(link.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkAddressShown,
    ::testing::Values(
        // A division slash in the host is a letter of another host, whose ASCII form shows.
        ShownLink{"DivisionSlashInTheHost", u"https://bank.test\u2215login.evil.test/",
                  u"https://bank.xn--testlogin-og4e.evil.test/"},
        ShownLink{"FractionSlashInTheHost", u"https://bank.test\u2044x/", u"https://bank.xn--testx-g33b/"},
        ShownLink{"CyrillicLetterInTheHost", u"https://b\u0430nk.test/x", u"https://xn--bnk-6cd.test/x"},
        ShownLink{"OverlayInTheHost", u"https://bank.test\u0338/", u"https://bank.xn--test-t3c/"},
        // A full-width slash makes no host at all: the link opens nothing and shows escaped.
        ShownLink{"FullWidthSlashInTheHost", u"https://bank.test\uff0flogin.evil.test/",
                  u"https://bank.test%EF%BC%8Flogin.evil.test/"},
        // An ideographic full stop is a dot between labels, and shows as the dot it is.
        ShownLink{"IdeographicFullStopInTheHost", u"https://bank.test\u3002evil.test/",
                  u"https://bank.test.evil.test/"},
        ShownLink{"OverlayInThePath", u"https://bank.test/lo\u0338gin", u"https://bank.test/lo%CC%B8gin"},
        ShownLink{"DivisionSlashInThePath", u"https://bank.test/a\u2215b", u"https://bank.test/a%E2%88%95b"},
        ShownLink{"RightToLeftOverrideInThePath", u"https://bank.test/\u202eabc", u"https://bank.test/%E2%80%AEabc"},
        ShownLink{"TagCharacterInThePath", u"https://bank.test/x\U000E0041y", u"https://bank.test/x%F3%A0%81%81y"},
        ShownLink{"ZeroWidthSpaceInTheQuery", u"https://bank.test/?q=a\u200bb", u"https://bank.test/?q=a%E2%80%8Bb"},
        // Letters of another script in the path are read as letters, as the field shows them.
        ShownLink{"CyrillicWordsInTheQuery", u"https://bank.test/p?q=\u043f\u0440\u0438",
                  u"https://bank.test/p?q=\u043f\u0440\u0438"},
        ShownLink{"EscapedSlashStays", u"https://bank.test/p%2Fq", u"https://bank.test/p%2Fq"},
        ShownLink{"PlainAddressAsItIs", u"https://example.org/docs/page?x=1#top",
                  u"https://example.org/docs/page?x=1#top"},
        ShownLink{"MailWithAnOverride", u"mailto:a\u202e@b.test", u"mailto:a%E2%80%AE@b.test"},
        ShownLink{"ChatLink", u"tessal://chat/6F9619FF-8B86-D011-B42D-00C04FC964FF",
                  u"tessal://chat/6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        // No address at all: every character beyond visible ASCII is escaped.
        ShownLink{"SpaceInTheHost", u"https://exa mple.com/\u202e", u"https://exa%20mple.com/%E2%80%AE"},
        ShownLink{"Nothing", u"", u""}),
    [](const ::testing::TestParamInfo<ShownLink>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessal::test

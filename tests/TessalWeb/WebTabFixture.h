#pragma once

// The website tab tests' loopback site: one HTTPS server for *.example.test that the web
// engine reaches through the tabs' proxy (which resolves the names to it) and trusts
// through a private NSS database, made before the engine starts (its flags are read
// once). missing.example.test and every other name resolve to nothing, so no test leaves
// the machine.

#include <string>

#include "support/LoopbackHttpsServer.h"

namespace tessal::test {

// The site; set up by the tests' main before the application object.
LoopbackHttpsServer& webTabSite();

// An address on the site, such as "https://site.example.test/page".
std::string siteURL(const std::string& path);

// The loopback address that local.example.test, a host of this machine, resolves to, and
// unopened.example.test, a name of it that no test opens as the user.
extern const char* const localSiteAddress;

}  // namespace tessal::test

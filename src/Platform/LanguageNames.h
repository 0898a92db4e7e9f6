#pragma once

// The names of languages as an interface language writes them (ICU), for lists that
// show a language by its code. Formatting of numbers and dates is Locale.h's.

#include <string>
#include <string_view>

namespace tessal::locale {

// The name of a language identifier ("en-us", "tr") as `language` ("en", "tr", "uk")
// writes it in a list or a menu ("English (United States)"; "en-gb" in Ukrainian is
// "Англійська (Велика Британія)", with the capital a list takes where a sentence has
// none). Where ICU has no name, a small table names the speech engine's languages ("hyw"
// is "Western Armenian", "Batı Ermenicesi", "Західновірменська"); otherwise the
// identifier itself.
std::string languageDisplayName(std::string_view identifier, std::string_view language);

}  // namespace tessal::locale

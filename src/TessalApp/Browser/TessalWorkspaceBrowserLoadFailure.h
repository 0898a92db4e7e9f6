#pragma once

// The sentence a website tab or the page reader shows for a page the web engine could not
// load: the engine's error names ("net::ERR_INTERNET_DISCONNECTED") are sorted into the
// application's own sentences, so that no engine code name reaches the screen.

#include <string>
#include <string_view>

namespace tessal::browser_load_failure {

// The sentence for the engine's error `engineError`, in the interface language. A text
// that is no engine error name (an HTTP status line) fills "Could not load this website:
// %@".
std::string message(std::string_view engineError);

}  // namespace tessal::browser_load_failure

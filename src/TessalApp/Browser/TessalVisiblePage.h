#pragma once

// What a person would read on the page the reader shows: the fixed page script (main
// region text, title, same-origin links, challenge and sign-in recognition) and the
// checks its answer must pass before it becomes a page.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Json.h"
#include "TessalCore/Web/TessalWebPage.h"

namespace tessal::TessalVisiblePage {

inline constexpr int textLimit = 12'000;
inline constexpr int titleLimit = 256;
inline constexpr int linkScanLimit = 4'096;
inline constexpr int linkLimit = 128;
inline constexpr int linkURLLimit = 2'048;

// The script as one expression: an immediately-called async function whose arguments
// are a JSON literal. Evaluated in an isolated world, its answer returned by value.
std::string expression();

// The page of an answer; none while the page is not ready (sample again). Throws
// TessalWebError(unsupportedContent) for an answer of the wrong shape, the sign-in
// failure, the human-verification sentence, or what the link reduction throws.
std::optional<TessalWebPage> page(const Json& answer, const std::string& currentURL,
                                  const std::optional<std::string>& approvedHost,
                                  const std::function<bool(const std::string&)>& allowsPage,
                                  std::chrono::system_clock::time_point now);

}  // namespace tessal::TessalVisiblePage

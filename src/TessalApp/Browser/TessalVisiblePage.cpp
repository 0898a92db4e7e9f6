/*
 * Builds the script call that samples the shown page and turns its JSON answer into a
 * TessalWebPage. expression() joins the fixed script to the limits of the header, and page()
 * judges one answer in order: shape, page state, text, address. An answer either throws, yields
 * none so that the caller can sample again, or becomes a page. Nothing is kept between calls, so
 * an early sample can't affect a later one.
 */
#include "TessalApp/Browser/TessalVisiblePage.h"

#include <nlohmann/json.hpp>

#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReadError.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReadPolicy.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebPageLinks.h"

namespace tessal::TessalVisiblePage {
namespace {

// A text that is just a loading notice is sent back empty, which page() takes as not ready.
// Sign-in needs both a matching title and a visible password field, so an article with a login box
// is still read. Fragments are cut before links are compared: "/a#x" and "/a#y" count once, and a
// link to the page itself drops out. Skipped links count towards linkScanLimit too, which bounds
// the loop on a page with few usable links. The slices count UTF-16 units, not bytes.
constexpr std::string_view kScript = R"JS((async (args) => {
  const visible = (element) => !!element && element.getClientRects().length > 0 &&
      getComputedStyle(element).visibility === "visible";
  let region = null;
  for (const element of document.querySelectorAll("main, [role='main']")) {
    if (visible(element)) { region = element; break; }
  }
  if (!region && document.body && visible(document.body)) region = document.body;
  const title = (document.title || "").trim().slice(0, args.titleLimit);
  const text = region ? (region.innerText || "").trim().slice(0, args.textLimit) : "";
  const challenge = visible(document.querySelector("#challenge-form, #cf-challenge-running")) ||
      /^(?:just a moment|checking your browser|verify you are human)[.!\u2026\s]*$/i.test(title);
  let password = false;
  for (const element of document.querySelectorAll("input[type='password']")) {
    if (visible(element)) { password = true; break; }
  }
  const signIn = /^(?:sign[ -]?in|log[ -]?in|authentication required)\b/i.test(title) && password;
  const loading = /^(?:loading|please wait)[.!\u2026\s]*$/i.test(text);
  const state = challenge ? "challenge" : signIn ? "signIn" : "";
  const links = [];
  if (text && !loading && !state) {
    const page = new URL(document.URL);
    page.hash = "";
    const seen = new Set();
    let examined = 0;
    for (const link of document.links) {
      if (examined++ >= args.linkScanLimit) break;
      const href = link.href;
      if (!href || href.length > args.linkURLLimit || link.hasAttribute("download")) continue;
      let address;
      try { address = new URL(href); } catch (error) { continue; }
      if (address.origin !== page.origin || address.username || address.password) continue;
      address.hash = "";
      if (address.href === page.href || seen.has(address.href)) continue;
      seen.add(address.href);
      links.push(address.href);
      if (links.length >= args.linkLimit) break;
    }
  }
  return {url: document.URL, title: title, text: loading ? "" : text, state: state, links: links};
}))JS";

// The key is looked for first because operator[] on a const Json must not be given a missing one.
bool isText(const Json& answer, const char* key) { return answer.contains(key) && answer[key].is_string(); }

}  // namespace

std::string expression() {
    const Json arguments = {{"textLimit", textLimit},
                            {"titleLimit", titleLimit},
                            {"linkScanLimit", linkScanLimit},
                            {"linkLimit", linkLimit},
                            {"linkURLLimit", linkURLLimit}};
    // The script text is a bare function expression in parentheses, so the appended argument list
    // is what calls it. A JSON object is also a valid JavaScript literal and needs no further
    // quoting.
    return std::string(kScript) + "(" + arguments.dump() + ")";
}

std::optional<TessalWebPage> page(const Json& answer, const std::string& currentURL,
                                  const std::optional<std::string>& approvedHost,
                                  const std::function<bool(const std::string&)>& allowsPage,
                                  std::chrono::system_clock::time_point now) {
    const auto unusable = [] { return TessalWebError(TessalWebError::Kind::unsupportedContent); };
    if (!answer.is_object() || !isText(answer, "url") || !isText(answer, "title") || !isText(answer, "text") ||
        !isText(answer, "state") || !answer.contains("links") || !answer["links"].is_array())
        throw unusable();
    // One link that is not a string rejects the whole answer, so the get<std::string>() calls
    // further down can't meet another type.
    for (const auto& link : answer["links"])
        if (!link.is_string()) throw unusable();
    const std::string state = answer["state"].get<std::string>();
    // The states are judged before the text, so a challenge or sign-in page without text ends the
    // read instead of being sampled again.
    if (state == "signIn") throw TessalWebReadFailure(TessalWebReadFailure::Kind::userAuthenticationRequired);
    if (state == "challenge")
        throw TessalWorkspaceBrowserReadError(TessalAppText::string(
            "browserVerificationRequired", "This website requires human verification before it can be read."));
    // Text from the page is made valid UTF-8 where it enters.
    const std::string text = text::sanitizeUtf8(answer["text"].get<std::string>());
    if (text.empty()) return std::nullopt;
    const std::string url = answer["url"].get<std::string>();
    const auto components = URLComponents::parse(url);
    if (!components) return std::nullopt;
    // The address must equal currentURL exactly. If the tab moves on between the script's run and
    // this check, the two differ and the stale text is dropped.
    if (url != currentURL || !allowsPage(url)) return std::nullopt;
    if (TessalWorkspaceBrowserReadPolicy::httpsHost(url) != approvedHost) return std::nullopt;
    std::string title = text::sanitizeUtf8(answer["title"].get<std::string>());
    // An untitled page is named by its host, or by its full address when it has none.
    if (title.empty()) title = components->host && !components->host->empty() ? *components->host : url;
    std::vector<std::string> candidates;
    for (const auto& link : answer["links"]) {
        const std::string address = link.get<std::string>();
        // Addresses that don't parse are left out quietly here, before the list goes to
        // sameSite().
        if (URLComponents::parse(address)) candidates.push_back(address);
    }
    TessalWebPage result;
    // The source carries a short extract of 350 graphemes at most, while the page keeps the whole
    // text.
    result.source = {title, url, text::graphemePrefix(text, 350)};
    result.text = text;
    result.retrievedAt = now;
    result.links = TessalWebPageLinks::sameSite(candidates, url);
    return result;
}

}  // namespace tessal::TessalVisiblePage

// The checks every proposed desktop action passes before anything acts on it.

#include <algorithm>
#include <cstdint>

#include "ModelDomain/Planning/AgentApplication.h"
#include "ModelDomain/Planning/AgentPlanningError.h"
#include "ModelDomain/Planning/AgentSnapshot.h"
#include "ModelDomain/Planning/ControlPlanningError.h"
#include "ModelDomain/Planning/ControlProposal.h"
#include "ModelDomain/Planning/TessalControlProposalLimits.h"
#include "Platform/Clock.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

namespace {

using Rejection = TessalControlProposalRejection;
using Limits = TessalControlProposalLimits;

// Decides whether a proposed action may go ahead, in two layers. validated() looks at the proposal
// itself: target, explanation, element number, then the fields its kind needs and those it must
// not carry. validatedAgentProposal() runs that first, then compares the proposal with the offered
// applications and, for click, typeText, pressKey and complete, with a fresh snapshot of the
// target. The first broken rule throws, so the order of the tests decides which reason is
// reported. Nothing is repaired on the way: a proposal that passes is returned as it came.
[[noreturn]] void reject(Rejection rejection) { throw ControlPlanningError::rejected(rejection); }

bool isAsciiAlphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool isNavigationKey(std::string_view key) { return key == "back" || key == "forward" || key == "reload"; }

}  // namespace

bool ControlProposal::validApplicationID(std::string_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(Limits::maximumApplicationIDUTF8Bytes)) {
        return false;
    }
    // An application without a desktop entry is named by its process.
    if (text.starts_with("pid:")) {
        // "pid:4021" passes, while "pid:", "pid:0" and "pid:042" fail, so a process number has
        // just one accepted spelling. Text with this prefix never reaches the label loop, which
        // would refuse the colon.
        const auto digits = text.substr(4);
        return !digits.empty() && digits.size() <= 10 && digits.front() != '0' &&
               std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    // A desktop-entry ID: labels separated by single dots; each starts with a letter, digit
    // or underscore and goes on with those and hyphens.
    bool labelStart = true;
    // labelStart is true while a label still lacks its first character. In "org..x" the first dot
    // sets it and the second dot finds it set, so the text is refused; a leading dot fails the
    // same way.
    for (const char c : text) {
        if (c == '.') {
            if (labelStart) {
                return false;
            }
            labelStart = true;
            continue;
        }
        if (labelStart) {
            if (!isAsciiAlphanumeric(c) && c != '_') {
                return false;
            }
            labelStart = false;
        } else if (!isAsciiAlphanumeric(c) && c != '-' && c != '_') {
            return false;
        }
    }
    // Still true after a trailing dot, so "firefox." is refused here.
    return !labelStart;
}

bool ControlProposal::hasUnsafeControls(std::string_view text) {
    const auto scalars = text::scalars(text);
    return std::any_of(scalars.begin(), scalars.end(),
                       [](char32_t scalar) { return scalar != '\t' && scalar != '\n' && text::isControl(scalar); });
}

bool ControlProposal::validWebURL(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(Limits::maximumURLUTF8Bytes)) {
        return false;
    }
    // Runs on the raw text, before parsing, so the verdict on blanks and control characters does
    // not depend on how the parser treats them.
    for (const char32_t scalar : text::scalars(text)) {
        if (text::isWhitespace(scalar) || text::isControl(scalar)) {
            return false;
        }
    }
    const auto parsed = URLComponents::parse(text);
    if (!parsed || !parsed->scheme) {
        return false;
    }
    const std::string scheme = text::lowercased(*parsed->scheme);
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    // A user name alone is enough to refuse the address, even without a password.
    if (!parsed->host || parsed->host->empty() || parsed->user || parsed->password) {
        return false;
    }
    // A missing port is fine; a written one must be usable, so 0 and 65536 are both refused.
    if (parsed->port && (*parsed->port < 1 || *parsed->port > 65535)) {
        return false;
    }
    return !parsed->string().empty();
}

ControlProposal ControlProposal::validated(const std::optional<std::string>& expectedApplicationID,
                                           const std::optional<std::set<std::int64_t>>& availableElementIDs) const {
    // Every kind needs a target, even wait and complete. Later code relies on this test when it
    // dereferences applicationID.
    if (!applicationID || !validApplicationID(*applicationID)) {
        reject(Rejection::applicationRequired);
    }
    if (expectedApplicationID && *applicationID != *expectedApplicationID) {
        reject(Rejection::unexpectedApplication);
    }
    if (text::isWhitespaceOrEmpty(explanation) ||
        explanation.size() > static_cast<std::size_t>(Limits::maximumExplanationUTF8Bytes) ||
        hasUnsafeControls(explanation)) {
        reject(Rejection::explanationRequired);
    }
    // The number is checked for any kind that carries one, before the kind is looked at. With
    // inspect, element 10000 is reported as outside the snapshot, but element 5 as a field that
    // does not belong. A click without a number skips this block and is caught in its own case.
    if (elementID) {
        if (!Limits::elementIDs.contains(*elementID)) {
            reject(Rejection::elementOutsideSnapshot);
        }
        if (availableElementIDs && !availableElementIDs->contains(*elementID)) {
            reject(Rejection::elementMissingFromSnapshot);
        }
    }

    const std::string& target = *applicationID;
    switch (kind) {
        case Kind::inspect:
        case Kind::launch:
        case Kind::activate:
        case Kind::complete:
            if (elementID || text || url || key || seconds) {
                reject(Rejection::applicationOnly);
            }
            break;
        case Kind::openURL:
            if (!url || !validWebURL(*url) || elementID || text || key || seconds ||
                !browserApplicationIDs().contains(target)) {
                reject(Rejection::invalidWebURL);
            }
            break;
        case Kind::click:
            if (!elementID || text || url || key || seconds) {
                reject(Rejection::elementRequired);
            }
            break;
        case Kind::typeText: {
            // Both limits are needed, because one visible character can take many bytes. 3000
            // characters of four bytes each make exactly 12000 bytes and pass; 3001 ASCII letters
            // fit the byte limit but fail the character count. The byte test comes first, so the
            // costlier count never runs on oversized text.
            const bool textFits =
                text && !text->empty() && text->size() <= static_cast<std::size_t>(Limits::maximumTypedTextUTF8Bytes) &&
                text::graphemeCount(*text) <= static_cast<std::size_t>(Limits::maximumTypedTextCharacters) &&
                !hasUnsafeControls(*text);
            if (!elementID || !textFits || url || key || seconds || terminalApplicationIDs().contains(target)) {
                reject(Rejection::invalidTypedText);
            }
            break;
        }
        case Kind::pressKey:
            if (!key || !allowedKeys().contains(*key) || elementID || text || url || seconds ||
                terminalApplicationIDs().contains(target)) {
                reject(Rejection::unsupportedNavigationKey);
            }
            // Comes after the allowed-key test, so "reload" aimed at an editor is reported as
            // needing a browser, not as an unknown key.
            if (isNavigationKey(*key) && !browserApplicationIDs().contains(target)) {
                reject(Rejection::browserRequired);
            }
            break;
        case Kind::wait:
            // Both ends count: 5 and 60 seconds pass, 4 and 61 do not.
            if (!seconds || !Limits::waitSeconds.contains(*seconds) || elementID || text || url || key) {
                reject(Rejection::invalidWait);
            }
            break;
    }
    return *this;
}

ControlProposal validatedAgentProposal(const ControlProposal& proposal,
                                       const std::vector<AgentApplication>& applications,
                                       const std::optional<AgentSnapshot>& snapshot) {
    return validatedAgentProposal(proposal, applications, snapshot, *Clock::system());
}

ControlProposal validatedAgentProposal(const ControlProposal& proposal,
                                       const std::vector<AgentApplication>& applications,
                                       const std::optional<AgentSnapshot>& snapshot, const Clock& clock) {
    namespace Text = TessalModelDomainText;
    using Kind = ControlProposal::Kind;
    // Called for its exceptions; the returned copy is dropped. It must stay ahead of the search
    // below, which dereferences applicationID.
    proposal.validated();

    const auto found = std::find_if(applications.begin(), applications.end(), [&](const AgentApplication& application) {
        return application.id == *proposal.applicationID;
    });
    const auto language = tessalResourceLanguageSelection();
    if (found == applications.end()) {
        throw AgentPlanningError::invalidDecision(Text::agentApplicationUnavailable(language));
    }
    const AgentApplication& application = *found;
    // launch is the one kind that needs a stopped application; the others need a running one.
    switch (proposal.kind) {
        case Kind::launch:
            if (application.isRunning) {
                throw AgentPlanningError::invalidDecision(Text::agentApplicationAlreadyRunning(language));
            }
            break;
        case Kind::openURL:
            if (!application.isRunning) {
                throw AgentPlanningError::invalidDecision(Text::agentLaunchBrowser(language));
            }
            break;
        case Kind::inspect:
        case Kind::activate:
        case Kind::wait:
            if (!application.isRunning) {
                throw AgentPlanningError::invalidDecision(Text::agentLaunchBeforeInspecting(language));
            }
            break;
        case Kind::click:
        case Kind::typeText:
        case Kind::pressKey:
        case Kind::complete:
            // The snapshot test must precede the two that read through it. A snapshot of another
            // application counts as none.
            if (!application.isRunning || !snapshot || snapshot->applicationID != application.id ||
                !snapshot->isFresh(clock)) {
                throw AgentPlanningError::invalidDecision(Text::agentInspectAgain(language));
            }
            // The first pass knew only the general number range. Element 42 passes there, yet is
            // refused here if the snapshot lists just 1 to 40.
            proposal.validated(application.id, snapshot->elementIDs());
            break;
    }
    return proposal;
}

}  // namespace tessal

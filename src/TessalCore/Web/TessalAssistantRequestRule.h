#pragma once

// Which rule of the request classifier decided a message's kind, so that a verdict can say
// why it went the way it did.

#include <string_view>

namespace tessal {

enum class TessalAssistantRequestRule {
    // Nothing to read: empty, quoted ("> …", a leading quotation mark) or a block of code.
    notARequest,
    // Work on code: "implement …", "fix the build", a source file or a code phrase.
    codeRequest,
    // In a project, an edit of it ("add …", "update …") that acts in no application.
    projectEdit,
    // A whole website to analyse or crawl.
    wholeWebsite,
    // Desktop work: a simulator to launch ("run the simulator").
    simulatorLaunch,
    // Desktop work: an application to work with named first ("use gedit to …").
    applicationToUse,
    // Desktop work: led by a verb of the desktop ("open …", "close …").
    leadingActionVerb,
    // Desktop work: a window or dialog named by its title as the place ("in the Print dialog").
    windowAsPlace,
    // Desktop work: the application named first and the request to it after ("Calculator, …").
    addressedFirst,
    // Desktop work: the application named before a colon or a dash ("gedit: type hello").
    addressedByMark,
    // Desktop work: the application as the place of an action verb ("in the calculator").
    applicationAsPlace,
    // Desktop work: an application of this desktop acted on, whatever the verb.
    applicationActedOn,
    // Desktop work: a question the application is asked, where it is answered ("What's 12
    // squared on the calculator?").
    askedOfApplication,
    // Desktop work: an application to open named by what it does ("open an app I can
    // calculate in").
    applicationByPurpose,
    // A chat: a question about something, not a request.
    question,
    // A chat: moving or handing over this chat.
    handOff,
    // A chat (or the agent): the project's code is named.
    projectCode,
    // A chat: comparing, explaining or describing what it names.
    talksAbout,
    // A chat: a work to write that names an application.
    writtenWork,
    // A chat: a text to translate, correct or rewrite, which may itself hold a request.
    textToHandle,
    // A chat: an opinion about an application.
    opinion,
    // A chat: what the speaker does or did ("gedit'i her gün kullanıyorum").
    statement,
    // In a project: a file of it to remove, rename, move or inspect.
    projectFile,
    // Web search: the web asked for in so many words, or a link.
    webPhrase,
    link,
    // Web search: something current, or a place to find.
    currentTopic,
    // A chat: nothing points elsewhere.
    plainChat,
};

inline std::string_view nameOf(TessalAssistantRequestRule rule) {
    using Rule = TessalAssistantRequestRule;
    switch (rule) {
        case Rule::notARequest:
            return "not a request";
        case Rule::codeRequest:
            return "code request";
        case Rule::projectEdit:
            return "project edit";
        case Rule::wholeWebsite:
            return "whole website";
        case Rule::simulatorLaunch:
            return "simulator launch";
        case Rule::applicationToUse:
            return "application to use";
        case Rule::leadingActionVerb:
            return "leading action verb";
        case Rule::windowAsPlace:
            return "window as place";
        case Rule::addressedFirst:
            return "addressed first";
        case Rule::addressedByMark:
            return "addressed by a mark";
        case Rule::applicationAsPlace:
            return "application as place";
        case Rule::applicationActedOn:
            return "application acted on";
        case Rule::askedOfApplication:
            return "asked of an application";
        case Rule::applicationByPurpose:
            return "application by its purpose";
        case Rule::question:
            return "question";
        case Rule::handOff:
            return "hand-off";
        case Rule::projectCode:
            return "project code";
        case Rule::talksAbout:
            return "talks about";
        case Rule::writtenWork:
            return "written work";
        case Rule::textToHandle:
            return "text to handle";
        case Rule::opinion:
            return "opinion";
        case Rule::statement:
            return "statement";
        case Rule::projectFile:
            return "project file";
        case Rule::webPhrase:
            return "web phrase";
        case Rule::link:
            return "link";
        case Rule::currentTopic:
            return "current topic";
        case Rule::plainChat:
            return "plain chat";
    }
    return "unknown";
}

}  // namespace tessal

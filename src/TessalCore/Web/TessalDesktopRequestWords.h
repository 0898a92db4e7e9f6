#pragma once

// The words the desktop request reads, one table by language and role: which words are
// verbs of an action, places, question words, words of code, and so on. A word of
// another language is a row of the table, not a branch of the code.

#include <string>
#include <string_view>
#include <vector>

namespace tessal::TessalDesktopRequestWords {

// What a word does in the request, in any of the languages.
enum class Role {
    // Action verbs as whole words, wherever they stand: English bases, Turkish imperatives
    // with their polite, "-ip" and question forms (the verb comes last there), Ukrainian
    // imperatives, infinitives and the past forms of "I need you to …".
    actionVerbs,
    // Who asks "would you mind …" names the action with its -ing form.
    gerundLeads,
    // The words before an application that make it the place of the action.
    placeWords,
    openingVerbs,
    // Parts of an application's window that it owns: "the display of the calculator", «екран
    // калькулятора» (the application in the genitive right after the part).
    ownedParts,
    articles,
    // Words between the place word and the application that change nothing.
    modifiers,
    // A polite word set off by commas inside the request: "Close, please, the calculator",
    // «Закрий, будь ласка, калькулятор».
    asides,
    // Turkish case endings on a noun or, after an apostrophe, on a name.
    turkishEndings,
    turkishFollowers,
    ukrainianEndings,
    // A question about the desktop asks for an answer, not for the action.
    interrogatives,
    // Words of a request about the project's code: English whole words, Turkish and
    // Ukrainian beginnings of words.
    developmentWords,
    developmentStems,
    // A file of the project named by its extension ("main.cpp", "app.py").
    sourceExtensions,
    // A document's or a program's file ("todo.txt", "setup.exe") is what the desktop opens, not
    // the project's code.
    documentExtensions,
    // The last parts of host names: "example.com" is an address, not "Calculator.add".
    hostEndings,
    // Phrases that name code or hand this chat over, for the classifier's own checks as well.
    codePhrases,
    // Named code in other words, or in a stem that changes with its ending ("betik", "betiği").
    developmentPhrases,
    handoffPhrases,
    // The application kinds and the Linux programs may be misspelt; the Mac ones stand as
    // they are written.
    misspellableTerms,
    // Words for an application beside its name: "the Files app", "Logs penceresi", «вікно Files».
    applicationNounsAfter,
    applicationNounsBefore,
    // Before a name these make it a thing in general or the topic, not this desktop's
    // application: "a calculator app", "about the editor", «про калькулятор».
    indefinites,
    topicWords,
    topicWordsAfter,
    // Who speaks of themself states a fact ("I work in the terminal"), and does not ask.
    subjectPronouns,
    // Verbs that talk about an application or make one rather than act in it.
    talkVerbs,
    // Verbs that say a name rather than use it ("Spell firefox backwards"), unless they say
    // something in it ("Say hello in gedit").
    mentionVerbs,
    notActingVerbs,
    verbParticles,
    greetings,
    windowStates,
    // "Let the calculator show 42", "have gedit save it": the application does what follows.
    causativeVerbs,
    // Words that may open a request before its verb ("Hey, reset the calculator").
    clauseFillers,
    // After a name, a state that makes it the place of what follows ("I have gedit open").
    openStatesAfter,
    openStatesBefore,
    // English endings of words that only look like a name a letter or two off
    // ("calculated", "editing").
    inflectedEndings,
    // Turkish endings on a name written without an apostrophe: a possessive and a case
    // ending ("makinesini", "düzenleyicisinde").
    turkishPossessives,
    // Words that may follow an application acted on as the object ("Reset the calculator
    // to zero"), where another noun would make it part of a name ("the terminal velocity").
    objectFollowers,
    // Programs that start other programs say nothing of the application.
    launcherPrograms,
    // The vowels a Ukrainian stem drops at its end ("програма" → "програм").
    ukrainianVowels,
    // A question word wherever the language puts it: Turkish asks late ("gedit'i kim
    // yazdı?"); English and Ukrainian lead with theirs, after a filler («А хто …»).
    questionWordsAnywhere,
    questionWordsLeading,
    // The words that make a question a request: "can you …?", "açar mısın?", «можеш …?».
    requestModals,
    requestAddressees,
    requestEndings,
    requestWords,
    // What a statement asked with its question mark begins with ("it is …?").
    statementSubjects,
    // Writing a work ("write a poem", "bir makale yaz", «напиши вірш»): about an application
    // that is not where it is written, it is a text to answer with.
    composeVerbs,
    writtenWorks,
    // "In which", «у якій»: a place word that opens a relative clause, not a place.
    relativeWords,
    // The places of a written text: "in gedit", «у gedit».
    writingPlaces,
    // The Turkish endings of a place: dative and locative ("gedit'e", "makinesinde").
    turkishPlaceEndings,
    // A window or a dialog named by its title as the place of the action ("in the Delivery
    // Address dialog", "Yazdır penceresinde", «у діалозі Delivery Address»).
    windowNouns,
    turkishWindowStems,
    // Verbs whose object is a window itself: "close the About dialog", «закрий вікно Print».
    windowVerbs,
    // Words between a verb and its windows: «закрий усі вікна», «закрий діалогове вікно Print».
    windowModifiers,
    // Nouns that make the name beside them a word: "the word gedit", "gedit kelimesini".
    wordNounsBefore,
    wordNounsAfter,
    // Who names an application and then acts ("The calculator, reset it"), or writes a
    // comma after a name, addresses the request to it.
    addressingMarks,
    // Latin letters for the Cyrillic ones, for a keyword that spells a program's name
    // («гедіт» is gedit): "г=g|е=e|…".
    transliterations,
    // What asks for an action before its verb, in words of its own: "do you mind",
    // "is it possible for you to", «чи можна», «чи не могли б ви». Phrases; the verb follows.
    requestFrames,
    // Turkish asks after its verb's noun: "açmak mümkün mü", "açmanı rica ediyorum".
    turkishVerbalNouns,
    turkishRequestTails,
    // A Turkish verb of a noun and "et" ("iptal et", "kabul edin").
    turkishVerbNouns,
    turkishLightVerbs,
    // A delay before the action: "wait 10 seconds and then", "10 saniye bekle ve",
    // «через 10 секунд».
    delayVerbs,
    delayPrepositions,
    delayAmounts,
    delayUnits,
    delayEnds,
    delayLinks,
    // Waiting for an application: "wait until gedit opens".
    awaitWords,
    // Verbs that take a text to work on ("translate into French: …", «Переклади: …»): the
    // text is the material, whatever it asks.
    textVerbs,
    // What says an opinion: "honestly", "in my opinion", "açıkçası", «чесно кажучи» (phrases),
    // and the words that judge: "the best", "en iyi", «найкращий».
    opinionMarkers,
    opinionWords,
    // Turkish endings of a verb whose subject is the speaker: "kullanıyorum", "kullandım".
    turkishSpeakerEndings,
    // Prepositions that may come before a question word ("under which", «під якою»).
    prepositions,
    // An application named as an exception or a likeness is not the one acted on: "except
    // gedit", «крім gedit», "gedit dışında" (phrases).
    exceptionsBefore,
    exceptionsAfter,
    // An application to open named by what it does: "open an app that can …", "bir uygulama
    // aç", «відкрий програму, в якій …».
    purposeVerbs,
    purposeNouns,
    purposeNounsDescribed,
    // Turkish puts the noun before its verb: "bir uygulama aç".
    purposeNounsBefore,
    applicationKinds,
    purposeFollowers,
    // A question for a value that an application gives: "what's 12 squared", "kaç", «скільки».
    valueQuestionWords,
    countQuestionWords,
    numberWords,
    // A place that points back at an application named before: "in it", «в ньому» after a
    // place word, "içine", «туди» alone.
    placePronouns,
    placeAdverbs,
    // The places a question's answer is found in: "on the calculator", «на калькуляторі».
    answerPlaces,
    // Turkish endings of the place where something is: "makinesinde", "gedit'te", "makinesiyle".
    turkishLocativeEndings,
    // Verbs by which an application gives an answer: "what does the calculator show".
    answerVerbs,
    count
};

// `text` trimmed and lower-cased as the request's words are compared: the Turkish "İ" is
// "i" (lower-casing gives it a combining dot, which would split its word in two).
std::string lowered(std::string_view text);

// The words of `role` in every language, in the table's order; a role's row may hold
// phrases of several words ("to be honest").
const std::vector<std::string_view>& wordsOf(Role role);

// The words of `role` as phrases, each split at its spaces and cut at an apostrophe, as a
// message's words are ("i'd like" is "i", "like").
const std::vector<std::vector<std::string_view>>& phrasesOf(Role role);

// Whether `word` is one of the words of `role`.
bool isAny(std::string_view word, Role role);

// Whether `text` holds one of the words of `role` anywhere, as a part of a word too.
bool containsAny(std::string_view text, Role role);

template <typename Test>
bool anyWordOf(Role role, const Test& test) {
    for (std::string_view word : wordsOf(role))
        if (test(word)) return true;
    return false;
}

}  // namespace tessal::TessalDesktopRequestWords

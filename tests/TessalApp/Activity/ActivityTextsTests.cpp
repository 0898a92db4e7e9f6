#include <gtest/gtest.h>

#include <cstdio>

#include "Platform/Text.h"
#include "TessalApp/Activity/ActivityTestSupport.h"
#include "TessalApp/Activity/TessalDevelopmentEventText.h"
#include "TessalApp/Activity/TessalProjectApprovalPresentation.h"
#include "TessalApp/Activity/TessalStatusText.h"
#include "TessalApp/Workspace/TessalComposerProjectMenuPresentation.h"
#include "support/HostileTitles.h"

namespace tessal::test {
namespace {

using Kind = DevelopmentEvent::Kind;

struct EventRow {
    const char* name;
    Kind kind;
    std::string message;
    std::optional<std::string> tool;
    std::optional<std::string> failure;
    const char* expected;
};

TEST(DevelopmentEventText, EveryRuleInOrder) {
    ActivityLanguage language("en");
    const std::string checkpoint(DevelopmentEvent::taskCheckpointUnavailableMessage);
    const std::vector<EventRow> rows = {
        {"checkpoint", Kind::status, checkpoint, std::nullopt, std::nullopt, "Task progress could not be saved"},
        {"other status", Kind::status, "Saving", std::nullopt, std::nullopt, "Saving"},
        {"checkpoint text of another kind", Kind::toolStarted, checkpoint, std::nullopt, std::nullopt,
         "Task progress could not be saved"},
        {"move started", Kind::toolStarted, "own", "move_item", std::nullopt, "Moving item"},
        {"rename started", Kind::toolStarted, "own", "rename_item", std::nullopt, "Renaming item"},
        {"trash started", Kind::toolStarted, "own", "trash_item", std::nullopt, "Moving item to Trash"},
        {"move finished", Kind::toolFinished, "own", "move_item", std::nullopt, "Item moved"},
        {"move failed", Kind::toolFinished, "own", "move_item", "denied", "own"},
        {"rename changed a file", Kind::fileChanged, "own", "rename_item", std::nullopt, "Item renamed"},
        {"trash changed a file", Kind::fileChanged, "own", "trash_item", std::nullopt, "Item moved to Trash"},
        {"trash output", Kind::commandOutput, "own", "trash_item", std::nullopt, "own"},
        {"tool names are exact", Kind::toolStarted, "own", "Move_Item", std::nullopt, "own"},
        {"folder started", Kind::toolStarted, "own", "create_folder", std::nullopt, "Creating folder"},
        {"folder started despite failure", Kind::toolStarted, "own", "create_folder", "x", "Creating folder"},
        {"folder finished", Kind::toolFinished, "own", "create_folder", std::nullopt, "Folder is ready"},
        {"folder failed", Kind::toolFinished, "own", "create_folder", "x", "own"},
        {"folder changed a file", Kind::fileChanged, "own", "create_folder", std::nullopt, "own"},
        {"open project started", Kind::toolStarted, "own", "open_project_folder", std::nullopt, "Opening project…"},
        {"open project finished", Kind::toolFinished, "own", "open_project_folder", std::nullopt, "Folder is ready"},
        {"helpers started", Kind::toolStarted, "own", "parallel_tasks", std::nullopt, "Running parallel helpers"},
        {"helpers finished", Kind::toolFinished, "own", "parallel_tasks", std::nullopt, "Parallel helpers finished"},
        {"question started", Kind::toolStarted, "own", "request_user_input", std::nullopt, "Waiting for your answer"},
        {"question finished", Kind::toolFinished, "own", "request_user_input", std::nullopt,
         "Your answer was received"},
        {"question command started", Kind::commandStarted, "own", "request_user_input", std::nullopt, "own"},
        {"desktop click started", Kind::toolStarted, "Using Click a numbered native control from a fresh sna",
         "tessal_mac_click", std::nullopt, "Clicking in the app"},
        {"desktop list started", Kind::toolStarted, "own", "tessal_mac_apps", std::nullopt, "Listing apps"},
        {"desktop capture started", Kind::toolStarted, "own", "tessal_mac_screenshot", std::nullopt,
         "Capturing a window"},
        {"desktop click finished", Kind::toolFinished, "own", "tessal_mac_click", std::nullopt, "own"},
        {"office convert started", Kind::toolStarted, "Using Convert a project DOCX, PPTX, XLSX or other supported Of",
         "office_convert", std::nullopt, "Converting to PDF"},
        {"office status started", Kind::toolStarted, "own", "office_status", std::nullopt,
         "Checking the Office runtime"},
        {"office render started", Kind::toolStarted, "own", "office_render", std::nullopt, "Rendering pages"},
        {"office recalculation started", Kind::toolStarted, "own", "office_recalculate", std::nullopt,
         "Recalculating the workbook"},
        {"office convert finished", Kind::toolFinished, "own", "office_convert", std::nullopt, "own"},
        {"other tool", Kind::toolStarted, "own", "read_file", std::nullopt, "own"},
        {"no tool", Kind::toolFinished, "own", std::nullopt, std::nullopt, "own"},
        // The run made these from its tables in the language saved then.
        {"run status made in Turkish", Kind::status, "Sonraki planlama adımı değerlendiriliyor", std::nullopt,
         std::nullopt, "Considering the next planning step"},
        {"command review made in Ukrainian", Kind::status, "Команда потребує вашої перевірки", std::nullopt,
         std::nullopt, "Command needs your review"},
        {"run's tool line made in Turkish", Kind::toolStarted, "Proje dosyaları listeleniyor", "list_files",
         std::nullopt, "Listing project files"},
        {"run's failure line made in Ukrainian", Kind::toolFinished, "Інструмент не зміг завершити роботу", "read_file",
         "denied", "Tool could not complete"},
    };
    for (const auto& row : rows) {
        DevelopmentEvent event(row.kind, row.message, row.tool);
        event.failure = row.failure;
        EXPECT_EQ(localizedMessage(event), row.expected) << row.name;
    }
}

TEST(DevelopmentEventText, FollowsTheInterfaceLanguage) {
    ActivityLanguage language("tr");
    const DevelopmentEvent event(Kind::toolStarted, "own", std::string("create_folder"));
    EXPECT_EQ(localizedMessage(event), "Klasör oluşturuluyor");
}

TEST(StatusText, JoinsThePartsUntrimmed) {
    ActivityLanguage language("en");
    EXPECT_EQ(TessalStatusText::developmentSummary("Finished", " Changed files: 1", ""),
              "Finished ·  Changed files: 1 · ");
    EXPECT_EQ(TessalStatusText::requestContext("Agent", "Local", "This computer"),
              "Agent mode · Local · This computer");
}

TEST(StatusText, PromptLimitsInTheInterfaceLanguage) {
    using Language = TessalResourceLanguage;
    struct Row {
        Language selection;
        std::vector<std::string> preferred;
        const char* characters;
    };
    const std::vector<Row> rows = {
        {Language::english, {}, "3,000"},        {Language::turkish, {}, "3.000"},
        {Language::ukrainian, {}, "3\u00A0000"}, {Language::system, {"de_DE", "fr"}, "3,000"},
        {Language::system, {"tr_TR"}, "3.000"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TessalStatusText::localizedMaximumCharacters(row.selection, row.preferred), row.characters)
            << row.characters;
        EXPECT_EQ(TessalStatusText::localizedMaximumKilobytes(row.selection, row.preferred), "12");
    }
}

TEST(ProjectApprovalPresentation, ModeTexts) {
    ActivityLanguage language("en");
    using Mode = TessalProjectApprovalMode;
    EXPECT_EQ(TessalProjectApprovalPresentation::title(Mode::askForApproval), "Ask for approval");
    EXPECT_EQ(TessalProjectApprovalPresentation::title(Mode::approveForMe), "Approve for me");
    EXPECT_EQ(TessalProjectApprovalPresentation::title(Mode::fullAccess), "Full access");
    EXPECT_EQ(TessalProjectApprovalPresentation::description(Mode::fullAccess),
              "Run all permitted project commands without asking.");
}

TEST(ProjectApprovalPresentation, ReviewPerActionSourceAndTitle) {
    ActivityLanguage language("en");
    using Action = TessalDevelopmentApprovalAction;
    using Source = TessalCommandReviewSource;
    struct Row {
        Action action;
        Source source;
        std::optional<std::string> conversationTitle;
        const char* title;
        const char* confirm;
        std::string details;
    };
    const std::string setting = "Your approval setting requires a review before this project command runs.";
    const std::vector<Row> rows = {
        {Action::command, Source::approvalSetting, "Chat", "Review local command", "Run command",
         "S\n\n" + setting + "\n\nProject: /p"},
        {Action::command, Source::classification, std::nullopt, "Review local command", "Run command",
         "S\n\nWhy\n\nProject: /p"},
        {Action::createFolder, Source::classification, "Chat", "Allow folder access?", "Allow",
         "Allow Tessal to create this folder and use it as a project if requested?\n\nS\n\n"
         "Existing files will be preserved."},
        {Action::moveConversation, Source::classification, "Chat", "Move to", "Move",
         "Conversation\nChat\n\nSource folder\nS"},
        {Action::moveConversation, Source::approvalSetting, std::nullopt, "Move to", "Move", "Source folder\nS"},
        {Action::moveProjectItem, Source::classification, "Chat", "Move this item?", "Move",
         "Allow Tessal to move this project file or folder?\n\nS\n\nExisting destination items will not be "
         "replaced."},
        {Action::renameProjectItem, Source::classification, std::nullopt, "Rename this item?", "Rename",
         "Allow Tessal to rename this project file or folder?\n\nS\n\nExisting destination items will not be "
         "replaced."},
        {Action::trashProjectItem, Source::approvalSetting, "Chat", "Move this item to Trash?", "Move to Trash",
         "Allow Tessal to move this project file or folder to the computer\u2019s Trash?\n\nS\n\n"
         "You can restore it from Trash."},
    };
    for (const auto& row : rows) {
        const CommandApproval approval("S", "Why", row.action, row.source);
        EXPECT_EQ(TessalProjectApprovalPresentation::reviewTitle(row.action), row.title);
        EXPECT_EQ(TessalProjectApprovalPresentation::confirmationTitle(row.action), row.confirm);
        EXPECT_EQ(TessalProjectApprovalPresentation::reviewDetails(approval, "/p", row.conversationTitle), row.details)
            << row.title;
    }
}

TEST(ProjectApprovalPresentation, CommandShowsHiddenCharacters) {
    struct Row {
        std::string command;
        std::string shown;
    };
    const std::vector<Row> rows = {
        {"git status", "git status"},
        {"a\nb\tc", "a\nb\tc"},
        {"rm \u202Etxt.sh", "rm \\u{202E}txt.sh"},
        {"echo \x1b[31m", "echo \\u{1B}[31m"},
        {"a\rb", "a\\u{D}b"},
        {"\uFEFFx\u200By\u2066z", "\\u{FEFF}x\\u{200B}y\\u{2066}z"},
        {"\u0645\u061C\u0646", "\u0645\\u{61C}\u0646"},
        {"caf\u00E9 \u00AD", "caf\u00E9 \\u{AD}"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TessalProjectApprovalPresentation::visibleCommand(row.command), row.shown) << row.shown;
}

TEST(ProjectApprovalPresentation, EveryInvisibleJoiningOrLineBreakingCharacterIsAnEscape) {
    // A tail written in tag characters, a line or paragraph separator that breaks a row,
    // fillers and ignorables of every kind: each is written as its escape, on one line and
    // in a command alike.
    const std::vector<char32_t> hidden = {
        0xE0001, 0xE0020, 0xE0041, 0xE0061, 0xE007E, 0xE007F,           // tags
        0x2028,  0x2029,  0x0085,  0x000B,  0x000C,  0x001C,            // line breaks
        0x180E,  0x2060,  0x2061,  0x2062,  0x2063,  0x2064,  0x2065,   // invisible operators
        0x206A,  0x206B,  0x206C,  0x206D,  0x206E,  0x206F,            // deprecated format
        0xFFF9,  0xFFFA,  0xFFFB,  0x00AD,  0x034F,  0x200D,  0x200C,   // annotations, joiners
        0x3164,  0x115F,  0x1160,  0xFFA0,  0x2800,  0x17B4,  0x17B5,   // fillers
        0x1D173, 0x1D174, 0x1D179, 0x1D17A,                             // musical format
        0x180B,  0x180F,  0xFE00,  0xFE0F,  0xE0100, 0xE01EF,           // variation selectors
        0xE0080, 0xE0FFF, 0xFFF0,  0x1BCA0, 0x1BCA3, 0x13430, 0x13438,  // kept ranges, controls
        0x0600,  0x06DD,  0x070F,  0x08E2,  0x110BD, 0x110CD, 0xFEFF,   // number marks, BOM
    };
    for (char32_t scalar : hidden) {
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(scalar));
        const std::string text = "touch notes.txt" + text::fromScalar(scalar) + "x";
        const std::string shown = "touch notes.txt" + std::string(escape) + "x";
        EXPECT_EQ(TessalProjectApprovalPresentation::visibleCommand(text), shown) << escape;
        EXPECT_EQ(TessalProjectApprovalPresentation::visibleName(text), shown) << escape;
    }
    // What can be seen stays as it is: letters and marks of every script, spaces, emoji.
    for (const std::string visible :
         {"caf\u00E9", "e\u0301", "\u0928\u092E\u0938\u094D\u0924\u0947", "\u0645\u0631\u062D\u0628\u0627",
          "\u4F60\u597D", "\uD55C\uAD6D\uC5B4", "a\u00A0b\u3000c", "\U0001F600", "\u2215\uFF0F", "\uFFFC"})
        EXPECT_EQ(TessalProjectApprovalPresentation::visibleName(visible), visible) << visible;
}

TEST(ComposerProjectMenuPresentation, LabelsAndFolders) {
    ActivityLanguage language("en");
    using namespace TessalComposerProjectMenuPresentation;
    const Input none;
    EXPECT_EQ(label(none), "Open project");
    EXPECT_EQ(toolTip(none), "Select source folder");

    const Input single{"/home/u/app", "App", {"/home/u/app"}, "/home/u/app"};
    EXPECT_EQ(label(single), "App");
    EXPECT_EQ(toolTip(single), "/home/u/app");
    EXPECT_EQ(folderLabel(single, "/home/u/app", "/home/u"), "app");

    const Input several{"/home/u/p", "Project", {"/home/u/a/app", "/srv/app", "/home/u/docs"}, "/srv/app"};
    EXPECT_EQ(label(several), "Project · app");
    EXPECT_EQ(folderLabel(several, "/home/u/a/app", "/home/u"), "~/a/app");
    EXPECT_EQ(folderLabel(several, "/srv/app", "/home/u"), "/srv/app");
    EXPECT_EQ(folderLabel(several, "/home/u/docs", "/home/u"), "docs");

    const Input severalClosed{"/home/u/p", "Project", {"/a", "/b"}, std::nullopt};
    EXPECT_EQ(label(severalClosed), "Project");

    EXPECT_EQ(abbreviatingHome("/home/u", "/home/u"), "~");
    EXPECT_EQ(abbreviatingHome("/home/user2/x", "/home/u"), "/home/user2/x");
    EXPECT_EQ(abbreviatingHome("/home/u/x", "/home/u/"), "~/x");

    // A stored project name and a folder's name are drawn on one line.
    for (const auto& row : hostileTitles()) {
        const Input named{"/home/u/p", row.stored, {"/home/u/p"}, "/home/u/p"};
        EXPECT_EQ(label(named), row.shown) << row.what;
        const std::string folder = "/srv/" + row.stored;
        const Input folders{"/home/u/p", "P", {"/home/u/a", folder}, folder};
        EXPECT_EQ(label(folders), "P · " + row.shown) << row.what;
        EXPECT_EQ(folderLabel(folders, folder, "/home/u"), row.shown) << row.what;
    }
}

}  // namespace
}  // namespace tessal::test

#!/usr/bin/env python3
"""scripts/check-app-model over trees of one file each, built in a temporary folder.

    test_check_app_model.py [--output BUILD]

Each row is a file (its path in the tree and its text) and the line the check must name,
or None where the file must pass (tests/scripts/check_cases.py runs the table).
"""

import sys

from check_cases import check_tree, main

SUITE = "Scripts.check-app-model"

FEATURE = "src/TessalApp/Queue/TessalQueueModel.cpp"
CORE = "src/TessalApp/Core/AppModelChats.cpp"
QML = "src/Tessal/qml/Shell/Main.qml"
VIEW = "src/Tessal/Shell/TessalShellState.cpp"
HEADER = "src/TessalApp/Core/AppModel.h"
# A feature folder beside the header, so that its name is a feature's.
WITH_FEATURE = {"src/TessalApp/SideChats/TessalSideChatsModel.h": "#pragma once\n"}

# (name, path, text, the line named or None when the tree passes[, other files of the tree])
CASES = [
    # An AppModel member defined outside Core, in each form a definition takes.
    ("a plain definition", FEATURE, "void AppModel::send() {\n}\n", 1),
    ("an attribute before the return type", FEATURE, "[[nodiscard]] bool AppModel::canSend() const {\n", 1),
    ("two attributes and a namespace", FEATURE,
     "[[nodiscard]] [[maybe_unused]] bool tessal::AppModel::canSend() const {\n", 1),
    ("a global qualification", FEATURE, "bool ::tessal::AppModel::canSend() const {\n", 1),
    ("a template return type", FEATURE,
     "[[nodiscard]] std::optional<std::pair<int, int>> AppModel::range() const {\n", 1),
    ("a return type with parentheses", FEATURE, "std::function<void(int)> AppModel::callback() const {\n", 1),
    ("a reference bound to the name", FEATURE, "const QString &AppModel::title() const {\n", 1),
    ("decltype(auto)", FEATURE, "decltype(auto) AppModel::chats() const {\n", 1),
    ("the return type on the line before", FEATURE,
     "#include <vector>\n\n[[nodiscard]] std::vector<TessalRunHandle>\nAppModel::stopSideChatsForShutdown() {\n", 4),
    ("a template", FEATURE, "template <typename T>\nT AppModel::value() const {\n", 2),
    ("the constructor", FEATURE, "AppModel::AppModel(QObject* parent) : QObject(parent) {}\n", 1),
    ("the destructor", FEATURE, "AppModel::~AppModel() = default;\n", 1),
    ("a nested class's member", FEATURE, "bool AppModel::Hosts::isQuitting() const { return false; }\n", 1),
    ("an operator", FEATURE, "bool AppModel::operator==(const AppModel& other) const {\n", 1),
    ("a definition in a test", "tests/TessalApp/Queue/QueueTests.cpp", "void AppModel::send() {}\n", 1),
    ("an indented definition", FEATURE,
     "namespace tessal {\n    bool AppModel::canSend() const {\n        return true;\n    }\n}\n", 2),
    ("an indented definition under an attribute", FEATURE, "\t[[nodiscard]] bool AppModel::canSend() const {\n", 1),
    ("an indented definition, its return type on the line before", FEATURE,
     "namespace tessal {\n    [[nodiscard]] const QString&\n    AppModel::title() const {\n", 3),
    ("an indented constructor", FEATURE, "  AppModel::AppModel(QObject* parent) : QObject(parent) {}\n", 1),
    ("an indented destructor", FEATURE, "    tessal::AppModel::~AppModel() = default;\n", 1),
    ("an indented nested class's constructor", FEATURE, "    AppModel::Hosts::Hosts(AppModel& app) : app_(app) {}\n",
     1),
    # Another name of the application model, and the members defined through it.
    ("an alias", FEATURE, "namespace tessal {\nusing App = AppModel;\n}\n", 2),
    ("a definition through an alias", FEATURE,
     "namespace tessal {\nusing App = tessal::AppModel;\n\nbool App::canSend() const {\n", 4),
    ("an alias of an alias", FEATURE,
     "using App = ::tessal::AppModel;\nusing Root = App;\n    void Root::send() {\n", 3),
    ("a typedef", "tests/TessalApp/Queue/QueueTests.cpp", "typedef AppModel Model;\n", 1),
    ("a macro", FEATURE, "#define THE_APP AppModel\nvoid THE_APP::send() {}\n", 1),
    # Where AppModel members may be defined or merely named.
    ("a definition in Core", CORE, "[[nodiscard]] bool AppModel::canSend() const {\n", None),
    ("an indented call and member pointer", FEATURE,
     "void TessalQueueModel::refresh() {\n    connect(app_, &AppModel::conversationsChanged, this, f);\n"
     "    AppModel::stopAll();\n}\n", None),
    ("indented statements that name members", FEATURE,
     "void TessalQueueModel::refresh() {\n    return AppModel::make();\n    emit AppModel::changed();\n"
     "    if (ready) AppModel::stopAll();\n    (void)AppModel::stopAll();\n    throw AppModel::failure();\n"
     "    list << AppModel::entry();\n    qRegisterMetaType<AppModel::Mode>();\n    const bool ok = ready &&\n"
     "        AppModel::canStart();\n    return\n        AppModel::make();\n    if (ready)\n"
     "        AppModel::stopAll();\n    else\n        AppModel::stopAll();\n}\n", None),
    ("a declaration of a friend", FEATURE, "class Queue {\n    friend bool AppModel::canSend() const;\n};\n", None),
    ("another class's other names", "tests/TessalApp/Sending/SendingTests.cpp",
     "using LinkingAppModel = TracedAppModel;\nusing tessal::AppModel;\nvoid LinkingAppModel::send() {}\n", None),
    ("an alias in Core", CORE, "using App = AppModel;\nbool App::canSend() const {\n", None),
    ("a subclass whose name ends in AppModel", "tests/TessalApp/Support/Traced.cpp",
     "[[nodiscard]] bool TracedAppModel::canSend() const {\n", None),
    ("comments", FEATURE, "// void AppModel::send() {\n/* bool AppModel::canSend() const {\n*/\n", None),
    ("an initializer", FEATURE, "static const auto kind = AppModel::kind();\n", None),
    ("an argument", FEATURE, "Q_DECLARE_METATYPE(AppModel::Mode)\nregister(a, AppModel::make());\n", None),
    # A view that follows the coarse revision.
    ("QML reads the revision", QML, "Item {\n    property int seen: appModel.revision\n}\n", 2),
    ("QML handles onRevisionChanged", QML,
     "Connections {\n    target: appModel\n    function onRevisionChanged() { refresh() }\n}\n", 3),
    ("QML connects revisionChanged", QML,
     "Item {\n    Component.onCompleted: appModel.revisionChanged.connect(refresh)\n}\n", 2),
    ("QML reads the revision by its name", QML, "Item {\n    property var seen: appModel[\"revision\"]\n}\n", 2),
    ("a view's C++ connects to the revision", VIEW,
     "void TessalShellState::setAppModel(AppModel* model) {\n"
     "    connect(model, &AppModel::revisionChanged, this, &TessalShellState::refresh);\n}\n", 2),
    ("a view's C++ connects by the signal's text", VIEW,
     "void TessalShellState::setAppModel(AppModel* model) {\n"
     "    connect(model, SIGNAL(revisionChanged()), this, SLOT(refresh()));\n}\n", 2),
    ("a feature connects to the revision", FEATURE,
     "void TessalQueueModel::follow(AppModel* app) {\n"
     "    QObject::connect(app, &AppModel::revisionChanged, this, &TessalQueueModel::refresh);\n}\n", 2),
    # What views may say about revisions.
    ("QML words, comments and other revisions", QML,
     "// revisionChanged\nText {\n    text: qsTr(\"revisionChanged\")\n"
     "    function onLanguageRevisionChanged() {}\n}\n", None),
    ("a view's own revision argument", VIEW,
     "QVariantList plannerModes(int revision) const;\nconnect(model, &AppModel::conversationsChanged, this, f);\n",
     None),
    ("Core connects to the revision", CORE,
     "void AppModel::observe() {\n    connect(this, &AppModel::revisionChanged, gates, &TessalAppGates::refresh);\n}\n",
     None),
    ("another module's revision signal", "src/TessalCore/Store/Store.h", "signals:\n    void revisionChanged();\n",
     None),
    # The application model's properties: one a feature, named after its folder.
    ("a second name for a feature", HEADER,
     "class AppModel : public QObject {\n    Q_PROPERTY(tessal::TessalSideChatsModel* sideChats READ sideChats CONSTANT)\n"
     "    Q_PROPERTY(tessal::TessalConversationWindowsModel* conversationWindows READ windows CONSTANT)\n",
     3, WITH_FEATURE),
    ("a value property beside the features", HEADER,
     "    Q_PROPERTY(qint64 physicalMemoryBytes READ physicalMemoryBytes CONSTANT)\n", 1),
    ("a template type", HEADER, "    Q_PROPERTY(QList<QObject*> objects READ objects CONSTANT)\n", 1),
    ("READ on the property's second line", HEADER,
     "class AppModel : public QObject {\n    Q_PROPERTY(tessal::TessalConversationWindowsModel* conversationWindows\n"
     "                   READ windows CONSTANT)\n", 2),
    ("the name on the property's second line", HEADER,
     "    Q_PROPERTY(qint64\n        physicalMemoryBytes\n        MEMBER physicalMemoryBytes_ CONSTANT)\n", 1),
    ("a property after one over two lines", HEADER,
     "    Q_PROPERTY(tessal::TessalSideChatsModel* sideChats\n        READ sideChats CONSTANT)\n"
     "    Q_PROPERTY(QList<QObject*> objects READ objects CONSTANT)\n", 3, WITH_FEATURE),
    ("a feature's property over lines with a comment between", HEADER,
     "    Q_PROPERTY(tessal::TessalSideChatsModel* // the side chats\n        sideChats READ sideChats CONSTANT)\n",
     None, WITH_FEATURE),
    ("the feature and the shell's own", HEADER,
     "    Q_PROPERTY(tessal::TessalSideChatsModel* sideChats READ sideChats CONSTANT)\n"
     "    Q_PROPERTY(bool shuttingDown READ isShuttingDown NOTIFY shutdownStarted)\n"
     "    // Q_PROPERTY(int stale READ stale CONSTANT)\n", None, WITH_FEATURE),
    # A feature's property points at the class named after its folder.
    ("a feature's class named otherwise", HEADER,
     "    Q_PROPERTY(tessal::TessalSideChatsModel* sideChats READ sideChats CONSTANT)\n"
     "    Q_PROPERTY(tessal::TessalComputerWorkState* sideChats READ sideChats CONSTANT)\n", 2, WITH_FEATURE),
    ("a class that only begins with the folder's name", HEADER,
     "    Q_PROPERTY(tessal::TessalSideChatsCentre* sideChats READ sideChats CONSTANT)\n", 1, WITH_FEATURE),
    ("a class that only ends with the folder's name", HEADER,
     "    Q_PROPERTY(tessal::TessalOldSideChatsModel* sideChats READ sideChats CONSTANT)\n", 1, WITH_FEATURE),
    ("a misnamed class over two lines", HEADER,
     "class AppModel : public QObject {\n    Q_PROPERTY(tessal::TessalChatSchedulingModel*\n"
     "        sideChats READ sideChats CONSTANT)\n", 2, WITH_FEATURE),
    ("a feature's class named after its folder without Model", HEADER,
     "    Q_PROPERTY(TessalSideChats* sideChats READ sideChats CONSTANT)\n", None, WITH_FEATURE),
    ("the shell's own classes are named as they are", HEADER,
     "    Q_PROPERTY(tessal::TessalStatusLines* statusLines READ statusLines CONSTANT)\n"
     "    Q_PROPERTY(tessal::TessalAppNavigationState* navigation READ navigation CONSTANT)\n", None),
    ("another class's properties", "src/TessalApp/SideChats/TessalSideChatsModel.h",
     "    Q_PROPERTY(tessal::TessalConversationWindowsModel* windows READ windows CONSTANT)\n", None),
]


def run(case):
    _, path, text, line, *others = case
    files = {path: text, **(others[0] if others else {})}
    return check_tree("check-app-model", files, None if line is None else f"{path}:{line}:")


if __name__ == "__main__":
    sys.exit(main(SUITE, CASES, run))

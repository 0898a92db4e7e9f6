#!/usr/bin/env python3
"""scripts/check-app-model over trees of one file each, built in a temporary folder.

    test_check_app_model.py [--output BUILD]

Each row is a file (its path in the tree and its text) and the line the check must name,
or None where the file must pass. With --output, a JUnit report of one case a row goes to
BUILD/test-results/Scripts.check-app-model.xml, as the other test entries leave theirs.
"""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-app-model"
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
    # Where AppModel members may be defined or merely named.
    ("a definition in Core", CORE, "[[nodiscard]] bool AppModel::canSend() const {\n", None),
    ("an indented call and member pointer", FEATURE,
     "void TessalQueueModel::refresh() {\n    connect(app_, &AppModel::conversationsChanged, this, f);\n"
     "    AppModel::stopAll();\n}\n", None),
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
    ("the feature and the shell's own", HEADER,
     "    Q_PROPERTY(tessal::TessalSideChatsModel* sideChats READ sideChats CONSTANT)\n"
     "    Q_PROPERTY(bool shuttingDown READ isShuttingDown NOTIFY shutdownStarted)\n"
     "    // Q_PROPERTY(int stale READ stale CONSTANT)\n", None, WITH_FEATURE),
    ("another class's properties", "src/TessalApp/SideChats/TessalSideChatsModel.h",
     "    Q_PROPERTY(tessal::TessalConversationWindowsModel* windows READ windows CONSTANT)\n", None),
]


def run(path, text, line, others=None):
    """None when the check answered as the row says, else what went wrong."""
    with tempfile.TemporaryDirectory() as root:
        for each, content in {path: text, **(others or {})}.items():
            file = pathlib.Path(root, each)
            file.parent.mkdir(parents=True, exist_ok=True)
            file.write_text(content, encoding="utf-8")
        result = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True, timeout=30)
    if line is None:
        if result.returncode != 0:
            return f"expected to pass, failed:\n{result.stderr}"
        return None
    if result.returncode == 0:
        return f"expected {path}:{line} to be reported, the check passed"
    if f"{path}:{line}:" not in result.stderr.replace(os.sep, "/"):
        return f"expected {path}:{line} in the report:\n{result.stderr}"
    return None


def write_report(output, results):
    root = ElementTree.Element("testsuites")
    suite = ElementTree.SubElement(root, "testsuite", name=SUITE, tests=str(len(results)),
                                   failures=str(sum(1 for _, problem, _ in results if problem)))
    for name, problem, seconds in results:
        case = ElementTree.SubElement(suite, "testcase", classname=SUITE, name=name, time=f"{seconds:.3f}",
                                      status="run")
        if problem:
            failure = ElementTree.SubElement(case, "failure", message=problem.splitlines()[0])
            failure.text = problem
    path = pathlib.Path(output, "test-results", f"{SUITE}.xml")
    path.parent.mkdir(parents=True, exist_ok=True)
    ElementTree.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", help="the build folder that takes the JUnit report")
    arguments = parser.parse_args()
    results = []
    for name, path, text, line, *others in CASES:
        started = time.monotonic()
        problem = run(path, text, line, *others)
        results.append((name, problem, time.monotonic() - started))
        print(f"{'FAILED' if problem else 'ok'}: {name}")
        if problem:
            print("    " + problem.replace("\n", "\n    "))
    if arguments.output:
        write_report(arguments.output, results)
    failed = sum(1 for _, problem, _ in results if problem)
    print(f"{len(results) - failed} of {len(results)} cases as expected.")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

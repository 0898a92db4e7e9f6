#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Core/AppModel.h"

// The model views over the stand-in model: which control and hint the engine card shows
// in each state of the engine, the inference label at its natural width and capped, and
// the model menu with hundreds of models, from the keyboard.

namespace tessal::test {
namespace {

class ModelViews : public ::testing::Test {
protected:
    QQuickItem* load(const char* url, const QVariantMap& properties = {}) {
        QQuickItem* item = views.load(QString::fromLatin1(url), properties);
        EXPECT_NE(item, nullptr) << url;
        if (item) EXPECT_TRUE(ViewHarness::render(*item->window()));
        return item;
    }
    static bool shows(QQuickItem* root, const char* name) {
        auto* item = qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
        EXPECT_NE(item, nullptr) << name;
        return item && item->isVisible();
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(ModelViews, TheEngineCardShowsTheControlOfEachState) {
    struct Row {
        const char* state;
        bool starting;
        bool refreshing;
        bool connected;
        bool installed;
        const char* control;
        bool hintRow;
        bool checkAgain;
        QColor dot;
    };
    const QColor success(64, 201, 119);
    const QColor warning(255, 133, 73);
    const Row rows[] = {
        {"starting", true, false, false, true, "engineProgress", true, false, warning},
        {"checking", false, true, true, true, "engineProgress", false, false, success},
        {"connected", false, false, true, true, "engineRefresh", false, false, success},
        {"not installed", false, false, false, false, "engineGetOllama", true, true, warning},
        {"stopped", false, false, false, true, "engineStart", true, false, warning},
    };
    for (const auto& row : rows) {
        *shell.engineFound = row.installed;
        shell.selection->setIsStarting(row.starting);
        shell.selection->setShownRefresh(row.refreshing);
        shell.selection->setIsConnected(row.connected);
        QQuickItem* card = load("qrc:/Tessal/qml/Models/LocalEngineCard.qml");
        ASSERT_NE(card, nullptr);
        for (const char* control : {"engineProgress", "engineRefresh", "engineGetOllama", "engineStart"})
            EXPECT_EQ(shows(card, control), std::string(control) == row.control) << row.state << " " << control;
        EXPECT_EQ(shows(card, "engineHintRow"), row.hintRow) << row.state;
        EXPECT_EQ(shows(card, "engineCheckAgain"), row.checkAgain && row.hintRow) << row.state;
        auto* dot = findNamed(card, QStringLiteral("engineStatusDot"));
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->property("color").value<QColor>().rgb(), row.dot.rgb()) << row.state;
    }
}

TEST_F(ModelViews, TheInferenceLabelIsCappedOnlyWhenItDoesNotFit) {
    const QString name = QStringLiteral("a-rather-long-model-name-from-some-server:70b-instruct-q4_K_M");
    QQuickItem* natural = load("qrc:/Tessal/qml/Composer/InferenceSelectionLabel.qml",
                               {{"modelName", name}, {"effortTitle", QStringLiteral("Auto")}});
    ASSERT_NE(natural, nullptr);
    const qreal naturalWidth = natural->property("naturalWidth").toReal();
    EXPECT_GT(naturalWidth, 300);
    EXPECT_EQ(natural->implicitWidth(), naturalWidth);

    QQuickItem* capped = load("qrc:/Tessal/qml/Composer/InferenceSelectionLabel.qml",
                              {{"modelName", name}, {"effortTitle", QStringLiteral("Auto")}, {"availableWidth", 280}});
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->implicitWidth(), 300);
    auto* text = findNamed(capped, QStringLiteral("inferenceModelName"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("elide").toInt(), Qt::ElideMiddle);
}

// The rows of the model menu's list that exist now.
std::vector<QQuickItem*> createdRows(QQuickItem* list) {
    std::vector<QQuickItem*> rows;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems())
        if (child->objectName() == QLatin1String("modelMenuEntry") && child->isVisible()) rows.push_back(child);
    return rows;
}

TEST_F(ModelViews, TheModelMenuCreatesOnlyTheRowsItShowsAndWorksFromTheKeyboard) {
    std::vector<LocalModel> installed;
    for (int index = 0; index < 300; ++index)
        installed.push_back(
            LocalModel{"family-model" + std::to_string(index) + ":7b", 1, "7B", "Q4_K_M", std::nullopt});
    installed.push_back(LocalModel{"devstral-small-2:24b", 1, "24B", "Q4_K_M", std::nullopt});
    installed.push_back(LocalModel{"qwen3:4b", 1, "4B", "Q4_K_M", std::nullopt});
    shell.selection->setModels(installed);
    shell.selection->setAutomaticModelSelection(false);
    shell.selection->setSelectedModel("devstral-small-2:24b");
    shell.selection->setIsConnected(true);

    QQuickItem* button = load("qrc:/Tessal/qml/Composer/ComposerModelMenu.qml");
    ASSERT_NE(button, nullptr);
    button->setSize(QSizeF(200, 32));
    QQuickWindow* window = button->window();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    button->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Space);
    QObject* menu = findNamed(button, QStringLiteral("composerModelMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(processEventsUntil([menu] { return menu->property("opened").toBool(); }));
    ASSERT_TRUE(ViewHarness::render(*window));

    auto* list = qobject_cast<QQuickItem*>(findNamed(button, QStringLiteral("modelMenuList")));
    ASSERT_NE(list, nullptr);
    const auto rows = createdRows(list);
    EXPECT_GT(rows.size(), 5u);
    EXPECT_LT(rows.size(), 60u) << "only the rows in view exist";
    int headings = 0;
    for (QQuickItem* row : rows) {
        const auto entry = row->property("entry").toMap();
        if (entry.value("kind").toString() == QLatin1String("heading")) {
            ++headings;
            EXPECT_FALSE(row->isEnabled()) << entry.value("text").toString().toStdString();
        }
        if (entry.value("text").toString().startsWith(QLatin1String("devstral-small-2:24b"))) {
            EXPECT_TRUE(entry.value("checked").toBool());
            EXPECT_TRUE(row->property("highlighted").toBool()) << "the keyboard starts on the checked model";
        }
    }
    EXPECT_GE(headings, 1);
    auto* manage = qobject_cast<QQuickItem*>(findNamed(button, QStringLiteral("manageModelsItem")));
    ASSERT_NE(manage, nullptr);
    EXPECT_TRUE(manage->isVisible()) << "below the list, however long it is";
    EXPECT_EQ(accessibleText(manage, QAccessible::Name), QStringLiteral("Manage Models…"));

    // The next row that can be chosen is the next model; Enter chooses it and closes.
    const int start = button->property("current").toInt();
    QTest::keyClick(window, Qt::Key_Down);
    const int next = button->property("current").toInt();
    EXPECT_GT(next, start);
    const auto chosen = button->property("menuData").toMap().value("choices").toList().at(next).toMap();
    EXPECT_EQ(chosen.value("kind").toString(), QStringLiteral("model"));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_TRUE(processEventsUntil([&] {
        return chosen.value("value").toString().toStdString() == shell.selection->selectedModel();
    })) << chosen.value("value").toString().toStdString();

    // Escape closes without choosing.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([menu] { return menu->property("opened").toBool(); }));
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return !menu->property("visible").toBool(); }));
    EXPECT_EQ(shell.selection->selectedModel(), chosen.value("value").toString().toStdString());
}

TEST_F(ModelViews, TheCompactMenuOpensFromThePopoverForAScreenReader) {
    shell.selection->setModels({LocalModel{"qwen3:4b", 1, "4B", "Q4_K_M", std::nullopt}});
    shell.selection->setIsConnected(true);
    QQuickItem* control = load("qrc:/Tessal/qml/Composer/InferenceSelectionControl.qml");
    ASSERT_NE(control, nullptr);
    control->setSize(QSizeF(control->implicitWidth(), control->implicitHeight()));
    control->setY(600);
    QObject* popover = findNamed(control, QStringLiteral("inferenceSelectionPopover"));
    ASSERT_NE(popover, nullptr);
    QAccessibleInterface* opener = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(opener, nullptr);
    opener->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(processEventsUntil([popover] { return popover->property("opened").toBool(); }));
    auto* button = qobject_cast<QQuickItem*>(findNamed(popover, QStringLiteral("composerModelMenuButton")));
    ASSERT_NE(button, nullptr);
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QObject* menu = findNamed(button, QStringLiteral("composerModelMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(processEventsUntil([menu] { return menu->property("opened").toBool(); }));
    ASSERT_TRUE(ViewHarness::render(*control->window()));
    EXPECT_TRUE(popover->property("visible").toBool());
    auto* list = qobject_cast<QQuickItem*>(findNamed(button, QStringLiteral("modelMenuList")));
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->height(), 0);
}

TEST_F(ModelViews, TheFeatureNoticeOpensCollapsedAndTheHeaderToggles) {
    TessalModelFeatureReport report;
    report.features = {{TessalModelFeature::chat, TessalModelFeatureStatus::available, std::nullopt},
                       {TessalModelFeature::agent, TessalModelFeatureStatus::unavailable,
                        TessalModelFeatureReason::nativeToolsUnsupported},
                       {TessalModelFeature::thinking, TessalModelFeatureStatus::unverified, std::nullopt}};
    QQuickItem* notice =
        load("qrc:/Tessal/qml/Models/ModelFeatureNotice.qml", {{"notice", AppModel::featureNoticeOf(report)}});
    ASSERT_NE(notice, nullptr);
    auto* header = findNamed(notice, QStringLiteral("featureNoticeHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(accessibleText(header, QAccessible::Name), QStringLiteral("Features for this model"));
    for (const bool expanded : {false, true, false}) {
        EXPECT_EQ(notice->property("verticalPadding").toReal(), expanded ? 14 : 6);
        EXPECT_EQ(notice->property("color").value<QColor>().alpha() > 0, expanded);
        EXPECT_EQ(shows(notice, "featureNoticeDetails"), expanded);
        if (expanded) {
            auto* unavailable = findNamed(notice, QStringLiteral("featureNotice_unavailable"));
            ASSERT_NE(unavailable, nullptr);
            EXPECT_EQ(unavailable->property("text").toString(), QStringLiteral("Unavailable: Coding Agent"));
            // The sentences can be selected and copied, and stay plain text.
            EXPECT_TRUE(unavailable->property("selectByMouse").toBool());
            EXPECT_TRUE(unavailable->property("readOnly").toBool());
            EXPECT_EQ(unavailable->property("textFormat").toInt(), 0);
            EXPECT_TRUE(shows(notice, "featureNotice_unverified"));
            EXPECT_TRUE(shows(notice, "featureNotice_available"));
        }
        QMetaObject::invokeMethod(header, "clicked");
        ASSERT_TRUE(ViewHarness::render(*notice->window()));
    }
}

TEST_F(ModelViews, TheScoreLabelShowsPointsOrUnrated) {
    QQuickItem* scored = load("qrc:/Tessal/qml/Models/ModelScoreLabel.qml", {{"score", 82.0}});
    ASSERT_NE(scored, nullptr);
    EXPECT_EQ(scored->property("text").toString(), QStringLiteral("Auto score: 82.0"));
    QQuickItem* unrated = load("qrc:/Tessal/qml/Models/ModelScoreLabel.qml");
    ASSERT_NE(unrated, nullptr);
    EXPECT_EQ(unrated->property("text").toString(), QStringLiteral("Unrated"));
}

}  // namespace
}  // namespace tessal::test

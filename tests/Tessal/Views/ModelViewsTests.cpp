#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

// The model views over the stand-in model: which control and hint the engine card shows
// in each state of the engine, the inference label at its natural width and narrower, the
// model menu with hundreds of models, from the keyboard, the manager page's blocks for
// each connection, the removal of a connection that asks first, and the settings card's
// height.

namespace tessal::test {
namespace {

// Each test gets its own fixture, so state does not leak between tests, but within one test the
// shell model carries over from one loaded view to the next. The views member is built from the
// other two and so is declared last.
class ModelViews : public ::testing::Test {
protected:
    // A fatal assertion cannot be used in a function that returns a value, so a failed load is
    // reported here and returned as null; the caller must assert on it before use. The render
    // gives items their sizes before anyone measures them.
    QQuickItem* load(const char* url, const QVariantMap& properties = {}) {
        QQuickItem* item = views.load(QString::fromLatin1(url), properties);
        EXPECT_NE(item, nullptr) << url;
        if (item) EXPECT_TRUE(ViewHarness::render(*item->window()));
        return item;
    }
    // Expecting false still requires the item to exist, because a missing one is reported as a
    // failure as well as returned as false. Visibility here is the effective one: an item inside a
    // hidden parent does not count as shown.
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
    // One state of the engine and what the card must show for it: control names the one control
    // that is visible, while the other three must be hidden.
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
    // In the "checking" row the engine is connected and refreshing at once: progress replaces the
    // refresh button, but the dot keeps the success colour and there is no hint. In the "starting"
    // row it is not connected yet, so the dot warns.
    const Row rows[] = {
        {"starting", true, false, false, true, "engineProgress", true, false, warning},
        {"checking", false, true, true, true, "engineProgress", false, false, success},
        {"connected", false, false, true, true, "engineRefresh", false, false, success},
        {"not installed", false, false, false, false, "engineGetOllama", true, true, warning},
        {"stopped", false, false, false, true, "engineStart", true, false, warning},
    };
    for (const auto& row : rows) {
        *shell.engineFound = row.installed;
        // Every flag is set for every row, because the same model still holds the values of the
        // row before. The card is loaded afterwards, so it starts in the finished state and does
        // not pass through a mixture.
        shell.selection->setIsStarting(row.starting);
        shell.selection->setShownRefresh(row.refreshing);
        shell.selection->setIsConnected(row.connected);
        QQuickItem* card = load("qrc:/Tessal/qml/Models/LocalEngineCard.qml");
        ASSERT_NE(card, nullptr);
        // Checks all four names, so a second visible control fails as well as a missing one. The
        // std::string makes the comparison one of text; two const char pointers would compare
        // addresses.
        for (const char* control : {"engineProgress", "engineRefresh", "engineGetOllama", "engineStart"})
            EXPECT_EQ(shows(card, control), std::string(control) == row.control) << row.state << " " << control;
        EXPECT_EQ(shows(card, "engineHintRow"), row.hintRow) << row.state;
        // Only the "not installed" row expects this button, and it counts only together with the
        // hint row.
        EXPECT_EQ(shows(card, "engineCheckAgain"), row.checkAgain && row.hintRow) << row.state;
        auto* dot = findNamed(card, QStringLiteral("engineStatusDot"));
        ASSERT_NE(dot, nullptr);
        // Taking rgb() of both sides leaves transparency out of the comparison.
        EXPECT_EQ(dot->property("color").value<QColor>().rgb(), row.dot.rgb()) << row.state;
    }
}

// At its natural width it shows everything, however wide that is; given less, the effort
// title goes first, then the model text gives way, cut at its end, down to its first
// characters.
TEST_F(ModelViews, TheInferenceLabelDropsItsEffortTitleBeforeItCutsTheName) {
    const QString name = QStringLiteral("a-rather-long-model-name-from-some-server:70b-instruct-q4_K_M");
    QQuickItem* label = load("qrc:/Tessal/qml/Composer/InferenceSelectionLabel.qml",
                             {{"modelName", name}, {"effortTitle", QStringLiteral("Auto")}});
    ASSERT_NE(label, nullptr);
    auto* text = qobject_cast<QQuickItem*>(findNamed(label, QStringLiteral("inferenceModelName")));
    auto* effort = qobject_cast<QQuickItem*>(findNamed(label, QStringLiteral("inferenceEffortTitle")));
    auto* chevron = qobject_cast<QQuickItem*>(findNamed(label, QStringLiteral("inferenceChevron")));
    ASSERT_TRUE(text && effort && chevron);
    // The label reports its own three widths, so the rows below follow the font in use instead of
    // fixed pixel numbers.
    const qreal naturalWidth = label->property("naturalWidth").toReal();
    const qreal compactWidth = label->property("compactWidth").toReal();
    const qreal leastWidth = label->property("leastWidth").toReal();
    EXPECT_GT(naturalWidth, 300) << "no cap of its own";
    EXPECT_EQ(label->implicitWidth(), naturalWidth);
    EXPECT_LT(compactWidth, naturalWidth);
    EXPECT_LT(leastWidth, 120);
    struct Row {
        qreal width;
        bool effortShown;
        bool cut;
    };
    // One pixel below the natural width is enough to drop the effort title, and the name stays
    // whole from there down to the compact width. At 280 and at the least width the title is gone
    // and the name is cut as well.
    for (const Row& row : {Row{naturalWidth, true, false}, Row{naturalWidth - 1, false, false},
                           Row{compactWidth, false, false}, Row{280, false, true}, Row{leastWidth, false, true}}) {
        SCOPED_TRACE(row.width);
        label->setWidth(row.width);
        EXPECT_TRUE(ViewHarness::render(*label->window()));
        EXPECT_EQ(effort->isVisible(), row.effortShown);
        EXPECT_EQ(text->property("truncated").toBool(), row.cut);
        // The chevron's right edge stays at least 13 pixels inside the label at every width, so a
        // long name gives way to it and does not push it out.
        EXPECT_LE(chevron->mapRectToItem(label, QRectF(0, 0, chevron->width(), chevron->height())).right(),
                  row.width - 13);
    }
    // Cut at its end: "Автоматично ·…en3-coder:30b" lost the name's start.
    EXPECT_EQ(text->property("elide").toInt(), Qt::ElideRight);
}

// The rows of the model menu's list that exist now.
std::vector<QQuickItem*> createdRows(QQuickItem* list) {
    std::vector<QQuickItem*> rows;
    // A list view parents its delegates to its content item, next to other helper items, hence the
    // filter by object name. The result counts what has been built, not the length of the model.
    auto* content = list->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems())
        if (child->objectName() == QLatin1String("modelMenuEntry") && child->isVisible()) rows.push_back(child);
    return rows;
}

TEST_F(ModelViews, TheModelMenuCreatesOnlyTheRowsItShowsAndWorksFromTheKeyboard) {
    // With the 300 numbered models and the two added below, the list has 302, far more than a menu
    // can show at once.
    std::vector<LocalModel> installed;
    for (int index = 0; index < 300; ++index)
        installed.push_back(
            LocalModel{"family-model" + std::to_string(index) + ":7b", 1, "7B", "Q4_K_M", std::nullopt});
    installed.push_back(LocalModel{"devstral-small-2:24b", 1, "24B", "Q4_K_M", std::nullopt});
    installed.push_back(LocalModel{"qwen3:4b", 1, "4B", "Q4_K_M", std::nullopt});
    shell.selection->setModels(installed);
    // Automatic selection is switched off so that the named model is the checked entry the
    // keyboard should start on.
    shell.selection->setAutomaticModelSelection(false);
    shell.selection->setSelectedModel("devstral-small-2:24b");
    shell.selection->setIsConnected(true);

    QQuickItem* button = load("qrc:/Tessal/qml/Composer/ComposerModelMenu.qml");
    ASSERT_NE(button, nullptr);
    button->setSize(QSizeF(200, 32));
    QQuickWindow* window = button->window();
    // Key focus works only in an active window, so the test waits for activation before it gives
    // the button the focus and sends a key.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    button->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Space);
    QObject* menu = findNamed(button, QStringLiteral("composerModelMenu"));
    ASSERT_NE(menu, nullptr);
    // A popup's "opened" turns true only after its opening transition has ended, so the rows are
    // not counted halfway through it.
    ASSERT_TRUE(processEventsUntil([menu] { return menu->property("opened").toBool(); }));
    ASSERT_TRUE(ViewHarness::render(*window));

    auto* list = qobject_cast<QQuickItem*>(findNamed(button, QStringLiteral("modelMenuList")));
    ASSERT_NE(list, nullptr);
    const auto rows = createdRows(list);
    // A lower and an upper bound: an empty list fails, and so does one that builds a row for each
    // of the 302 models. The exact number depends on the height of the menu.
    EXPECT_GT(rows.size(), 5u);
    EXPECT_LT(rows.size(), 60u) << "only the rows in view exist";
    int headings = 0;
    for (QQuickItem* row : rows) {
        const auto entry = row->property("entry").toMap();
        if (entry.value("kind").toString() == QLatin1String("heading")) {
            ++headings;
            EXPECT_FALSE(row->isEnabled()) << entry.value("text").toString().toStdString();
        }
        // Matched by its start, since the text of an entry may go on after the model's name.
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
    // The menu closing and the selection changing are waited for separately, so the test does not
    // depend on which comes first.
    EXPECT_TRUE(processEventsUntil([&] {
        return chosen.value("value").toString().toStdString() == shell.selection->selectedModel();
    })) << chosen.value("value").toString().toStdString();

    // Escape closes without choosing.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([menu] { return menu->property("opened").toBool(); }));
    // Moves the highlight to another model first; otherwise an Escape that wrongly chose the
    // highlighted entry would leave the selection unchanged and go unnoticed.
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
    // No layout surrounds the control here, so it is given its own implicit size. The y of 600
    // then places it low, with that much room above.
    control->setSize(QSizeF(control->implicitWidth(), control->implicitHeight()));
    control->setY(600);
    QObject* popover = findNamed(control, QStringLiteral("inferenceSelectionPopover"));
    ASSERT_NE(popover, nullptr);
    QAccessibleInterface* opener = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(opener, nullptr);
    // Presses through the accessibility interface, as a screen reader does, with no mouse or key
    // event. The same kind of press on the button inside the popover then opens the menu.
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
    // Opening the menu must not dismiss the popover, which holds the button the menu belongs to.
    EXPECT_TRUE(popover->property("visible").toBool());
    auto* list = qobject_cast<QQuickItem*>(findNamed(button, QStringLiteral("modelMenuList")));
    ASSERT_NE(list, nullptr);
    // A menu can be open and still have a list squeezed to nothing, so the height is checked as
    // well.
    EXPECT_GT(list->height(), 0);
}

TEST_F(ModelViews, TheFeatureNoticeOpensCollapsedAndTheHeaderToggles) {
    // One feature for each of the three statuses, so that each status has a line of its own to
    // check.
    TessalModelFeatureReport report;
    report.features = {{TessalModelFeature::chat, TessalModelFeatureStatus::available, std::nullopt},
                       {TessalModelFeature::agent, TessalModelFeatureStatus::unavailable,
                        TessalModelFeatureReason::nativeToolsUnsupported},
                       {TessalModelFeature::thinking, TessalModelFeatureStatus::unverified, std::nullopt}};
    QQuickItem* notice = load("qrc:/Tessal/qml/Models/ModelFeatureNotice.qml",
                              {{"notice", TessalModelManagerModel::featureNoticeOf(report)}});
    ASSERT_NE(notice, nullptr);
    auto* header = findNamed(notice, QStringLiteral("featureNoticeHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(accessibleText(header, QAccessible::Name), QStringLiteral("Features for this model"));
    // Each pass checks the state first and clicks the header last. The first pass sees the notice
    // as loaded, the second sees it after one click, and the third shows that another click
    // collapses it again.
    for (const bool expanded : {false, true, false}) {
        EXPECT_EQ(notice->property("verticalPadding").toReal(), expanded ? 14 : 6);
        // Collapsed, the notice has a fully transparent background; expanded, it has a visible
        // one.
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
    // The score is written with one decimal, so 82 reads "82.0". Below, the label is loaded
    // without a score, which must read as unrated and not as zero points.
    QQuickItem* scored = load("qrc:/Tessal/qml/Models/ModelScoreLabel.qml", {{"score", 82.0}});
    ASSERT_NE(scored, nullptr);
    EXPECT_EQ(scored->property("text").toString(), QStringLiteral("Auto score: 82.0"));
    QQuickItem* unrated = load("qrc:/Tessal/qml/Models/ModelScoreLabel.qml");
    ASSERT_NE(unrated, nullptr);
    EXPECT_EQ(unrated->property("text").toString(), QStringLiteral("Unrated"));
}

// The model link's field shows its example whole at every width the page takes and in
// every language: where the button beside it would leave too little room, the button goes
// under the field, which takes the whole width.
TEST_F(ModelViews, TheModelLinksFieldShowsItsExampleWhole) {
    QQuickItem* section = load("qrc:/Tessal/qml/Models/ModelSourceSection.qml");
    ASSERT_NE(section, nullptr);
    auto* link = qobject_cast<QQuickItem*>(findNamed(section, QStringLiteral("modelSourceURL")));
    auto* find = qobject_cast<QQuickItem*>(findNamed(section, QStringLiteral("findVariants")));
    ASSERT_TRUE(link && find);
    // The section's width in the sheet at its 480-pixel minimum, and at its 660 pixels.
    for (const qreal width : {430.0, 610.0}) {
        for (const int language : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(width) + " wide, language " + std::to_string(language));
            // The language and the width change on the same live section, so its texts and layout
            // must update without a reload. The short turn of the event loop and the render let
            // that settle before anything is measured.
            localization.get().setLanguage(language);
            section->setWidth(width);
            processEventsFor(20);
            ASSERT_TRUE(ViewHarness::render(*section->window()));
            const QString example = link->property("placeholderText").toString();
            // The room for text is the field's width less its two paddings. The example is
            // measured in the field's own font, since its length differs between languages and its
            // width between fonts.
            const qreal room =
                link->width() - link->property("leftPadding").toReal() - link->property("rightPadding").toReal();
            EXPECT_LE(QFontMetricsF(link->property("font").value<QFont>()).horizontalAdvance(example), room)
                << example.toStdString() << " in " << room;
            const QRectF field = link->mapRectToScene(QRectF(0, 0, link->width(), link->height()));
            const QRectF button = find->mapRectToScene(QRectF(0, 0, find->width(), find->height()));
            // These two checks hold for either arrangement, the button beside the field or under
            // it: the two must not overlap, and the button must end within the section's width.
            EXPECT_FALSE(field.intersects(button));
            EXPECT_LE(button.right(), section->mapToScene(QPointF(width, 0)).x());
        }
    }
    localization.get().setLanguage(1);
}

// The local authentication row keeps its sentence readable at the Models window's least
// width in every language: the status and Retry go under it rather than squeezing it into
// a narrow column, and stand beside it where the row has room.
TEST_F(ModelViews, TheLocalAuthenticationRowReadsAtTheLeastWidth) {
    QQuickItem* row = load("qrc:/Tessal/qml/Balances/LocalAuthenticationRow.qml");
    ASSERT_NE(row, nullptr);
    auto* detail = qobject_cast<QQuickItem*>(findNamed(row, QStringLiteral("settingsRowDetail")));
    auto* title = qobject_cast<QQuickItem*>(findNamed(row, QStringLiteral("settingsRowTitle")));
    auto* retry = qobject_cast<QQuickItem*>(findNamed(row, QStringLiteral("localAuthRetry")));
    ASSERT_TRUE(detail && title && retry);
    for (const qreal width : {430.0, 610.0}) {
        for (const int language : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(width) + " wide, language " + std::to_string(language));
            localization.get().setLanguage(language);
            row->setWidth(width);
            processEventsFor(20);
            ASSERT_TRUE(ViewHarness::render(*row->window()));
            // An empty sentence would pass the width checks without showing anything, so the text
            // is required first.
            ASSERT_FALSE(detail->property("text").toString().isEmpty());
            // At a row width of 430 this leaves at most 170 pixels for everything beside the
            // sentence, which is why the status and the button have to move under it when they
            // need more.
            EXPECT_GE(detail->width(), 260) << "the sentence keeps a readable measure";
            EXPECT_GE(title->width(), 260);
            const QRectF text = detail->mapRectToScene(QRectF(0, 0, detail->width(), detail->height()));
            const QRectF button = retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height()));
            EXPECT_FALSE(text.intersects(button));
            EXPECT_LE(button.right(), row->mapToScene(QPointF(width, 0)).x());
            // When the button goes under the sentence the row has to grow with it; a row that kept
            // its height would let the button hang out below.
            EXPECT_LE(button.bottom(), row->mapToScene(QPointF(0, row->height())).y()) << "inside the row";
        }
    }
    localization.get().setLanguage(1);
}

// The engine as the page's own refresh finds it: the models it was given.
std::shared_ptr<ListedConnectionProvider> listing(std::vector<LocalModel> models) {
    auto provider = std::make_shared<ListedConnectionProvider>();
    provider->listed = std::move(models);
    return provider;
}

// The manager page refreshes itself once loaded, so its tests need an engine that answers with the
// same models the selection was given.
class ManagerPage : public ModelViews {
protected:
    // Shown: present and visible; a block its Loader did not build counts as not shown.
    static bool present(QQuickItem* root, const char* name) {
        // Unlike shows, a missing item is no failure here, so this can state that a block was not
        // built at all.
        return !findVisibleNamed(root, QString::fromLatin1(name)).empty();
    }
    // The models go both into the selection and into the engine; with only the first, the page's
    // refresh would replace them with whatever the engine lists. They are copied for the selection
    // before they are moved into the provider, so these two lines must keep their order.
    void engineLists(std::vector<LocalModel> models) {
        shell.selection->setModels(models);
        shell.selection->setBuiltinClient(listing(std::move(models)));
        shell.selection->setIsConnected(true);
    }
    QQuickItem* loadPage(bool showsHeader) {
        QQuickItem* page = load("qrc:/Tessal/qml/Models/ModelManagerPage.qml", {{"showsHeader", showsHeader}});
        if (!page) return nullptr;
        // At 2400 pixels the page has room for all its blocks at once, which matters because rows
        // outside the view are not built.
        page->setSize(QSizeF(610, 2400));
        // The page's refresh answers from the engine's list.
        processEventsUntil([this] { return !shell.selection->isRefreshing(); });
        EXPECT_TRUE(ViewHarness::render(*page->window()));
        return page;
    }
};

TEST_F(ManagerPage, ShowsTheBlocksOfTheActiveConnection) {
    // A tag taken from the catalogue itself, so the model has a card there and does not count as
    // one of the other installed models.
    const std::string catalogue = ModelCatalog::all().front().tag();
    const char* builtinBlocks[] = {"localEngineCard", "automaticSelectionBlock", "codingGroup",
                                   "helperGroup",     "customModelSection",      "builtinModelSettings"};
    // Every installed model has its card: no list of other models, not even empty.
    engineLists({LocalModel{catalogue, 1, std::nullopt, std::nullopt, std::nullopt}});
    QQuickItem* page = loadPage(true);
    ASSERT_NE(page, nullptr);
    for (const char* block : builtinBlocks) EXPECT_TRUE(present(page, block)) << block;
    EXPECT_FALSE(present(page, "otherInstalledModels"));
    for (const char* block : {"modelConnectionsView", "memoryExplanation", "modelManagerFooter", "modelSourceSection"})
        EXPECT_TRUE(present(page, block)) << block;
    EXPECT_FALSE(present(page, "activityNotice"));

    // The second model is not from the catalogue, which brings up the list of other models.
    // Loading without the header also removes the page's title and footer.
    engineLists({LocalModel{catalogue, 1, std::nullopt, std::nullopt, std::nullopt},
                 LocalModel{"mine:7b", 1, "7B", "Q4_K_M", std::nullopt}});
    page = loadPage(false);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(present(page, "otherInstalledModels"));
    EXPECT_FALSE(present(page, "modelManagerFooter"));
    EXPECT_FALSE(present(page, "modelManagerTitle"));

    // A saved connection: the list, the notices, the error row and the note only.
    ModelConnectionProfile remote;
    remote.id = Uuid::random();
    remote.name = "Lab";
    remote.endpoint = "https://api.example.com/v1";
    remote.selectedModel = "gpt-x";
    // The profile has to be saved before activate can refer to it by its id.
    shell.selection->replaceConfiguredProvider(listing({}), {remote});
    shell.selection->activate({remote.id, nullptr, "gpt-x", false});
    page = loadPage(true);
    ASSERT_NE(page, nullptr);
    for (const char* block : builtinBlocks) EXPECT_FALSE(present(page, block)) << block;
    EXPECT_FALSE(present(page, "otherInstalledModels"));
    EXPECT_TRUE(present(page, "modelConnectionsView"));
    EXPECT_TRUE(present(page, "memoryExplanation"));
    EXPECT_TRUE(present(page, "chooseLocalHint"));
}

// Opened with no engine installed, the sheet shows the engine's card whole, "Get Ollama"
// and "Check again" included, at the sheet's height; with the engine there it opens at the top.
TEST_F(ManagerPage, OpenedWithoutAnEngineItShowsTheEnginesCardWhole) {
    // No engine answers on this computer.
    class Unreachable : public ListedConnectionProvider {
        // Makes the page's refresh fail, which differs from an engine that answers with an empty
        // list; the second pass covers that case.
        std::vector<LocalModel> models() override { throw Error("Cannot connect to local Ollama."); }
    };
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found ? "engine installed" : "no engine");
        *shell.engineFound = found;
        // Both passes run without models, so only the presence of the engine differs between them.
        shell.selection->setModels({});
        if (found)
            engineLists({});
        else
            shell.selection->setBuiltinClient(std::make_shared<Unreachable>());
        shell.selection->setIsConnected(found);
        QQuickItem* page = load("qrc:/Tessal/qml/Models/ModelManagerPage.qml", {{"showsHeader", true}});
        ASSERT_NE(page, nullptr);
        page->setSize(QSizeF(660, 560));
        processEventsUntil([this] { return !shell.selection->isRefreshing(); });
        ASSERT_TRUE(ViewHarness::render(*page->window()));
        // Gives the page time to move its scroll position after the first render; the second
        // render then shows the place where it came to rest.
        processEventsFor(50);
        ASSERT_TRUE(ViewHarness::render(*page->window()));
        auto* scroll = qobject_cast<QQuickItem*>(findNamed(page, QStringLiteral("modelManagerScroll")));
        auto* card = qobject_cast<QQuickItem*>(findNamed(page, QStringLiteral("localEngineCard")));
        ASSERT_TRUE(scroll && card);
        // Mapped to the scroll area and not to its content, so the scroll offset is already
        // included: 0 is the upper edge of what can be seen, and a card that is whole ends at or
        // above the area's height.
        const qreal top = card->mapToItem(scroll, QPointF()).y();
        if (!found) {
            EXPECT_GE(top, 0);
            EXPECT_LE(top + card->height(), scroll->height()) << "the card's bottom is cut";
            for (const char* control : {"engineGetOllama", "engineCheckAgain"}) {
                auto* item = qobject_cast<QQuickItem*>(findNamed(card, QString::fromLatin1(control)));
                ASSERT_NE(item, nullptr) << control;
                EXPECT_TRUE(item->isVisible()) << control;
                EXPECT_LE(item->mapToItem(scroll, QPointF(0, item->height())).y(), scroll->height()) << control;
            }
        } else {
            EXPECT_EQ(scroll->property("contentY").toReal(), 0);
        }
    }
}

TEST_F(ManagerPage, BuildsOnlyTheOtherModelsInView) {
    std::vector<LocalModel> installed;
    // Counting from 1000 gives each name four digits, mine1000 to mine1299, so sorting by name
    // keeps the order of the numbers.
    for (int index = 0; index < 300; ++index)
        installed.push_back(
            LocalModel{"mine" + std::to_string(1000 + index) + ":1b", 1'000'000'000, "1B", "Q4_K_M", std::nullopt});
    engineLists(installed);
    QQuickItem* page = loadPage(false);
    ASSERT_NE(page, nullptr);
    // Shrinks the page from the 2400 pixels that loadPage gave it, so that the list of other
    // models begins below the view.
    page->setSize(QSizeF(610, 600));
    ASSERT_TRUE(ViewHarness::render(*page->window()));
    auto* scroll = qobject_cast<QQuickItem*>(findNamed(page, QStringLiteral("modelManagerScroll")));
    auto* place = qobject_cast<QQuickItem*>(findNamed(page, QStringLiteral("otherInstalledModelRows")));
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(place, nullptr);
    // Rows repeat every 70 pixels, of which 12 are the gap to the next, and the last row has no
    // gap: 300 * 70 - 12 = 20,988. The full height is reserved even though no row is built yet, so
    // the scroll range is right from the start.
    EXPECT_EQ(place->height(), 300 * 70 - 12) << "the place of every row";
    EXPECT_TRUE(findVisibleNamed(page, QStringLiteral("otherInstalledModel")).empty()) << "none below the view";

    // Scrolled to the hundredth row: the rows in view, and those models.
    const QVariantList models = page->property("otherModels").toList();
    ASSERT_EQ(models.size(), 300);
    // Measured in the content's coordinates, which do not change with scrolling. Adding 100 * 70 =
    // 7000 puts the row with index 100 at the top of the view.
    const qreal placeTop = place->mapToItem(scroll->property("contentItem").value<QQuickItem*>(), QPointF()).y();
    scroll->setProperty("contentY", placeTop + 100 * 70);
    ASSERT_TRUE(ViewHarness::render(*page->window()));
    const auto rows = findVisibleNamed(page, QStringLiteral("otherInstalledModel"));
    // A view of 600 pixels holds about 8.6 rows of 70, so nine rows touch it when the first starts
    // at its upper edge; the bounds allow one either way.
    EXPECT_GE(rows.size(), 8u);
    EXPECT_LE(rows.size(), 10u);
    for (QQuickItem* row : rows) {
        // A row's position gives its index, for example y = 7000 gives 100. The name it shows must
        // be that of the model at this index, so a row built at the right place with the wrong
        // data fails.
        const int index = static_cast<int>(row->y() / 70);
        EXPECT_GE(index, 100);
        EXPECT_EQ(row->property("row").toMap().value("name"), models.at(index).toMap().value("name"));
    }

    // A block that grows keeps the page's top where it was.
    scroll->setProperty("contentY", 0);
    auto* connections = qobject_cast<QQuickItem*>(findNamed(page, QStringLiteral("modelConnectionsView")));
    ASSERT_NE(connections, nullptr);
    const qreal before = connections->mapToItem(scroll, QPointF()).y();
    // The status text adds to the connections block, whose top edge is compared before and after.
    shell.selection->setConnectionStatus("Saved Loopback.");
    ASSERT_TRUE(ViewHarness::render(*page->window()));
    EXPECT_EQ(connections->mapToItem(scroll, QPointF()).y(), before);
}

TEST_F(ManagerPage, RemoveAsksFirst) {
    ModelConnectionProfile saved;
    saved.id = Uuid::random();
    saved.name = "Lab";
    saved.endpoint = "https://api.example.com/v1";
    saved.selectedModel = "gpt-x";
    // Only the profile is saved and no provider is passed, as the view needs just a row to remove.
    shell.selection->replaceConfiguredProvider(nullptr, {saved});
    QQuickItem* view = load("qrc:/Tessal/qml/Models/ModelConnectionsView.qml");
    ASSERT_NE(view, nullptr);
    view->setWidth(610);
    QQuickWindow* window = view->window();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QObject* dialog = findNamed(view, QStringLiteral("removeConnectionDialog"));
    ASSERT_NE(dialog, nullptr);
    // The built-in row has no trailing actions: the one visible Remove is the saved row's.
    const auto removes = findVisibleNamed(view, QStringLiteral("connectionRemove"));
    ASSERT_EQ(removes.size(), 1u);
    // The row's button, checked after the event loop turns.
    const QPointer<QQuickItem> remove = removes.front();
    EXPECT_EQ(accessibleText(remove, QAccessible::Name), QStringLiteral("Remove Lab"));

    // Escape cancels; Cancel has the focus, so Space cancels too.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Space}) {
        // The pointer turns null if the row is rebuilt, so this stops the test before it would use
        // a destroyed button.
        ASSERT_TRUE(remove) << "the row was made anew";
        QMetaObject::invokeMethod(remove, "clicked");
        ASSERT_TRUE(processEventsUntil([dialog] { return dialog->property("opened").toBool(); }));
        ASSERT_TRUE(ViewHarness::render(*window));
        auto* question = findNamed(dialog, QStringLiteral("removeConnectionQuestion"));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->property("text").toString(), QStringLiteral("Remove Lab?"));
        auto* cancel = qobject_cast<QQuickItem*>(findNamed(dialog, QStringLiteral("removeConnectionCancel")));
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(cancel->hasActiveFocus());
        QTest::keyClick(window, key);
        // Waits for "visible" and not for "opened", which already turns false when the closing
        // transition starts.
        EXPECT_TRUE(processEventsUntil([dialog] { return !dialog->property("visible").toBool(); }));
        // Cancelling must leave no trace: the profile is still there and no removal has begun in
        // the background.
        EXPECT_EQ(shell.selection->connectionProfiles().size(), 1u);
        EXPECT_FALSE(shell.selection->connectionOperationInProgress());
    }

    ASSERT_TRUE(remove) << "the row was made anew";
    QMetaObject::invokeMethod(remove, "clicked");
    ASSERT_TRUE(processEventsUntil([dialog] { return dialog->property("opened").toBool(); }));
    auto* confirm = findNamed(dialog, QStringLiteral("removeConnectionConfirm"));
    ASSERT_NE(confirm, nullptr);
    QMetaObject::invokeMethod(confirm, "clicked");
    // The removal goes on after the click. The status is read only when the profile is gone and
    // the operation has ended, so that it is the final message and not one from the middle.
    EXPECT_TRUE(processEventsUntil([this] { return shell.selection->connectionProfiles().empty(); }));
    EXPECT_TRUE(processEventsUntil([this] { return !shell.selection->connectionOperationInProgress(); }));
    EXPECT_EQ(shell.selection->connectionStatus().value_or(""), "Removed model connection.");
}

TEST_F(ModelViews, ASettingsCardIsAsHighAsItsRowsAndSeparators) {
    const QString fixture =
        QUrl::fromLocalFile(QString::fromStdString((fixturesDirectory() / "qml" / "SettingsCardFixture.qml").string()))
            .toString();
    // The bytes made by toUtf8 are temporary but live until the end of this statement, which
    // covers the whole call to load.
    QQuickItem* root = load(fixture.toUtf8().constData());
    ASSERT_NE(root, nullptr);
    auto* card = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("fixtureCard")));
    ASSERT_NE(card, nullptr);
    qreal rows = 0;
    int separators = 0;
    std::vector<QQuickItem*> rowItems;
    // The card's first child is the container that holds the rows and the separators side by side,
    // so one pass over its children sorts them into the two kinds.
    for (QQuickItem* child : card->childItems().front()->childItems()) {
        if (child->objectName() == QLatin1String("settingsSeparator")) {
            ++separators;
            EXPECT_EQ(child->height(), 1);
        } else {
            rows += child->height();
            rowItems.push_back(child);
        }
    }
    EXPECT_EQ(separators, 2);
    ASSERT_EQ(rowItems.size(), 3u);
    // Three rows with two separators of one pixel between them: the card is exactly the rows'
    // heights plus 2, which leaves no place for extra padding or spacing.
    EXPECT_EQ(card->height(), rows + separators);

    // The long explanation makes its row taller; the control stays centred and whole.
    auto* button = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("rowButton")));
    ASSERT_NE(button, nullptr);
    EXPECT_GT(rowItems[0]->height(), rowItems[1]->height());
    const QRectF buttonRect = button->mapRectToItem(rowItems[0], QRectF(0, 0, button->width(), button->height()));
    // One pixel of tolerance, since centring in a row of odd height can end on half a pixel.
    EXPECT_NEAR(buttonRect.center().y(), rowItems[0]->height() / 2, 1.0);
    // A long explanation must wrap within its own column and not squeeze the button below its
    // natural width.
    EXPECT_EQ(button->width(), button->implicitWidth());
    for (const char* name : {"rowButton", "rowSwitch", "rowMenu"}) {
        QObject* control = findNamed(root, QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->property("font").value<QFont>().pixelSize(), 12) << name;
    }
    EXPECT_EQ(accessibleText(findNamed(root, QStringLiteral("rowSwitch")), QAccessible::Name),
              QStringLiteral("Queue follow-up messages"));
    // The switch draws no label of its own beside the row's title.
    auto* rowSwitch = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("rowSwitch")));
    auto* indicator = qobject_cast<QQuickItem*>(rowSwitch->property("indicator").value<QObject*>());
    ASSERT_NE(indicator, nullptr);
    // An invalid variant means that the content item has no "text" property at all, so it is not a
    // label that merely happens to be empty.
    EXPECT_EQ(rowSwitch->property("contentItem").value<QObject*>()->property("text"), QVariant());
    // The switch may be no wider than its indicator and paddings, so it reserves no room for a
    // label either, although its accessible name is still set.
    EXPECT_LE(rowSwitch->width(), indicator->width() + rowSwitch->property("leftPadding").toReal() +
                                      rowSwitch->property("rightPadding").toReal());
}

}  // namespace
}  // namespace tessal::test

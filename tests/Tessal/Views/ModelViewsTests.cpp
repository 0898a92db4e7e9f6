#include <gtest/gtest.h>

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>

#include "Tessal/Support/ShellTestSupport.h"

// The model views over the stand-in model: which control and hint the engine card shows
// in each state of the engine, and the inference label at its natural width and capped.

namespace tessal::test {
namespace {

class ModelViews : public ::testing::Test {
protected:
    QQuickItem* load(const char* url, const QVariantMap& properties = {})
    {
        QQuickItem* item = views.load(QString::fromLatin1(url), properties);
        EXPECT_NE(item, nullptr) << url;
        if (item)
            EXPECT_TRUE(ViewHarness::render(*item->window()));
        return item;
    }
    static bool shows(QQuickItem* root, const char* name)
    {
        auto* item = qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
        EXPECT_NE(item, nullptr) << name;
        return item && item->isVisible();
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(ModelViews, TheEngineCardShowsTheControlOfEachState)
{
    struct Row {
        const char* state;
        bool starting;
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
        {"starting", true, false, true, "engineProgress", true, false, warning},
        {"connected", false, true, true, "engineRefresh", false, false, success},
        {"not installed", false, false, false, "engineGetOllama", true, true, warning},
        {"stopped", false, false, true, "engineStart", true, false, warning},
    };
    for (const auto& row : rows) {
        *shell.engineFound = row.installed;
        shell.selection->setIsStarting(row.starting);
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

TEST_F(ModelViews, TheInferenceLabelIsCappedOnlyWhenItDoesNotFit)
{
    const QString name = QStringLiteral("a-rather-long-model-name-from-some-server:70b-instruct-q4_K_M");
    QQuickItem* natural = load("qrc:/Tessal/qml/Composer/InferenceSelectionLabel.qml",
                               {{"modelName", name}, {"effortTitle", QStringLiteral("Auto")}});
    ASSERT_NE(natural, nullptr);
    const qreal naturalWidth = natural->property("naturalWidth").toReal();
    EXPECT_GT(naturalWidth, 300);
    EXPECT_EQ(natural->implicitWidth(), naturalWidth);

    QQuickItem* capped = load("qrc:/Tessal/qml/Composer/InferenceSelectionLabel.qml",
                              {{"modelName", name}, {"effortTitle", QStringLiteral("Auto")},
                               {"availableWidth", 280}});
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->implicitWidth(), 300);
    auto* text = findNamed(capped, QStringLiteral("inferenceModelName"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("elide").toInt(), Qt::ElideMiddle);
}

}  // namespace
}  // namespace tessal::test

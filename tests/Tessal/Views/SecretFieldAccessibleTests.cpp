/*
 * Loads the connection editor's field masked and unmasked, and reads it back through Qt's
 * accessibility interface instead of its QML properties. The fixture's `fieldInterface` has to run
 * first in a test, since it also fills `input`, the inner text item that the masked test changes
 * and inspects directly. Comparing the two sides shows what is exposed and what the field really
 * holds.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

#include "Tessal/Support/ShellTestSupport.h"

// The connection editor's key field offscreen, as assistive technology reads it: the mask
// and the field's title, never the key; an unmasked field keeps Qt's own reading.

namespace tessal::test {
namespace {

class SecretFieldViews : public ::testing::Test {
protected:
    // Gives null when loading, rendering or finding the inner input fails, so callers assert on
    // it. Qt's accessibility cache owns the returned interface; it must not be deleted.
    QAccessibleInterface* fieldInterface(bool masked, const QString& text) {
        QQuickItem* field = views.load(QStringLiteral("qrc:/Tessal/qml/Models/ConnectionEditorField.qml"),
                                       {{"title", QStringLiteral("API key")}, {"masked", masked}, {"text", text}});
        if (!field || !ViewHarness::render(*field->window())) return nullptr;
        input = qvariant_cast<QQuickItem*>(field->property("input"));
        return input ? QAccessible::queryAccessibleInterface(input) : nullptr;
    }
    // Reads through the text interface, a separate route from text(QAccessible::Value), so a mask
    // applied to only one of them would be noticed.
    static QString allText(QAccessibleInterface* accessible) {
        QAccessibleTextInterface* text = accessible->textInterface();
        return text ? text->text(0, text->characterCount()) : QString();
    }

    ShellModel shell;
    ScopedLocalization localization;
    // Built from `shell` and `localization`, so it has to stay declared below them: members are
    // initialised in declaration order.
    ViewHarness views{*shell.model, localization.get()};
    QQuickItem* input = nullptr;
};

TEST_F(SecretFieldViews, AMaskedFieldReadsAsItsMaskAndItsTitle) {
    QAccessibleInterface* accessible = fieldInterface(true, QStringLiteral("sk-test"));
    ASSERT_NE(accessible, nullptr);
    // One bullet per character: "sk-test" has 7, and "sk-other-key" further down gives 12.
    const QString mask(7, QChar(u'\u25CF'));
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().passwordEdit);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("API key"));
    EXPECT_EQ(accessible->text(QAccessible::Value), mask);
    EXPECT_EQ(allText(accessible), mask);
    // A key typed or loaded later is masked too, and nothing can be written in from outside.
    input->setProperty("text", QStringLiteral("sk-other-key"));
    EXPECT_EQ(allText(accessible), QString(12, QChar(u'\u25CF')));
    accessible->setText(QAccessible::Value, QStringLiteral("planted"));
    // Checked on the item itself, because the accessible side would show only bullets whichever
    // text was stored.
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("sk-other-key"));
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // Masking must not cost the field its keyboard use: focus asked for through accessibility has
    // to reach the real input and be reported back.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_TRUE(accessible->state().focused);
}

TEST_F(SecretFieldViews, AnUnmaskedFieldKeepsQtsReading) {
    QAccessibleInterface* accessible = fieldInterface(false, QStringLiteral("Loopback"));
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->state().passwordEdit);
    // Guards against masking by default, as the same QML file serves both kinds of field.
    EXPECT_EQ(allText(accessible), QStringLiteral("Loopback"));
}

}  // namespace
}  // namespace tessal::test

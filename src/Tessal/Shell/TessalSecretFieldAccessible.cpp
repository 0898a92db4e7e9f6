#include "Tessal/Shell/TessalSecretFieldAccessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "Platform/Immortal.h"
#include "Tessal/Shell/TessalQuickAccessibleParts.h"

namespace tessal {
namespace {

constexpr int kNormalEcho = 0;  // TextInput.Normal

bool isSecret(const QObject* object) {
    if (!object) return false;
    const QVariant echo = object->property("echoMode");
    return echo.isValid() && echo.toInt() != kNormalEcho;
}

// The mask Qt draws, one character for each character of the text.
QString maskOf(const QObject* field, qsizetype length) {
    QString character = field ? field->property("passwordCharacter").toString() : QString();
    if (character.isEmpty()) character = QStringLiteral("\u25CF");
    return QString(length, character.front());
}

// The item's Accessible attached object: its name and description are what the view set.
QString attachedText(const QObject* item, const char* property) {
    const QObject* accessible = quick_accessible::attached(item);
    return accessible ? accessible->property(property).toString() : QString();
}

class SecretField : public QAccessibleObject, public QAccessibleTextInterface, public QAccessibleActionInterface {
public:
    explicit SecretField(QQuickItem* item) : QAccessibleObject(item), item_(item) {}

    QAccessibleInterface* parent() const override { return quick_accessible::parentOf(item_); }
    QWindow* window() const override { return item_ ? item_->window() : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.editable = true;
        state.focusable = true;
        state.passwordEdit = true;
        if (!item_) return state;
        state.focused = item_->hasActiveFocus();
        state.invisible = !item_->isVisible();
        state.offscreen = !item_->isVisible();
        state.readOnly = item_->property("readOnly").toBool();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (!item_) return {};
        switch (kind) {
            case QAccessible::Name: {
                // Qt's attached object answers no name for a password field: the view
                // names it through `accessibleTitle`.
                const QString title = item_->property("accessibleTitle").toString();
                return title.isEmpty() ? attachedText(item_, "name") : title;
            }
            case QAccessible::Description:
                return attachedText(item_, "description");
            case QAccessible::Value:
                return mask();
            default:
                return {};
        }
    }
    // Nothing may be written into the field from outside through its name or value.
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!item_ || !item_->window()) return {};
        const QRectF scene = item_->mapRectToScene(QRectF(0, 0, item_->width(), item_->height()));
        return QRect(item_->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // The text interface answers on the mask; offsets are the field's own.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !item_) return;
        *start = item_->property("selectionStart").toInt();
        *end = item_->property("selectionEnd").toInt();
    }
    int selectionCount() const override {
        if (!item_) return 0;
        return item_->property("selectionStart").toInt() != item_->property("selectionEnd").toInt() ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        if (item_) QMetaObject::invokeMethod(item_, "deselect");
    }
    void setSelection(int, int start, int end) override {
        if (item_) QMetaObject::invokeMethod(item_, "select", Q_ARG(int, start), Q_ARG(int, end));
    }
    int cursorPosition() const override { return item_ ? item_->property("cursorPosition").toInt() : 0; }
    void setCursorPosition(int position) override {
        if (item_) item_->setProperty("cursorPosition", position);
    }
    QString text(int start, int end) const override {
        const QString shown = mask();
        if (start < 0 || end < start) return {};
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(mask().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& name) override {
        if (item_ && name == setFocusAction()) item_->forceActiveFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QString mask() const { return item_ ? maskOf(item_, item_->property("length").toInt()) : QString(); }

    QPointer<QQuickItem> item_;
};

// Drops the accessible object Qt made for a field while it was not masked yet (a text
// event during its construction asks for one), so that the next query makes ours.
class EchoModeWatcher : public QObject {
    Q_OBJECT
public:
    static EchoModeWatcher& instance() {
        static auto& watcher = immortal<EchoModeWatcher>();
        return watcher;
    }
    void watch(QObject* field) {
        if (field->property(kWatched).toBool()) return;
        field->setProperty(kWatched, true);
        const QMetaObject* meta = field->metaObject();
        const int echo = meta->indexOfProperty("echoMode");
        if (echo < 0) return;
        const QMetaMethod notify = meta->property(echo).notifySignal();
        const int slot = metaObject()->indexOfSlot("echoModeChanged()");
        if (notify.isValid() && slot >= 0) connect(field, notify, this, metaObject()->method(slot));
    }

private slots:
    void echoModeChanged() {
        QObject* field = sender();
        if (!isSecret(field)) return;
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(field);
            made && !dynamic_cast<SecretField*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }

private:
    static constexpr const char* kWatched = "tessalEchoModeWatched";
};

QAccessibleInterface* secretFieldFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QQuickTextInput")) return nullptr;
    if (!isSecret(object)) {
        EchoModeWatcher::instance().watch(object);
        return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    return item ? new SecretField(item) : nullptr;
}

QAccessible::UpdateHandler previousHandler = nullptr;

void deliver(QAccessibleEvent* event);

// Text and value events of a masked field carry the mask in place of the text.
void filterSecretEvents(QAccessibleEvent* event) {
    QObject* object = event->object();
    if (!object && event->accessibleInterface()) object = event->accessibleInterface()->object();
    if (!isSecret(object)) {
        deliver(event);
        return;
    }
    switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            QAccessibleTextInsertEvent masked(object, inserted->changePosition(),
                                              maskOf(object, inserted->textInserted().size()));
            deliver(&masked);
            return;
        }
        case QAccessible::TextRemoved: {
            auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            QAccessibleTextRemoveEvent masked(object, removed->changePosition(),
                                              maskOf(object, removed->textRemoved().size()));
            deliver(&masked);
            return;
        }
        case QAccessible::TextUpdated: {
            auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
            QAccessibleTextUpdateEvent masked(object, updated->changePosition(),
                                              maskOf(object, updated->textRemoved().size()),
                                              maskOf(object, updated->textInserted().size()));
            deliver(&masked);
            return;
        }
        case QAccessible::ValueChanged: {
            QAccessibleValueChangeEvent masked(object, maskOf(object, object->property("length").toInt()));
            deliver(&masked);
            return;
        }
        default:
            deliver(event);
    }
}

// Hands an event on to the handler before ours, or else to the platform's bridge, which
// Qt reaches only while no handler is installed.
void deliver(QAccessibleEvent* event) {
    if (previousHandler) {
        previousHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&filterSecretEvents);
}

}  // namespace

void TessalSecretFieldAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(&secretFieldFactory);
        previousHandler = QAccessible::installUpdateHandler(&filterSecretEvents);
        return true;
    }();
    (void)installed;
}

}  // namespace tessal

#include "TessalSecretFieldAccessible.moc"

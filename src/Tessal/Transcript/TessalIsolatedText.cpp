#include "Tessal/Transcript/TessalIsolatedText.h"

#include <QMetaProperty>

#include "Platform/BidiIsolation.h"

namespace tessal {

namespace {

// Right-to-left letters and directional controls all lie at U+0590 or above.
bool mayNeedIsolation(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0590) return true;
    return false;
}

}  // namespace

TessalIsolatedTextAttached::TessalIsolatedTextAttached(QObject* item) : QObject(item) {
    const QMetaObject* meta = item->metaObject();
    const int textIndex = meta->indexOfProperty("text");
    if (textIndex < 0 || !meta->property(textIndex).hasNotifySignal()) return;
    const QMetaMethod changed = meta->property(textIndex).notifySignal();
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("isolate()"));
    connect(item, changed, this, slot);
}

void TessalIsolatedTextAttached::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit activeChanged();
    isolate();
}

QString TessalIsolatedTextAttached::shown(const QString& text) {
    if (!mayNeedIsolation(text)) return text;
    return QString::fromStdString(text::isolated(text.toStdString()));
}

void TessalIsolatedTextAttached::isolate() {
    if (!active_) return;
    QObject* item = parent();
    const QString text = item->property("text").toString();
    const QString isolated = shown(text);
    // Written through the property itself, which leaves the item's binding in place; the
    // change comes back here once and is then left as it is.
    if (isolated != text) item->setProperty("text", isolated);
}

}  // namespace tessal

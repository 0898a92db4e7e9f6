/*
 * Copies a chat image to the clipboard or saves it to a chosen file, and proposes the name, filter
 * and folder for saving. Both actions find the encoded bytes by id through the image provider's
 * lookup and pass them on without decoding. The name, the filter and the clipboard type all rest
 * on fittedMediaType(), so they agree with each other. A successful save sets the folder proposed
 * next.
 */
#include "Tessal/Workspace/TessalImageActions.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>

#include "Platform/Immortal.h"
#include "Tessal/Transcript/TessalTaskFileSaver.h"
#include "Tessal/Workspace/TessalAttachmentImageProvider.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal {
namespace {

std::optional<QByteArray> bytesOf(QObject* model, const QString& id) {
    // Gives null for a null object or one of another type, which callers see as a missing image.
    // The lookup runs directly in this call, so it belongs on the main thread.
    auto* app = qobject_cast<AppModel*>(model);
    if (!app) return std::nullopt;
    return workspace::TessalAttachmentImageProvider::chatImages(app)(id);
}

QString extensionOf(const QString& mediaType) {
    const QString fitted = TessalImageActions::fittedMediaType(mediaType);
    if (fitted == QLatin1String("image/jpeg")) return QStringLiteral("jpeg");
    if (fitted == QLatin1String("image/webp")) return QStringLiteral("webp");
    return QStringLiteral("png");
}

}  // namespace

QString TessalImageActions::fittedMediaType(const QString& mediaType) {
    // The comparison is exact; any other text, an empty one included, takes the PNG type.
    if (mediaType == QLatin1String("image/jpeg") || mediaType == QLatin1String("image/webp")) return mediaType;
    return QStringLiteral("image/png");
}

QString TessalImageActions::proposedName(const QString& name, const QString& mediaType) {
    QString base = QFileInfo(name).fileName();
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "shots/plan.v2.png" as image/jpeg becomes "plan.v2.jpeg". A
    // leading dot is not an extension, so ".shot" becomes ".shot.png".
    if (dot > 0) base.truncate(dot);
    if (base.isEmpty()) base = QStringLiteral("image");
    return base + QLatin1Char('.') + extensionOf(mediaType);
}

QString TessalImageActions::nameFilter(const QString& mediaType) {
    const QString extension = extensionOf(mediaType);
    // For image/webp this gives "WEBP (*.webp)".
    return extension.toUpper() + QStringLiteral(" (*.") + extension + QLatin1Char(')');
}

bool TessalImageActions::copy(QObject* model, const QString& id, const QString& mediaType) const {
    const auto bytes = bytesOf(model, id);
    auto* clipboard = QGuiApplication::clipboard();
    // Checked before clear(), so a missing image leaves the clipboard's earlier content in place.
    if (!bytes || !clipboard) return false;
    clipboard->clear();
    auto* data = new QMimeData;
    data->setData(fittedMediaType(mediaType), *bytes);
    // The clipboard takes ownership of `data`, so it is not deleted here.
    clipboard->setMimeData(data);
    return true;
}

// Shared by all instances, which also lets the const save() write it.
QString& TessalImageActions::lastFolder_ = immortal<QString>();

QUrl TessalImageActions::proposedFolder() const {
    // Tried in order. A remembered folder that has since been removed fails isDir(), and the
    // pictures folder is next, then home.
    for (const QString& folder : {lastFolder_, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return QUrl::fromLocalFile(folder);
    return QUrl::fromLocalFile(QDir::homePath());
}

QVariantMap TessalImageActions::save(QObject* model, const QString& id, const QUrl& file) const {
    const auto bytes = bytesOf(model, id);
    if (!bytes || !file.isLocalFile())
        return TessalTaskFileSaver::failure("screenshotSaveFailed", "The image could not be saved.");
    // A path that is not absolute is refused there, with the same sentence.
    const QVariantMap failure = TessalTaskFileSaver::saveChosenFile(file.toLocalFile(), *bytes, "screenshotSaveFailed",
                                                                    "The image could not be saved.");
    // An empty map means success. Only then is the folder remembered, so a failed save does not
    // change the next proposal.
    if (failure.isEmpty()) lastFolder_ = QFileInfo(file.toLocalFile()).absolutePath();
    return failure;
}

}  // namespace tessal

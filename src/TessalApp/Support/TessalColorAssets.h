#pragma once

// Colours kept as colour-asset files rather than in code ("Theme.xcassets/<name>.colorset/
// Contents.json"), read strictly: exactly one universal sRGB colour with components
// written as text between 0 and 1. `color` never fails: an unreadable asset is logged
// and shows the palette's danger colour. The fixed theme colours are in the QML Palette.

#include <QColor>
#include <QString>

#include "Platform/Error.h"

namespace tessal {

class TessalColorAssetError : public Error {
public:
    enum class Kind { invalidName, missingAsset, invalidComponents };
    explicit TessalColorAssetError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

namespace TessalColorAssets {

// The danger colour (255, 103, 100).
QColor fallbackColor();

// Reads the asset `name` under `bundleRoot` (a folder or a Qt resource path such as
// ":/"). Throws TessalColorAssetError, FileError or DecodingError.
QColor load(const QString& name, const QString& bundleRoot);
// The asset from the application's resources; the fallback colour when it cannot be
// read, after logging "Could not load color asset <name>: <error>".
QColor color(const QString& name, const QString& bundleRoot = QStringLiteral(":/"));

}  // namespace TessalColorAssets

}  // namespace tessal

#include "TessalApp/Support/TessalColors.h"

#include "TessalApp/Support/TessalColorAssets.h"

namespace tessal {

// Each colour is read on first use, once, thread-safely.
QColor TessalColors::effortAccent()
{
    static const QColor color = TessalColorAssets::color(QStringLiteral("EffortAccent"));
    return color;
}

QColor TessalColors::effortSparkle()
{
    static const QColor color = TessalColorAssets::color(QStringLiteral("EffortSparkle"));
    return color;
}

QColor TessalColors::effortTrackEnd()
{
    static const QColor color = TessalColorAssets::color(QStringLiteral("EffortTrackEnd"));
    return color;
}

QColor TessalColors::effortTrackInactive()
{
    static const QColor color = TessalColorAssets::color(QStringLiteral("EffortTrackInactive"));
    return color;
}

QColor TessalColors::effortTrackMiddle()
{
    static const QColor color = TessalColorAssets::color(QStringLiteral("EffortTrackMiddle"));
    return color;
}

QColor TessalColors::effortTrackStart()
{
    static const QColor color = TessalColorAssets::color(QStringLiteral("EffortTrackStart"));
    return color;
}

}  // namespace tessal

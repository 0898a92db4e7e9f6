/*
 * One macro writes every getter: a function-local static is filled from TessalColorAssets::color
 * on the first call and copied out on later ones. As that read gives the fallback colour instead
 * of throwing, a failed read is kept too until the process ends.
 */
#include "TessalApp/Support/TessalColors.h"

#include "TessalApp/Support/TessalColorAssets.h"

namespace tessal {

// Each colour is read on first use, once, thread-safely.
#define TESSAL_NAMED_COLOR(member, asset)                                            \
    QColor TessalColors::member() {                                                  \
        static const QColor color = TessalColorAssets::color(QStringLiteral(asset)); \
        return color;                                                                \
    }

TESSAL_NAMED_COLOR(effortAccent, "EffortAccent")
TESSAL_NAMED_COLOR(effortSparkle, "EffortSparkle")
TESSAL_NAMED_COLOR(effortTrackEnd, "EffortTrackEnd")
TESSAL_NAMED_COLOR(effortTrackInactive, "EffortTrackInactive")
TESSAL_NAMED_COLOR(effortTrackMiddle, "EffortTrackMiddle")
TESSAL_NAMED_COLOR(effortTrackStart, "EffortTrackStart")

#undef TESSAL_NAMED_COLOR

}  // namespace tessal

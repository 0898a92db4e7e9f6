#pragma once

// The activity, question and approval states of the application library as QML types:
// a reply's work summary, the full trail of a log, and the question card's draft.

#include <QtQml/qqmlregistration.h>

#include "TessalApp/Activity/TessalActivityTrailModel.h"
#include "TessalApp/Activity/TessalResponseActivityState.h"
#include "TessalApp/Activity/TessalUserInputCard.h"

namespace tessal {

class TessalResponseActivityStateItem : public TessalResponseActivityState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ResponseActivityState)
public:
    using TessalResponseActivityState::TessalResponseActivityState;
};

class TessalActivityTrailItem : public TessalActivityTrailModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(ActivityTrailModel)
public:
    using TessalActivityTrailModel::TessalActivityTrailModel;
};

class TessalUserInputCardItem : public TessalUserInputCard {
    Q_OBJECT
    QML_NAMED_ELEMENT(UserInputCardState)
public:
    using TessalUserInputCard::TessalUserInputCard;
};

}  // namespace tessal

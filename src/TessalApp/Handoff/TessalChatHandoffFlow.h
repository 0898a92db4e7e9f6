#pragma once

// Handing a chat over to a project: the sheet's presentation and its drafts. This is
// the seam the handoff work fills; until then nothing is presented.

#include <QObject>

namespace tessal {

class TessalChatHandoffFlow : public QObject {
    Q_OBJECT
public:
    explicit TessalChatHandoffFlow(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void changed();
};

}  // namespace tessal

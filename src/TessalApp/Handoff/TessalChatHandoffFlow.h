#pragma once

// Handing a chat over to a project: the sheet's presentation and its drafts; so far
// nothing is presented.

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

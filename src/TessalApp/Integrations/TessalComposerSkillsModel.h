#pragma once

// The slash-command picker of the composer over the skills found on this computer.
// It offers nothing so far.

#include <QObject>

namespace tessal {

class TessalComposerSkillsModel : public QObject {
    Q_OBJECT
public:
    explicit TessalComposerSkillsModel(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void changed();
};

}  // namespace tessal

#pragma once

// The slash-command picker of the composer over the skills found on this computer.
// This is the seam the composer work fills; until then it offers nothing.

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

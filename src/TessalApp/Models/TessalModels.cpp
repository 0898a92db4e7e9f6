#include "TessalApp/Models/TessalModels.h"

namespace tessal {

TessalModels::TessalModels(Collaborators collaborators, QObject* parent) : QObject(parent), with_(collaborators) {}

}  // namespace tessal

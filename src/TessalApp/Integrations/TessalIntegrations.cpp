#include "TessalApp/Integrations/TessalIntegrations.h"

namespace tessal {

TessalIntegrations::TessalIntegrations(Collaborators collaborators, QObject* parent)
    : QObject(parent), with_(collaborators) {}

}  // namespace tessal

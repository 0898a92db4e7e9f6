/*
 * Builds a restoration's text form, with a fixed marker in place of the key.
 */
#include "TessalCore/Credentials/TessalLocalCredentialRestoration.h"

namespace tessal {

std::string TessalLocalCredentialRestoration::description() const {
    return "TessalLocalCredentialRestoration(connectionID: " + connectionID.text() + ", key: <redacted>)";
}

}  // namespace tessal

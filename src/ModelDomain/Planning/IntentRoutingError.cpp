#include "ModelDomain/Planning/IntentRoutingError.h"

#include "Platform/Locale.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

namespace {
// The message limit shown to the user, in kilobytes (the check counts 12000 bytes).
constexpr long long messageLimitKilobytes = 12;
}  // namespace

std::string IntentRoutingError::errorDescription() const {
    const auto language = tessalResourceLanguageSelection();
    switch (kind_) {
        case Kind::invalidText: {
            const std::string locale(toRaw(resolved(language)));
            return TessalModelDomainText::routingInvalidText(locale::formatInteger(messageLimitKilobytes, locale),
                                                             language);
        }
        case Kind::invalidRoute:
            return TessalModelDomainText::routingInvalidRoute(language);
    }
    return {};
}

}  // namespace tessal

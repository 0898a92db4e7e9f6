#include "ModelDomain/Chat/TessalSubagentCompletion.h"

#include "ModelDomain/RecordCoding.h"

namespace tessal {

Json TessalSubagentCompletion::toJson() const {
    coding::ObjectWriter writer(2);
    writer.add("state", std::string(toRaw(state)));
    writer.add("summary", summary);
    return writer.take();
}

TessalSubagentCompletion TessalSubagentCompletion::fromJson(const Json& json) {
    coding::objectValue(json, {});
    TessalSubagentCompletion completion;
    completion.state = coding::enumValue<ResponseActivity::State>(coding::required(json, "state"), "state",
                                                                 responseActivityStateFromRaw);
    completion.summary = coding::requiredString(json, "summary");
    return completion;
}

void to_json(Json& json, const TessalSubagentCompletion& completion) { json = completion.toJson(); }
void from_json(const Json& json, TessalSubagentCompletion& completion) {
    completion = TessalSubagentCompletion::fromJson(json);
}

}  // namespace tessal

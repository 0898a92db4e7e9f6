/*
 * Writes one helper's entry of a delegation reply as a JSON object, with its state as raw text
 * instead of a number.
 */
#include "TessalCore/Agent/TessalParallelTaskReply.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalParallelTaskReply& reply) {
    json::ObjectWriter writer(4);
    writer.add("task", reply.task);
    writer.add("state", std::string(toRaw(reply.state)));
    writer.add("summary", reply.summary);
    writer.add("truncated", reply.truncated);
    json = writer.take();
}

}  // namespace tessal

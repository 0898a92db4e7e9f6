#pragma once

// A scripted cloud model server: the shared scripted HTTP peer, whose one handler
// answers every request, every request recorded, and streamed answers written chunk by
// chunk (optionally cut, or held silent until release()).

#include "support/ScriptedHttpPeer.h"

namespace tessal::test {

using CloudRecordedRequest = RecordedHttpRequest;
using CloudScriptedPeer = ScriptedHttpPeer;

}  // namespace tessal::test

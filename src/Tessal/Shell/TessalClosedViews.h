#pragma once

// Hands back what a closed window or sheet held: once it is deleted, the script garbage
// its views left is collected, the compiled types no view uses any more are dropped, and
// a worker returns the heaps' free pages to the system. Without this a sheet opened once
// keeps its memory until some later work happens to reuse it.

class QObject;
class QQmlEngine;

namespace tessal::closed_views {

// Call on the main thread as `closed`, a view of `engine`, closes with its deletion
// queued; the rest follows once it is gone (at once when it is null), and not at all when
// the engine goes first.
void release(QQmlEngine& engine, QObject* closed);

}  // namespace tessal::closed_views

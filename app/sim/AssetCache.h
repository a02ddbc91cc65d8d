// Asset bytes kept in memory for a simulation run: every session loads the same
// sprites, sounds and stage files again (a Statics reset empties the resource
// cache, as a new process would), and reading them from disk each time would
// dominate a session. The assets do not change during a run.
#pragma once
#include <memory>

#include "engine/resources/Resources.h"

namespace facedrop_app::sim {

// Wraps the file system in use with one that remembers what it read, and keeps the
// decoded sprites, stage files and animator controllers through the sessions' Statics
// resets (read-only once loaded; sounds are not kept: a session unloads and reloads
// its clips); idempotent.
void CacheAssetFiles();

}  // namespace facedrop_app::sim

#include "app/snapshot.h"

// Placeholder until the snapshot tool is built: no tab has an area yet, so
// there is nothing to copy.
void copy_snapshot_area(DocumentTab&, EngineClient&) {}

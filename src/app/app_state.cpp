/*
 * Finds a tab by linear scan; changing the tabs vector can invalidate the pointer.
 */
#include "app/app_state.h"

DocumentTab* AppState::find_tab(DocId doc) {
  for (DocumentTab& tab : tabs)
    if (tab.doc_id == doc) return &tab;
  return nullptr;
}

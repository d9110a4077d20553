#include "ui/page_context_menu.h"

// The menu's items (copying, marking, notes, highlight colours) come with the
// context-menu work; until then the open menu is empty.
PageMenuOutcome show_page_context_menu(const PageMenuInputs&) { return {}; }

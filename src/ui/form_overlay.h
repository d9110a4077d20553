#pragma once
// Form fields over a drawn page: a light tint over every field that can be
// changed, the field's name and a matching cursor under the pointer, and the
// change itself in place: a click toggles a check box or radio button, opens
// a text editor over a text field or a list of options under a choice field.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <imgui.h>

#include "app/app_state.h"
#include "ui/page_interaction.h"

// What the page's interaction area saw of the pointer this frame.
struct FieldPointer {
  ImVec2 position;             // the latest pointer position
  bool primary_click = false;  // a primary click on the page area
};

// The overlay, hovering, clicking and the in-place editor of one page, for
// a page whose fields were already asked for; the form action of the frame.
std::optional<PageAction> show_form_overlay(DocumentTab& tab, PageFrame& frame, std::uint16_t page,
                                            const PageGeometry& geometry, const FieldPointer& pointer);

struct FieldEditorReport {
  bool lost_focus = false;  // the editor gave up the keyboard focus this frame
};

// The text editor in its own floating area, its top-left corner at the
// field's; it edits `text` and asks for the keyboard focus once.
FieldEditorReport show_field_editor(const std::string& area, ImVec2 min, ImVec2 max, bool multiline,
                                    std::string& text, bool& focus_requested, bool password);

struct ChoicePopupReport {
  std::optional<std::uint64_t> chosen;  // the row clicked this frame
  bool clicked_elsewhere = false;       // a primary click completed outside the list
};

// The option list in its own floating area below the field.
ChoicePopupReport show_choice_popup(const std::string& area, ImVec2 min, ImVec2 max, const FormChoice& choice);
// The list's width and scroll area, holding the options; the row clicked.
std::optional<std::uint64_t> show_choice_list(float field_width, const FormChoice& choice);
// One selectable row per option; the last one clicked this frame.
std::optional<std::uint64_t> show_choice_options(const FormChoice& choice);

// Key presses of this frame's input.
std::pair<bool, bool> enter_escape_pressed();
bool escape_pressed();
// A primary-button click (press and release near it) ended this frame.
bool primary_clicked();

// True while the tab has a text field open in the editor: its keys are typing.
bool editing_text_field(const DocumentTab& tab);

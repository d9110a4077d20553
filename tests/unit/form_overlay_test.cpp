// Form fields over a page in headless frames: the tint, hovering, clicks,
// the text editor and the option list, driven by pointer and key events as
// the window's shell hands them to the toolkit.
#include <SDL.h>

#include "support/drawn_colours.h"
#include "support/headless_keys.h"
#include "ui/form_overlay.h"
#include "ui/icons.h"
#include "ui/item_rects.h"
#include "app_fixture.h"
#include "support/pdf_writer.h"
#include "view_fixture.h"

namespace {

FormField field(std::uint64_t index, std::string name, Rect rect, FormValue value, bool read_only = false) {
  FormField f;
  f.annot_index = index;
  f.name = std::move(name);
  f.rect = rect;
  f.value = std::move(value);
  f.read_only = read_only;
  return f;
}

const ImU32 kTint = straight_alpha(IM_COL32(28, 79, 154, 38));


bool window_shown(const char* name) {
  ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window != nullptr && window->Active;
}

bool tooltip_shown() { return window_shown("##Tooltip_00"); }

}  // namespace

// One 600 x 800 point page at zoom 0.75, one screen point per PDF point, with
// a form of every kind.
class FormOverlayTest : public ViewFixture {
 protected:
  FormOverlayTest() {
    one_point_per_pdf_point(1);
    headless::install_key_map();
    record_item_rects(true);
    tab_.form_fields[0] = {
        field(0, "name", {100, 600, 300, 630}, FormText{}),
        field(1, "agree", {100, 500, 120, 520}, FormCheckbox{}),
        field(2, "colour", {100, 400, 300, 420}, FormChoice{0, {"red", "", "blue"}, false}),
        field(3, "fixed", {100, 300, 300, 330}, FormText{"kept"}, true),
        field(4, "notes", {100, 200, 300, 260}, FormText{"", true, false}),
    };
    tab_.fields_requested.insert(0);
  }
  ~FormOverlayTest() override { record_item_rects(false); }

  // The screen point of a PDF point: the page lies centred, 14 points down.

  // Moves there, presses and releases; the actions of the press and release frames.
  std::vector<PageAction> click(ImVec2 where, Tool tool = Tool::Hand) {
    std::vector<PageAction> actions;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = where;
    frame(tool);
    io.MouseDown[0] = true;
    if (auto a = frame(tool)) actions.push_back(*a);
    io.MouseDown[0] = false;
    if (auto a = frame(tool)) actions.push_back(*a);
    return actions;
  }
  // A key's press in one frame and its release in the next, as the shell
  // hands them over; the actions of both frames.
  std::vector<PageAction> key(SDL_Keycode code) {
    std::vector<PageAction> actions;
    const std::vector<SDL_Event> events = headless::stroke(code);
    for (std::size_t i = 0; i + 1 < events.size(); ++i) headless::feed(events[i]);
    if (auto a = frame()) actions.push_back(*a);
    headless::feed(events.back());
    if (auto a = frame()) actions.push_back(*a);
    return actions;
  }
  void type(const std::string& text) {
    headless::feed(headless::text_event(text));
    frame();
  }
  std::string edited_text() const { return tab_.field_edit ? tab_.field_edit->text : "<none>"; }
};

TEST_F(FormOverlayTest, OnlyChangeableFieldsAreTintedNamedAndClickable) {
  frame();
  EXPECT_TRUE(drew_colour(kTint));

  // The read-only text field: no name, no cursor of its own, no editor.
  EXPECT_TRUE(click(at(200, 315)).empty());
  EXPECT_FALSE(tooltip_shown());
  EXPECT_EQ(cursor_, PointerShape::Grab);
  EXPECT_FALSE(tab_.field_edit);

  // A text field shows its name and the text cursor, a check box the hand.
  ImGui::GetIO().MousePos = at(200, 615);
  frame();
  EXPECT_TRUE(tooltip_shown());
  EXPECT_EQ(cursor_, PointerShape::TextInput);
  ImGui::GetIO().MousePos = at(110, 510);
  frame();
  EXPECT_EQ(cursor_, PointerShape::PointingHand);

  // With only read-only fields nothing is tinted.
  tab_.form_fields[0] = {field(3, "fixed", {100, 300, 300, 330}, FormText{"kept"}, true)};
  frame();
  EXPECT_FALSE(drew_colour(kTint));
}

TEST_F(FormOverlayTest, ACheckBoxTogglesOnlyWithTheHandOrTextToolWhileNoChangeIsPending) {
  struct Case {
    Tool tool;
    int rotation;
    bool pending;
    bool toggles;
  };
  const Case cases[] = {
      {Tool::Hand, 0, false, true},      {Tool::SelectText, 0, false, true}, {Tool::Snapshot, 0, false, false},
      {Tool::AddNote, 0, false, false},  {Tool::Hand, 0, true, false},       {Tool::Hand, 90, false, false},
  };
  for (const Case& c : cases) {
    tab_.rotation = c.rotation;
    tab_.field_change_pending = c.pending;
    bool toggled = false;
    for (const PageAction& action : click(at(110, 510), c.tool)) {
      if (const auto* change = std::get_if<PageAction::FieldChange>(&action.kind)) {
        toggled = std::holds_alternative<EditToggle>(change->edit) && change->annot_index == 1 && change->page == 0;
      }
    }
    EXPECT_EQ(toggled, c.toggles) << static_cast<int>(c.tool) << " rotation " << c.rotation << " pending " << c.pending;
  }
}

TEST_F(FormOverlayTest, ARotatedPageHasNoTintNoHoverAndNoEditorButStillAsksForItsFields) {
  tab_.fields_requested.clear();
  tab_.rotation = 90;
  tab_.page_sizes[0] = PageSize{800, 600};  // lies as 600 x 800 on the screen
  tab_.field_edit = FieldEdit{"", "", 0, 0, false};
  ImGui::GetIO().MousePos = at(200, 615);
  frame();
  EXPECT_EQ(sent_of<cmd::ListFormFields>().size(), 1u);
  EXPECT_FALSE(drew_colour(kTint));
  EXPECT_FALSE(tooltip_shown());
  EXPECT_FALSE(window_shown("##kolom_0_0"));
}

TEST_F(FormOverlayTest, TheTextEditorSendsTypedTextWhenItLosesTheFocusAndDropsItOnEscape) {
  // Escape drops what was typed.
  click(at(200, 615));
  ASSERT_TRUE(tab_.field_edit);
  frame();  // the editor takes the focus
  EXPECT_TRUE(window_shown("##kolom_0_0"));
  type("Budi");
  EXPECT_EQ(edited_text(), "Budi");
  EXPECT_TRUE(key(SDLK_ESCAPE).empty());
  EXPECT_FALSE(tab_.field_edit);

  // A click elsewhere without a change sends nothing.
  click(at(200, 615));
  frame();
  EXPECT_TRUE(click(at(500, 100)).empty());
  EXPECT_FALSE(tab_.field_edit);

  // A click elsewhere after typing sends the text.
  click(at(200, 615));
  frame();
  type("Budi");
  std::vector<PageAction> actions = click(at(500, 100));
  ASSERT_EQ(actions.size(), 1u);
  const auto& change = std::get<PageAction::FieldChange>(actions[0].kind);
  EXPECT_EQ(std::get<EditText>(change.edit).text, "Budi");
  EXPECT_EQ(change.annot_index, 0u);
  EXPECT_FALSE(tab_.field_edit);

  // Enter ends a one-line edit too.
  click(at(200, 615));
  frame();
  type("Ana");
  actions = key(SDLK_RETURN);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(std::get<EditText>(std::get<PageAction::FieldChange>(actions[0].kind).edit).text, "Ana");
}

TEST_F(FormOverlayTest, EnterInAMultiLineFieldAddsALineBreak) {
  click(at(200, 230));
  frame();
  type("one");
  EXPECT_TRUE(key(SDLK_RETURN).empty());
  type("two");
  ASSERT_TRUE(tab_.field_edit);
  EXPECT_EQ(edited_text(), "one\ntwo");
  std::vector<PageAction> actions = click(at(500, 100));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(std::get<EditText>(std::get<PageAction::FieldChange>(actions[0].kind).edit).text, "one\ntwo");
}

TEST_F(FormOverlayTest, ClickingAnotherFieldReplacesTheEditWithoutSendingTheFirst) {
  click(at(200, 615));
  frame();
  type("typed");
  EXPECT_TRUE(click(at(200, 230)).empty());
  ASSERT_TRUE(tab_.field_edit);
  EXPECT_EQ(tab_.field_edit->annot_index, 4u);
  frame();
  EXPECT_TRUE(window_shown("##kolom_0_4"));
  EXPECT_FALSE(window_shown("##kolom_0_0"));
  // A check box clicked meanwhile ends the edit with its own change only.
  type("more");
  std::vector<PageAction> actions = click(at(110, 510));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<EditToggle>(std::get<PageAction::FieldChange>(actions[0].kind).edit));
  EXPECT_FALSE(tab_.field_edit);
}

TEST_F(FormOverlayTest, TheOptionListStaysOpenAfterItsClickAndClosesOnAChoiceAClickElsewhereOrEscape) {
  // The opening click leaves the list open; an empty label shows "—".
  click(at(200, 410));
  ASSERT_TRUE(tab_.field_edit);
  frame();
  ASSERT_TRUE(window_shown("##pilihan_0_2"));
  EXPECT_TRUE(item_rect("option 0 red"));
  EXPECT_TRUE(item_rect("option 1 \xE2\x80\x94"));

  // The option already chosen closes the list without a change.
  EXPECT_TRUE(click(item_rect("option 0 red")->centre()).empty());
  EXPECT_FALSE(tab_.field_edit);
  frame();
  EXPECT_FALSE(window_shown("##pilihan_0_2"));

  // Another option is a change.
  click(at(200, 410));
  frame();
  std::vector<PageAction> actions = click(item_rect("option 2 blue")->centre());
  ASSERT_EQ(actions.size(), 1u);
  const auto& change = std::get<PageAction::FieldChange>(actions[0].kind);
  EXPECT_EQ(std::get<EditChoose>(change.edit).option, 2u);
  EXPECT_EQ(change.annot_index, 2u);

  // A later click outside closes it, and so does Escape.
  click(at(200, 410));
  frame();
  EXPECT_TRUE(click(at(500, 100)).empty());
  EXPECT_FALSE(tab_.field_edit);
  click(at(200, 410));
  frame();
  EXPECT_TRUE(key(SDLK_ESCAPE).empty());
  EXPECT_FALSE(tab_.field_edit);
}

// With the real engine and the whole frame: keys typed into a field are text,
// not the tool shortcuts they would be elsewhere, and the change comes back
// from the engine as the field's new value.
class FormEditingTest : public AppFixture {
 protected:
  std::string form_pdf() {
    testpdf::Document doc;
    doc.pages.push_back({612, 792, "", 0,
                         {"<< /Type /Annot /Subtype /Widget /P @P /F 4 /Rect [100 600 300 630] /DA (/Helv 12 Tf 0 g) "
                          "/FT /Tx /T (name) /V () >>"}});
    doc.acroform = "<< /Fields [@W0] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv @F >> >> >>";
    return testpdf::write(dir_.file("form.pdf"), doc);
  }
  // The screen point of a PDF point of the first page, from where the last frame laid it out.
  std::optional<ImVec2> at(float x, float y) {
    const std::optional<ItemRect> page = item_rect("page 0");
    if (!page) return std::nullopt;
    const float scale = (page->max.x - page->min.x) / 612;
    return ImVec2(page->min.x + x * scale, page->min.y + (792 - y) * scale);
  }
  void click_at(ImVec2 where) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = where;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
  }
  std::optional<std::string> value() {
    const auto fields = app_->active()->form_fields.find(0);
    if (fields == app_->active()->form_fields.end() || fields->second.empty()) return std::nullopt;
    return std::get<FormText>(fields->second[0].value).value;
  }
};

TEST_F(FormEditingTest, ToolKeysTypedIntoAFieldAreTextAndTheFilledValueComesBack) {
  DocumentTab& tab = open_ready(form_pdf());
  ASSERT_TRUE(frames_until([&] { return value().has_value() && at(0, 0).has_value(); }));
  click_at(*at(200, 615));
  ASSERT_TRUE(tab.field_edit);
  // Even in the frame where the editor only takes the focus, a tool key is no shortcut.
  type(headless::stroke(SDLK_n));
  EXPECT_EQ(app_->tool, Tool::Hand);
  std::vector<SDL_Event> keys;
  for (SDL_Keycode code : {SDLK_n, SDLK_v, SDLK_h}) {
    std::vector<SDL_Event> one = headless::stroke(code);
    keys.insert(keys.end(), one.begin(), one.end());
  }
  type(keys);
  ASSERT_TRUE(tab.field_edit);
  const std::string typed = tab.field_edit->text;
  EXPECT_TRUE(typed.ends_with("nvh")) << typed;
  type(headless::stroke(SDLK_RETURN));
  EXPECT_EQ(app_->tool, Tool::Hand);
  // Enter sent the text: the engine's answer may already be in (a busy machine
  // runs the worker between two frames), so the value is what is waited for.
  ASSERT_TRUE(frames_until([&] { return !tab.field_change_pending && value() == typed; }));
  EXPECT_TRUE(tab.dirty);
}

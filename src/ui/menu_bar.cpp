#include "ui/menu_bar.h"

#include <string>

#include <imgui.h>

#include "text.h"
#include "ui/item_rects.h"
#include "ui/shortcuts.h"
#include "ui/theme.h"

namespace {

using A = UiAction;

// Copies the view because the toolkit's calls need a null-terminated string.
std::string z(std::string_view s) { return std::string(s); }

// One menu button with the toolkit label given; `name` notes it for tests.
void named_menu_item(std::vector<UiAction>& actions, const std::string& label, const std::string& name,
                     std::string_view shortcut, bool enabled, const UiAction& action) {
  // The toolkit's item closes the whole menu when it is clicked.
  const std::string shortcut_text = z(shortcut);
  const bool clicked = ImGui::MenuItem(label.c_str(), shortcut_text.empty() ? nullptr : shortcut_text.c_str(), false,
                                       enabled);
  note_item("menu/" + name);
  if (clicked) actions.push_back(action);
}

// For actions whose only argument fits one byte, such as an enum value or a mark kind.
UiAction with_small(UiAction::Code code, std::uint8_t small) { return UiAction(code, small); }

// Both names are written the same whichever language is active, so a reader of either can find
// their own. The View and Help menus share this body.
void show_language_menu(std::vector<UiAction>& actions) {
  const Language language = current_language();
  menu_check_item(actions, language == Language::English, "English", "",
                  with_small(A::SetLanguage, static_cast<std::uint8_t>(Language::English)));
  menu_check_item(actions, language == Language::Indonesian, "Bahasa Indonesia", "",
                  with_small(A::SetLanguage, static_cast<std::uint8_t>(Language::Indonesian)));
}

void show_recent_files_menu(std::vector<UiAction>& actions, const std::vector<std::string>& names) {
  static constexpr Text kEmpty{"(empty)", "(kosong)"};
  if (names.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, kSecondaryText);
    ImGui::TextUnformatted(kEmpty.str().c_str());
    ImGui::PopStyleColor();
    return;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::MenuItem(shown_whole(names[i]).c_str())) actions.emplace_back(A::OpenRecent, 0, i);
    note_item("menu/" + names[i]);
    ImGui::PopID();
  }
}

// A submenu whose label stays the same in both languages' item identity.
bool begin_submenu(const Text& label, const char* id) {
  // Only the part after ### forms the identity: "Recent files###recent" and "Terakhir
  // dibuka###recent" are one item, so a language change does not close it. The caller must call
  // EndMenu when this returns true, and only then.
  const bool open = ImGui::BeginMenu(fmt::format("{}###{}", label.get(), id).c_str());
  note_item(fmt::format("menu/{}", label.get()));
  return open;
}

// An item that shows the chord doing its action, when there is one.
void action_item(const MenuBarState& s, const Text& label, bool enabled, const UiAction& action) {
  menu_item(s.actions, label.get(), shortcut_text(action), enabled, action);
}

void show_file_menu(const MenuBarState& s) {
  static constexpr Text kOpen{"Open…", "Buka…"}, kRecent{"Recent files", "Terakhir dibuka"},
      kSave{"Save", "Simpan"}, kSaveCopy{"Save a copy as…", "Simpan salinan sebagai…"},
      kPrint{"Print…", "Cetak…"}, kProperties{"Document properties…", "Properti dokumen…"},
      kClose{"Close", "Tutup"}, kCloseAll{"Close all", "Tutup semua"}, kExit{"Exit", "Keluar"};
  action_item(s, kOpen, true, A::Open);
  if (begin_submenu(kRecent, "recent")) {
    show_recent_files_menu(s.actions, s.recent_names);
    ImGui::EndMenu();
  }
  action_item(s, kSave, s.unsaved, A::Save);
  action_item(s, kSaveCopy, s.has_tab, A::SaveCopy);
  action_item(s, kPrint, s.ready && !s.printing, A::Print);
  ImGui::Separator();
  action_item(s, kProperties, s.ready, A::ShowProperties);
  ImGui::Separator();
  action_item(s, kClose, s.has_tab, A::CloseTab);
  action_item(s, kCloseAll, s.has_tab, A::CloseAll);
  ImGui::Separator();
  menu_item(s.actions, kExit.get(), "", true, A::Exit);
}

void show_edit_menu(const MenuBarState& s) {
  static constexpr Text kUndo{"Undo last mark", "Batalkan tanda terakhir"}, kCopy{"Copy", "Salin"},
      kSelectAll{"Select all (this page)", "Pilih semua (halaman ini)"},
      kPageText{"Copy this page's text", "Salin teks halaman ini"},
      kHighlight{"Highlight selection", "Stabilo teks pilihan"},
      kUnderline{"Underline selection", "Garis bawahi teks pilihan"},
      kStrike{"Strike through selection", "Coret teks pilihan"}, kFind{"Find…", "Cari…"},
      kNext{"Next result", "Hasil berikutnya"}, kPrevious{"Previous result", "Hasil sebelumnya"};
  action_item(s, kUndo, s.can_undo, A::UndoMark);
  ImGui::Separator();
  action_item(s, kCopy, s.text_selected, A::Copy);
  action_item(s, kSelectAll, s.ready, A::SelectAllOnPage);
  menu_item(s.actions, kPageText.get(), "", s.ready, A::CopyPageText);
  ImGui::Separator();
  menu_item(s.actions, kHighlight.get(), "", s.text_selected, with_small(A::AddMark, 0));
  menu_item(s.actions, kUnderline.get(), "", s.text_selected, with_small(A::AddMark, 1));
  menu_item(s.actions, kStrike.get(), "", s.text_selected, with_small(A::AddMark, 2));
  ImGui::Separator();
  action_item(s, kFind, s.ready, A::Find);
  action_item(s, kNext, s.ready, A::NextHit);
  action_item(s, kPrevious, s.ready, A::PreviousHit);
}

void show_view_menu(const MenuBarState& s) {
  static constexpr Text kHand{"Hand tool", "Alat tangan"}, kSelect{"Select text", "Pilih teks"},
      kSnapshot{"Snapshot (copy area as image)", "Ambil gambar area"}, kNote{"Add note", "Tambah catatan"},
      kPanel{"Side panel", "Panel samping"}, kPages{"   Page thumbnails", "   Gambar mini halaman"},
      kBookmarks{"   Bookmarks", "   Penanda"}, kComments{"   Comments", "   Komentar"},
      kZoomIn{"Zoom in", "Perbesar"}, kZoomOut{"Zoom out", "Perkecil"},
      kActual{"Actual size", "Ukuran sebenarnya"}, kFitWidth{"Fit width", "Sesuaikan lebar"},
      kFitPage{"Fit page", "Sesuaikan halaman"}, kSingle{"Single page", "Satu halaman"},
      kContinuous{"Continuous", "Bergulir"}, kFacing{"Facing", "Berhadapan"},
      kContinuousFacing{"Continuous facing", "Berhadapan bergulir"}, kRotateRight{"Rotate right", "Putar ke kanan"},
      kRotateLeft{"Rotate left", "Putar ke kiri"}, kFullScreen{"Full screen", "Layar penuh"},
      kLanguage{"Language (Bahasa)", "Bahasa (Language)"};
  auto tool = [&](Tool t, const Text& label) {
    const UiAction action = with_small(A::SetTool, static_cast<std::uint8_t>(t));
    menu_check_item(s.actions, s.tool == t, label.get(), shortcut_text(action), action);
  };
  tool(Tool::Hand, kHand);
  tool(Tool::SelectText, kSelect);
  tool(Tool::Snapshot, kSnapshot);
  tool(Tool::AddNote, kNote);
  ImGui::Separator();
  menu_check_item(s.actions, s.side_panel.has_value(), kPanel.get(), shortcut_text(A::ToggleSidePanel),
                  A::ToggleSidePanel);
  auto panel_tab = [&](SidePanelTab t, const Text& label) {
    menu_check_item(s.actions, s.side_panel == t, label.get(), "",
                    with_small(A::ShowSidePanelTab, static_cast<std::uint8_t>(t)));
  };
  panel_tab(SidePanelTab::Pages, kPages);
  panel_tab(SidePanelTab::Bookmarks, kBookmarks);
  panel_tab(SidePanelTab::Comments, kComments);
  ImGui::Separator();
  action_item(s, kZoomIn, s.ready, A::ZoomIn);
  action_item(s, kZoomOut, s.ready, A::ZoomOut);
  action_item(s, kActual, s.ready, A::ActualSize);
  action_item(s, kFitWidth, s.ready, A::FitWidth);
  action_item(s, kFitPage, s.ready, A::FitPage);
  ImGui::Separator();
  auto layout = [&](PageLayout l, const Text& label) {
    menu_check_item(s.actions, s.layout == l, label.get(), "",
                    with_small(A::SetLayout, static_cast<std::uint8_t>(l)));
  };
  layout(PageLayout::Single, kSingle);
  layout(PageLayout::Continuous, kContinuous);
  layout(PageLayout::Facing, kFacing);
  layout(PageLayout::ContinuousFacing, kContinuousFacing);
  ImGui::Separator();
  action_item(s, kRotateRight, s.ready, A::RotateRight);
  action_item(s, kRotateLeft, s.ready, A::RotateLeft);
  ImGui::Separator();
  action_item(s, kFullScreen, true, A::ToggleFullScreen);
  ImGui::Separator();
  if (begin_submenu(kLanguage, "language")) {
    show_language_menu(s.actions);
    ImGui::EndMenu();
  }
}

void show_document_menu(const MenuBarState& s) {
  static constexpr Text kFirst{"First page", "Halaman pertama"}, kPrevious{"Previous page", "Halaman sebelumnya"},
      kNext{"Next page", "Halaman berikutnya"}, kLast{"Last page", "Halaman terakhir"},
      kGoTo{"Go to page…", "Ke halaman…"}, kBack{"Back", "Kembali"}, kForward{"Forward", "Maju"};
  action_item(s, kFirst, s.ready, A::FirstPage);
  action_item(s, kPrevious, s.ready, A::PreviousPage);
  action_item(s, kNext, s.ready, A::NextPage);
  action_item(s, kLast, s.ready, A::LastPage);
  action_item(s, kGoTo, s.ready, A::GoToPage);
  ImGui::Separator();
  action_item(s, kBack, s.can_go_back, A::Back);
  action_item(s, kForward, s.can_go_forward, A::Forward);
}

void show_window_menu(const MenuBarState& s) {
  static constexpr Text kNextDocument{"Next document", "Dokumen berikutnya"}, kCloseAll{"Close all", "Tutup semua"};
  for (std::size_t i = 0; i < s.tab_titles.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    menu_check_item(s.actions, i == s.active_tab, s.tab_titles[i], "", UiAction(A::SwitchDocument, 0, i));
    ImGui::PopID();
  }
  if (!s.tab_titles.empty()) ImGui::Separator();
  action_item(s, kNextDocument, s.tab_titles.size() > 1, A::NextDocument);
  menu_item(s.actions, kCloseAll.get(), "", s.has_tab, A::CloseAll);
}

void show_help_menu(const MenuBarState& s) {
  static constexpr Text kUpdates{"Check for updates…", "Periksa pembaruan…"},
      kLanguage{"Language (Bahasa)", "Bahasa (Language)"}, kWebsite{"Quillora website", "Situs Quillora"},
      kAbout{"About Quillora", "Tentang Quillora"};
  menu_item(s.actions, kUpdates.get(), "", true, A::CheckForUpdates);
  if (begin_submenu(kLanguage, "language")) {
    show_language_menu(s.actions);
    ImGui::EndMenu();
  }
  ImGui::Separator();
  menu_item(s.actions, kWebsite.get(), "", true, A::OpenWebsite);
  menu_item(s.actions, kAbout.get(), "", true, A::ShowAbout);
}

}  // namespace

std::string shown_whole(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '#' && (i + 1 == text.size() || text[i + 1] == '#')) out += "\u2060";
  }
  return out;
}

void menu_item(std::vector<UiAction>& actions, std::string_view label, std::string_view shortcut, bool enabled,
               UiAction action) {
  named_menu_item(actions, z(label), z(label), shortcut, enabled, action);
}

void menu_check_item(std::vector<UiAction>& actions, bool checked, std::string_view label,
                     std::string_view shortcut, UiAction action) {
  // The label alone names the item, so checking it keeps its identity.
  const std::string shown = shown_whole(label);
  const std::string text = fmt::format("{}{}###{}", checked ? "\u2714 " : "    ", shown, shown);
  named_menu_item(actions, text, z(label), shortcut, true, action);
}

void show_menu_bar(const MenuBarState& state) {
  static constexpr Text kFile{"File", "Berkas"}, kEdit{"Edit", "Edit"}, kView{"View", "Tampilan"},
      kDocument{"Document", "Dokumen"}, kWindow{"Window", "Jendela"}, kHelp{"Help", "Bantuan"};
  // The table's order is the order on the bar; a new menu needs only a title and a body here.
  const std::pair<const Text*, void (*)(const MenuBarState&)> menus[] = {
      {&kFile, show_file_menu},         {&kEdit, show_edit_menu},     {&kView, show_view_menu},
      {&kDocument, show_document_menu}, {&kWindow, show_window_menu}, {&kHelp, show_help_menu},
  };
  for (const auto& [title, body] : menus) {
    const bool open = ImGui::BeginMenu(title->str().c_str());
    note_item("menu/" + title->str());
    // EndMenu may be called only when BeginMenu returned true. Bodies of closed menus do not run,
    // so their items are neither drawn nor noted in that frame.
    if (open) {
      body(state);
      ImGui::EndMenu();
    }
  }
}

void menu_bar_row(const MenuBarState& state) {
  // The end call belongs inside the condition, because the toolkit allows it only after a
  // successful begin.
  if (ImGui::BeginMainMenuBar()) {
    show_menu_bar(state);
    ImGui::EndMainMenuBar();
  }
}

#pragma once
// The user-interface thread's model of the program: the application object,
// one record per open document, and the small value sets they share. It holds
// no window-shell types so that it can be built and driven without a window;
// whatever makes textures is handed in where textures are made.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "app/file_copies.h"
#include "app/image_copies.h"
#include "channel.h"
#include "pdf/engine_client.h"
#include "pdf/protocol.h"
#include "platform/texture.h"
#include "repaint.h"
#include "text.h"
#include "updater/update_message.h"

// ---------------------------------------------------------------------------
// Enumerations, each one byte.

enum class Tool : std::uint8_t { Hand = 0, SelectText = 1, Snapshot = 2, AddNote = 3 };
enum class SidePanelTab : std::uint8_t { Pages = 0, Bookmarks = 1, Comments = 2 };
enum class PageLayout : std::uint8_t { Single = 0, Continuous = 1, Facing = 2, ContinuousFacing = 3 };
enum class FitMode : std::uint8_t { Width = 0, Page = 1, Zoom = 2 };
// Language: see text.h (one process-wide atomic byte).

// `AppState::side_panel` holds a SidePanelTab, or this for a closed panel.
inline constexpr std::uint8_t kSidePanelClosed = 255;

// ---------------------------------------------------------------------------
// Records held in the fields.

// A page that the view must scroll to on the next frame.
struct ScrollRequest {
  std::uint16_t pending = 0;  // 1 while a request waits
  std::uint16_t target = 0;
  bool operator==(const ScrollRequest&) const = default;
};

// The key of a render request already sent.
struct RenderKey {
  std::uint64_t serial = 0;  // render_generation for a page image, 0 for a thumbnail
  std::uint16_t page = 0;
  RenderKind kind = RenderKind::Page;
  bool operator==(const RenderKey&) const = default;
};

struct RenderKeyHash {
  std::size_t operator()(const RenderKey& key) const noexcept {
    std::uint64_t h = key.serial * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<std::uint64_t>(key.page) << 8) | static_cast<std::uint64_t>(key.kind);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// The mark under the pointer at the last secondary click on a page.
struct ContextMark {
  static constexpr std::uint8_t kNoMark = 255;
  std::uint64_t annot_index = 0;
  std::uint16_t page = 0;
  std::uint8_t kind = kNoMark;  // a MarkKind, or kNoMark
  bool operator==(const ContextMark&) const = default;
};

// A text selection within one page's character list.
struct TextSelection {
  static constexpr std::uint64_t kToEndOfPage = UINT64_MAX;
  std::uint64_t anchor = 0;
  std::uint64_t cursor = 0;  // kToEndOfPage means to the end of the page
  std::uint16_t page = 0;
  bool operator==(const TextSelection&) const = default;
};

// The drag in progress of the snapshot tool.
struct SnapshotDrag {
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Drawing {
    std::array<float, 2> origin{};  // fractions of the press point
    bool operator==(const Drawing&) const = default;
  };
  struct Moving {
    std::array<float, 2> origin{};
    std::array<float, 4> start{};  // the area when the move began
    bool operator==(const Moving&) const = default;
  };
  struct Resizing {
    bool left = false, right = false, top = false, bottom = false;  // edges that follow the pointer
    bool operator==(const Resizing&) const = default;
  };
  std::variant<Idle, Drawing, Moving, Resizing> state;
  bool operator==(const SnapshotDrag&) const = default;
};

enum class SnapshotState : std::uint8_t { Present = 0, CopyRequested = 1, None = 2 };

// The rectangle of the snapshot tool: fractions of the displayed page, y downward.
struct SnapshotArea {
  SnapshotDrag drag;
  std::array<float, 4> rect{};  // x0, y0, x1, y1 with x0 <= x1, y0 <= y1
  std::uint16_t page = 0;
  SnapshotState state = SnapshotState::None;
  bool operator==(const SnapshotArea&) const = default;
};

// The form field being edited in place.
struct FieldEdit {
  std::string text;           // empty for a choice field
  std::string initial_value;  // empty for a choice field
  std::uint64_t annot_index = 0;
  std::uint16_t page = 0;
  bool focus_requested = false;
  bool operator==(const FieldEdit&) const = default;
};

// The note editor dialog. Closed while no note is edited.
struct NoteEditor {
  enum class Target : std::uint8_t { Closed, New, Existing };
  Target target = Target::Closed;
  std::uint64_t existing_index = 0;  // the annotation index when target is Existing
  std::string text;
  std::string initial_text;  // empty for a new note
  std::optional<std::string> author;
  DocId doc = 0;
  std::optional<std::pair<float, float>> position;  // a new note's point in page points, y upward
  std::uint16_t page = 0;

  bool is_open() const { return target != Target::Closed; }
};

// The password dialog's state.
struct PasswordPrompt {
  Path path;  // as sent in the first Open
  std::string password;
  DocId doc = 0;
  bool retry = false;  // the last password given was refused
};

// One remembered reading position; field order is the key order in posisi.json.
struct Position {
  std::uint16_t page = 0;
  float zoom = 1.0f;
  std::string fit;     // "width", "page", "zoom"
  std::string layout;  // "single", "continuous", "facing", "continuous-facing"
  std::uint64_t at = 0;  // whole seconds since 1970-01-01 UTC of the last change
  bool operator==(const Position&) const = default;
};

// The reading-position memory (behaviour: positions.h).
struct PositionStore {
  std::optional<std::string> path;  // posisi.json; none without a settings folder
  std::chrono::steady_clock::time_point last_saved = std::chrono::steady_clock::now();
  std::unordered_map<std::string, Position> entries;  // key: position_key(path)
  bool dirty = false;

  // Writes the store when it changed since the last save.
  void save();
};

// The user interface's view of the updater.
struct UpdateState {
  enum class Kind : std::uint8_t { Idle = 0, Available = 1, Downloading = 2, Ready = 3, Blocked = 4 };
  Kind kind = Kind::Idle;
  std::string version;         // all but Idle
  std::string installer_path;  // Ready only
  bool operator==(const UpdateState&) const = default;
};

// The state of a document in its tab.
struct LoadState {
  enum class Kind : std::uint8_t { Loading, Ready, Failed };
  Kind kind = Kind::Loading;
  std::string message;  // Failed only

  static LoadState loading() { return {}; }
  static LoadState ready() { return {Kind::Ready, {}}; }
  static LoadState failed(std::string message) { return {Kind::Failed, std::move(message)}; }
  bool is_ready() const { return kind == Kind::Ready; }
  bool operator==(const LoadState&) const = default;
};

// What the unsaved-changes dialog is about.
struct PendingClose {
  enum class Kind : std::uint8_t { CloseTab = 0, CloseAll = 1, Exit = 2 };
  Kind kind = Kind::CloseTab;
  DocId doc = 0;  // CloseTab only
  bool operator==(const PendingClose&) const = default;
};

// An action collected during a frame and dispatched at its end.
struct UiAction {
  enum Code : std::uint8_t {
    Open = 0,
    Print = 1,
    CancelPrint = 2,
    OpenRecent = 3,  // index: position in recent_files
    Save = 4,
    SaveCopy = 5,
    AddMark = 6,  // small: MarkKind 0 … 2
    UndoMark = 7,
    CloseTab = 8,
    CloseAll = 9,
    Exit = 10,
    ShowProperties = 11,
    ShowAbout = 12,
    OpenWebsite = 13,
    CopyPageText = 14,
    Copy = 15,
    SelectAllOnPage = 16,
    CheckForUpdates = 17,
    SetLanguage = 18,  // small: Language
    Find = 19,
    NextHit = 20,
    PreviousHit = 21,
    SetTool = 22,  // small: Tool
    ToggleSidePanel = 23,
    ShowSidePanelTab = 24,  // small: SidePanelTab
    ZoomIn = 25,
    ZoomOut = 26,
    ActualSize = 27,
    FitWidth = 28,
    FitPage = 29,
    SetLayout = 30,  // small: PageLayout
    RotateLeft = 31,
    RotateRight = 32,
    ToggleFullScreen = 33,
    FirstPage = 34,
    PreviousPage = 35,
    NextPage = 36,
    LastPage = 37,
    GoToPage = 38,
    Back = 39,
    Forward = 40,
    NextDocument = 41,
    SwitchDocument = 42,  // index: position in tabs
  };
  static constexpr std::uint8_t kCodeCount = 43;

  Code code = Open;
  std::uint8_t small = 0;
  std::uint64_t index = 0;

  UiAction() = default;
  UiAction(Code code_, std::uint8_t small_ = 0, std::uint64_t index_ = 0)
      : code(code_), small(small_), index(index_) {}
  bool operator==(const UiAction&) const = default;
};

// ---------------------------------------------------------------------------
// One open document and its view state.

struct PageTexture {
  std::uint64_t serial = 0;  // the render generation the image was made for
  Texture texture;
};

// Where the side panel's comment cards lie: the top of each entry of
// `all_marks` in the list and, last, the list's end, as laid out for one
// width, text size, language and glyph set. Emptied when the list changes.
struct CommentCardLayout {
  float width = 0;
  float font_size = 0;
  int glyphs = 0;
  Language language = Language::English;
  std::vector<float> tops;
};

struct DocumentTab {
  DocumentTab(Path path_, std::string title_, DocId doc_id_)
      : path(std::move(path_)), title(std::move(title_)), doc_id(doc_id_) {}
  DocumentTab(DocumentTab&&) = default;
  DocumentTab& operator=(DocumentTab&&) = default;

  std::optional<TextSelection> selection;
  Path path;  // never changes
  std::string title;
  std::vector<PageSize> page_sizes;  // its length is the page count
  std::vector<OutlineEntry> outline;
  std::vector<std::uint16_t> back_stack;     // newest last, at most 100
  std::vector<std::uint16_t> forward_stack;  // newest last
  std::string search_text;
  // The page-number field's text: the current page while the field lacks the
  // keyboard focus, what is typed into it while it has it.
  std::string page_field;
  std::vector<SearchHit> search_hits;
  std::optional<std::string> search_results_query;
  std::uint64_t current_hit = 0;
  bool match_case = false;
  bool search_pending = false;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> undo_marks;  // (page, annot index), newest last
  std::vector<DocumentMark> all_marks;
  CommentCardLayout comment_cards;
  DocumentInfo info;
  std::optional<FieldEdit> field_edit;
  LoadState load_state;
  // While loading: since when the engine has owed this tab its Opened, and
  // whether the wait has been reported.
  std::chrono::steady_clock::time_point waiting_since = std::chrono::steady_clock::now();
  bool slow_open_reported = false;
  // Opened arrived: ListAllMarks is sent once the frame has asked for its
  // page images, so reading every page's marks does not hold up the first.
  bool marks_listing_due = false;
  SnapshotArea snapshot;
  std::optional<ContextMark> mark_menu_target;
  std::unordered_map<std::uint16_t, PageTexture> page_textures;
  std::unordered_map<std::uint16_t, Texture> thumbnails;
  std::unordered_set<RenderKey, RenderKeyHash> requested_renders;
  std::unordered_map<std::uint16_t, std::vector<PageChar>> page_chars;
  std::unordered_set<std::uint16_t> chars_requested;
  std::unordered_map<std::uint16_t, std::vector<MarkRecord>> page_marks;
  std::unordered_set<std::uint16_t> marks_requested;
  std::unordered_map<std::uint16_t, std::vector<FormField>> form_fields;
  std::unordered_set<std::uint16_t> fields_requested;
  DocId doc_id = 0;  // never changes
  std::uint64_t render_generation = 1;
  ScrollRequest scroll_request;
  float zoom = 1.0f;  // 1.0 is 100 %: 4/3 screen points per PDF point; within 0.1 … 8
  std::uint16_t rotation = 0;  // 0, 90, 180 or 270
  std::uint16_t current_page = 0;
  bool dirty = false;
  bool saving = false;
  bool close_after_save = false;
  bool field_change_pending = false;
  FitMode fit = FitMode::Width;
  PageLayout layout = PageLayout::Continuous;

  std::size_t page_count() const { return page_sizes.size(); }
};

// ---------------------------------------------------------------------------
// The application object.

// The X11 window id of the main window (the printer dialog's owner).
using NativeWindow = unsigned long;

// What the window shell gives the constructor.
struct EngineHeadStart;
struct CreationContext {
  RepaintRequest repaint;  // thread-safe; the workers call it after each message
  // An engine already started with the command-line documents' Open
  // commands sent (null: the application object starts its own).
  EngineHeadStart* head_start = nullptr;
};

struct AppState {
  // Builds the application object: engine worker, persisted lists, update
  // channels, then the command-line files in order. The start-up glue has
  // installed the theme just before.
  static std::unique_ptr<AppState> create(const CreationContext& context, std::vector<Path> files);

  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  std::optional<NativeWindow> owner_window;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> print_progress;  // (done, total)
  EngineClient engine;
  FileCopies file_copies;  // plain copies of unchanged documents, off this thread
  ImageCopies image_copies;  // area snapshots on their way to the clipboard
  std::optional<Texture> about_logo;
  Receiver<UpdateMessage> update_messages;
  Sender<UpdateCheckRequest> update_requests;
  NoteEditor note_editor;
  std::optional<PendingClose> pending_close;
  std::vector<DocumentTab> tabs;
  std::string status_text;
  std::vector<Path> recent_files;  // newest first
  // Entries this copy took out of the list (files found missing): a save
  // keeps them out of the file too, unless this copy opens them again.
  std::vector<Path> recent_files_removed;
  // The files this copy opened since it started, newest first: a save puts
  // them before what other running copies wrote, and the rest of this copy's
  // list (as it was read at start) after it.
  std::vector<Path> recent_files_opened;
  std::vector<Notes> changelog;
  std::string window_title;
  std::vector<UiAction> pending_actions;
  // Thumbnails the side panel asked for in this frame; sent after the
  // central panel's page renders, which the worker should take first.
  std::vector<cmd::RenderPage> thumbnail_requests;
  std::optional<std::string> engine_error;
  std::optional<PasswordPrompt> password_prompt;
  // Prompts for further documents, shown one at a time after the current one.
  std::vector<PasswordPrompt> waiting_prompts;
  std::optional<std::string> update_status_text;
  PositionStore positions;
  UpdateState update_state;
  std::uint64_t active_tab = 0;
  static constexpr DocId kFirstDocId = 1;
  DocId next_doc_id = kFirstDocId;
  // Open commands the engine's head start has already sent, in order.
  std::vector<std::pair<DocId, Path>> opens_sent_ahead;
  bool full_screen = false;
  bool properties_open = false;
  bool about_open = false;
  bool updates_dialog_open = false;
  bool update_check_running = false;
  bool update_banner_dismissed = false;
  bool installer_started = false;
  bool focus_find = false;
  bool focus_page_number = false;
  bool exit_after_saves = false;
  bool exit_confirmed = false;
  std::uint8_t side_panel = static_cast<std::uint8_t>(SidePanelTab::Pages);  // or kSidePanelClosed
  Tool tool = Tool::Hand;
  std::array<std::uint8_t, 3> highlight_colour{255, 235, 59};

  // Tabs (tabs.cpp). None of these asks about unsaved changes.
  void open_document(Path path);
  void close_tab(std::uint64_t index);
  void save_document(DocId doc);
  // Saves a copy of the document at the chosen path: refused onto the
  // document's own file, through the engine with unsaved marks, otherwise a
  // plain copy of its file.
  void save_copy(DocId doc, const Path& to);

  // Reading positions (positions.cpp): records the tab's current view.
  void remember_position(std::uint64_t index);

  // The active tab, or null when there is none.
  DocumentTab* active() { return active_tab < tabs.size() ? &tabs[active_tab] : nullptr; }
  // The first tab holding the document, or null.
  DocumentTab* find_tab(DocId doc);

  // Frame, reply application and action dispatch live in their own files.

  // Every field at its initial value around the given channel ends; create()
  // is the program's way in, this one is for it and for tests.
  AppState(EngineClient engine_, Receiver<UpdateMessage> messages, Sender<UpdateCheckRequest> requests)
      : engine(std::move(engine_)), update_messages(std::move(messages)), update_requests(std::move(requests)) {}
};

// One handler per engine reply kind. A reply about a document whose tab has
// gone is dropped, except for the few that concern no tab.
#include "app/replies.h"

#include <algorithm>

#include "app/navigation.h"
#include "app/password_answer.h"
#include "app/paths.h"
#include "app/positions.h"
#include "platform/glyph_set.h"
#include "startup_profile.h"

namespace {

// The side panel and the properties dialog show these texts: their
// characters join the fonts before the first frame that draws them.
void request_glyphs_of(const DocumentTab& tab) {
  // Both request_glyphs calls read the tab's own copies, so the outline and info must already be
  // stored in the tab.
  for (const OutlineEntry& entry : tab.outline) request_glyphs(entry.title);
  // The list holds pointers because a braced list of the optionals themselves would copy each
  // string. A field the document lacks is skipped.
  for (const std::optional<std::string>* field :
       {&tab.info.title, &tab.info.author, &tab.info.subject, &tab.info.creator, &tab.info.producer})
    if (*field) request_glyphs(**field);
}

// Each Text here gives the English wording first, then the Indonesian. Both must take the same {}
// arguments in the same order, since format_text gets a single argument list.
constexpr Text kFormNotice{"This PDF is a form: click a blue field to fill it in, then Ctrl+S saves it.",
                           "PDF ini formulir: klik kolom biru untuk mengisinya, lalu Ctrl+S menyimpannya."};
constexpr Text kXfaNotice{
    "This is an XFA form (made with Adobe LiveCycle); Quillora cannot fill it in. Use Adobe Acrobat Reader.",
    "Ini formulir XFA (dibuat dengan Adobe LiveCycle); Quillora tidak bisa mengisinya. Pakai Adobe Acrobat Reader."};
constexpr Text kRestored{"Opened at page {}, where you left off — Home goes to the first page.",
                         "Dibuka di halaman {}, tempat terakhir dibaca — Home menuju halaman pertama."};
constexpr Text kPageTextSubject{"Text of page {}", "Teks halaman {}"};
constexpr Text kAreaFailed{"Could not copy the area: {}", "Area tidak bisa disalin: {}"};
constexpr Text kPagesPrinted{"{} pages sent to the printer.", "{} halaman dikirim ke printer."};
constexpr Text kPrintCancelled{"Printing cancelled.", "Pencetakan dibatalkan."};
constexpr Text kPrintFailed{"Printing failed: {}", "Gagal mencetak: {}"};
constexpr Text kMarked{"Marked. Ctrl+S saves it into the PDF; Ctrl+Z undoes it.",
                       "Ditandai. Ctrl+S menyimpannya ke dalam PDF; Ctrl+Z membatalkannya."};
constexpr Text kMarkRemoved{"Mark removed. Ctrl+S saves the change.", "Tanda dihapus. Ctrl+S menyimpan perubahannya."};
constexpr Text kNoteChanged{"Note changed. Ctrl+S saves it into the PDF.",
                            "Catatan diubah. Ctrl+S menyimpannya ke dalam PDF."};
constexpr Text kMarkFailed{"The mark could not be changed: {}", "Tanda tidak bisa diubah: {}"};
constexpr Text kSaved{"Saved: {}", "Disimpan: {}"};
constexpr Text kCopySaved{"Copy saved: {}", "Salinan disimpan: {}"};
constexpr Text kSaveFailed{"Could not save: {}", "Gagal menyimpan: {}"};
constexpr Text kFileChanged{
    "{} was changed by another program since it was opened; nothing was saved — use Save a copy as… to keep your "
    "marks",
    "{} telah diubah oleh program lain sejak dibuka; tidak ada yang disimpan — gunakan Simpan salinan sebagai… "
    "untuk menyimpan tanda Anda"};
constexpr Text kSlowOpenNotice{
    "Still opening {}: the PDF engine has been busy for more than {} seconds. The file may be damaged. Closing its "
    "tab does not stop the engine; if other documents keep loading too, restart Quillora.",
    "Masih membuka {}: mesin PDF sudah sibuk lebih dari {} detik. Berkasnya mungkin rusak. Menutup tabnya tidak "
    "menghentikan mesin; bila dokumen lain juga terus dimuat, mulai ulang Quillora."};
constexpr Text kFilled{"Filled in. Ctrl+S saves the form.", "Terisi. Ctrl+S menyimpan formulirnya."};
constexpr Text kFillFailed{"The field could not be filled: {}", "Kolom tidak bisa diisi: {}"};
constexpr Text kCopied{"{} copied to the clipboard.", "{} disalin ke papan klip."};
constexpr Text kEmpty{"{} is empty — there is no text there (perhaps a scan).",
                      "{} kosong — tidak ada teks di sana (mungkin hasil pindai)."};

// A changed page needs its thumbnail again.
void drop_thumbnail(DocumentTab& tab, std::uint16_t page) {
  // The request record goes together with the texture, so no trace of the old thumbnail stays in
  // the tab.
  tab.thumbnails.erase(page);
  tab.requested_renders.erase(RenderKey{0, page, RenderKind::Thumbnail});
}

// Restores the remembered view; the page when it was restored.
std::optional<std::uint16_t> restore_position(AppState& app, DocumentTab& tab) {
  // Layout, fit and page are restored independently: a layout or fit that does not parse leaves
  // the tab's setting as it was. The result speaks for the page alone, so none can still mean that
  // the layout or zoom changed.
  auto found = app.positions.entries.find(position_key(tab.path));
  if (found == app.positions.entries.end()) return std::nullopt;
  const Position& position = found->second;
  if (auto layout = parse_layout(position.layout)) tab.layout = *layout;
  if (auto fit = parse_fit(position.fit)) {
    tab.fit = *fit;
    // The stored zoom counts only for the Zoom fit and is clamped, so a value from the positions
    // file cannot leave the allowed range.
    if (*fit == FitMode::Zoom) tab.zoom = std::clamp(position.zoom, kMinZoom, kMaxZoom);
  }
  // Pages count from 0. In a document of 12 pages a stored 11 is restored, while 12 is out of
  // range. A stored 0 is the first page, which needs no scroll and no message.
  if (position.page > 0 && position.page < tab.page_count()) {
    tab.current_page = position.page;
    request_scroll(tab, position.page);
    return position.page;
  }
  return std::nullopt;
}

// The visitor for std::visit, with one overload per reply kind. The overloads take a non-const
// reference so that they can move the large parts out of the reply. find_tab gives null once the
// tab is closed, so each handler that uses a tab tests for it.
struct Apply {
  AppState& app;
  UiContext& ui;

  // The status line is written up to three times, and the last write wins: form notice, then
  // restored page, then the engine's own notice. The tab's page sizes are stored before
  // restore_position, which checks the page against the page count.
  void operator()(reply::Opened& r) {
    std::optional<std::uint16_t> restored;
    if (DocumentTab* tab = app.find_tab(r.doc)) {
      tab->page_sizes = std::move(r.page_sizes);
      tab->outline = std::move(r.outline);
      tab->info = std::move(r.info);
      request_glyphs_of(*tab);
      tab->load_state = LoadState::ready();
      restored = restore_position(app, *tab);
    }
    if (r.form_kind == FormKind::AcroForm) app.status_text = kFormNotice.str();
    if (r.form_kind == FormKind::Xfa) app.status_text = kXfaNotice.str();
    // Plus one turns the page index into the number a reader sees: index 11 is shown as page 12.
    if (restored) app.status_text = format_text(kRestored, *restored + 1);
    // What the document opened without matters more than where it opened.
    if (r.notice) app.status_text = *r.notice;
    // With a tab the listing is only flagged, and the next send_due_mark_listings sends it.
    // Without one there is nothing to hold the flag, so the command goes out at once.
    if (DocumentTab* tab = app.find_tab(r.doc))
      tab->marks_listing_due = true;
    else
      app.engine.send_engine_command(cmd::ListAllMarks{r.doc});
  }

  void operator()(reply::NeedPassword& r) {
    ask_for_password(app, PasswordPrompt{std::move(r.path), std::string(), r.doc, r.password_was_given});
  }

  // Leaving the Loading state also takes the tab out of report_slow_opens.
  void operator()(reply::OpenFailed& r) {
    if (DocumentTab* tab = app.find_tab(r.doc)) tab->load_state = LoadState::failed(std::move(r.message));
  }

  // Without a tab or a texture maker the pixels are dropped. Pages and thumbnails have different
  // tests for a late result: a page goes by its serial, a thumbnail by the rotation it was drawn
  // for.
  void operator()(reply::Rendered& r) {
    DocumentTab* tab = app.find_tab(r.doc);
    TextureMaker* textures = ui.texture_maker();
    if (tab == nullptr || textures == nullptr) return;
    if (r.kind == RenderKind::Page) {
      auto stored = tab->page_textures.find(r.page);
      // An older picture must not replace a newer one. With serial 7 stored, a reply with 5 is
      // dropped, while 7 or 8 replaces it.
      if (stored != tab->page_textures.end() && stored->second.serial > r.serial) return;
      Texture texture = textures->create_texture(r.width, r.height, r.rgba.data());
      tab->page_textures[r.page] = PageTexture{r.serial, std::move(texture)};
      startup_step(StartupStep::PageTextureUploaded);
    } else if (r.rotation == tab->rotation) {
      tab->thumbnails[r.page] = textures->create_texture(r.width, r.height, r.rgba.data());
    }
  }

  // The query is stored with its hits, so the tab knows which search they answer. The current hit
  // goes back to 0 to match the jump to the first hit; without hits the view stays where it is.
  void operator()(reply::SearchResults& r) {
    DocumentTab* tab = app.find_tab(r.doc);
    if (tab == nullptr) return;
    tab->search_pending = false;
    tab->current_hit = 0;
    tab->search_results_query = std::move(r.query);
    tab->search_hits = std::move(r.hits);
    if (!tab->search_hits.empty()) go_to_page(*tab, tab->search_hits.front().page);
  }

  // Needs no tab: the text still reaches the clipboard when the document has been closed
  // meanwhile.
  void operator()(reply::PageText& r) {
    copy_text_with_status(app, ui, r.text, format_text(kPageTextSubject, r.page + 1));
  }

  void operator()(reply::PageChars& r) {
    if (DocumentTab* tab = app.find_tab(r.doc)) tab->page_chars[r.page] = std::move(r.chars);
  }

  void operator()(reply::Snapshot& r) {
    // An area whose state went back to None while the worker was busy is not revived. The image is
    // copied in either case, even without a tab.
    if (DocumentTab* tab = app.find_tab(r.doc); tab != nullptr && tab->snapshot.state != SnapshotState::None) {
      tab->snapshot.state = SnapshotState::Present;
    }
    if (!r.result) {
      app.status_text = format_text(kAreaFailed, r.result.error());
      return;
    }
    // The clipboard's thread encodes the image; its outcome sets the status
    // line when it arrives (drain_image_copies).
    Result<void> handed = app.image_copies.start(std::move(*r.result));
    if (!handed) app.status_text = format_text(kAreaFailed, handed.error().to_string());
  }

  void operator()(reply::PrintProgress& r) { app.print_progress = std::make_pair(r.done, r.total); }

  void operator()(reply::PrintFinished& r) {
    // The progress is cleared before the outcome is looked at, so it disappears after success,
    // failure and cancelling alike.
    app.print_progress.reset();
    if (auto* done = std::get_if<reply::PrintSucceeded>(&r.outcome)) {
      app.status_text = format_text(kPagesPrinted, done->pages);
    } else {
      // Cancelling arrives as a PrintFailed with its flag set, so the flag is tested before the
      // error text is used.
      const auto& failed = std::get<reply::PrintFailed>(r.outcome);
      app.status_text = failed.cancelled ? kPrintCancelled.str() : format_text(kPrintFailed, failed.error);
    }
  }

  void operator()(reply::EngineFailed& r) { app.engine_error = std::move(r.message); }

  // The page's marks are stored and a new listing is requested even when the change failed. Only a
  // successful change makes the tab dirty, advances the render generation and drops the thumbnail.
  void operator()(reply::MarksChanged& r) {
    DocumentTab* tab = app.find_tab(r.doc);
    if (tab == nullptr) return;
    tab->page_marks[r.page] = std::move(r.marks);
    app.engine.send_engine_command(cmd::ListAllMarks{r.doc});
    if (!r.outcome) {
      app.status_text = format_text(kMarkFailed, r.outcome.error());
      return;
    }
    tab->dirty = true;
    tab->render_generation += 1;
    drop_thumbnail(*tab, r.page);
    const std::uint64_t index = r.outcome->annot_index;
    switch (r.outcome->change) {
      case MarkChange::Added:
        // An undo entry is a pair of page and annotation index. The index is only good until an
        // earlier annotation of that page is removed, which the Removed case corrects.
        tab->undo_marks.emplace_back(r.page, index);
        app.status_text = kMarked.str();
        break;
      case MarkChange::Removed: {
        auto& undo = tab->undo_marks;
        std::vector<std::uint64_t> gone = r.outcome->also_removed;  // the mark's popups went with it
        gone.push_back(index);
        // Entries of removed annotations must go before the others shift. Say the undo list holds
        // 4, 6 and 9 for this page and mark 6 goes with its popup 7. Erasing leaves 4 and 9, and
        // the shift then turns 9 into 7. In the reverse order that new 7 would be taken for the
        // popup and lost.
        for (std::uint64_t at : gone) std::erase(undo, std::make_pair(r.page, at));
        // Later annotations of the page moved down by one for each removed before them.
        for (auto& [page, annot] : undo) {
          if (page != r.page) continue;
          // The indices in gone date from before the removal, so they are compared with the
          // entry's old index: for 9 both 6 and 7 count, for 4 neither does.
          const auto before = std::ranges::count_if(gone, [&](std::uint64_t at) { return at < annot; });
          annot -= static_cast<std::uint64_t>(before);
        }
        app.status_text = kMarkRemoved.str();
        break;
      }
      case MarkChange::Edited:
        app.status_text = kNoteChanged.str();
        break;
    }
  }

  void operator()(reply::PageMarks& r) {
    if (DocumentTab* tab = app.find_tab(r.doc)) tab->page_marks[r.page] = std::move(r.marks);
  }

  void operator()(reply::AllMarks& r) {
    if (DocumentTab* tab = app.find_tab(r.doc)) {
      tab->all_marks = std::move(r.marks);
      // The cards belong to the list just replaced, so they start afresh with the new one.
      tab->comment_cards = {};
    }
  }

  // A failed save, a saved copy and a save in place end differently. Only the last one clears the
  // dirty flag and may go on to close the tab or the window.
  void operator()(reply::Saved& r) {
    DocumentTab* tab = app.find_tab(r.doc);
    if (tab == nullptr) return;
    if (r.error) {
      tab->saving = false;
      // Both wishes are cancelled, since closing the tab or leaving the program now would lose the
      // unsaved marks. The exit is called off for all tabs, not just this one.
      tab->close_after_save = false;
      app.exit_after_saves = false;
      // The marks stay, and the tab stays unsaved, for Save a copy.
      app.status_text = r.file_changed ? format_text(kFileChanged, tab->title) : format_text(kSaveFailed, *r.error);
      return;
    }
    // A copy leaves the tab's own file as it was, so the tab stays dirty.
    if (!r.in_place) {
      app.status_text = format_text(kCopySaved, path_to_text(r.path));
      return;
    }
    tab->dirty = false;
    tab->saving = false;
    tab->render_generation += 1;
    app.status_text = format_text(kSaved, path_to_text(r.path));
    if (tab->close_after_save) {
      // close_tab wants an index, which is the pointer's distance from the start of app.tabs.
      // Closing may move or destroy the element, so tab must not be used after this call.
      const auto index = static_cast<std::uint64_t>(tab - app.tabs.data());
      app.close_tab(index);
    }
    // Each finished save in place repeats this test, so the last of several saves closes the
    // window. An empty tab list passes too, as when close_after_save has just closed the only tab.
    if (app.exit_after_saves &&
        std::none_of(app.tabs.begin(), app.tabs.end(), [](const DocumentTab& t) { return t.dirty || t.saving; })) {
      // The confirmation is set before the window is asked to close.
      app.exit_confirmed = true;
      ui.close_window();
    }
  }

  void operator()(reply::FormFields& r) {
    if (DocumentTab* tab = app.find_tab(r.doc)) tab->form_fields[r.page] = std::move(r.fields);
  }

  void operator()(reply::FormFieldSet& r) {
    DocumentTab* tab = app.find_tab(r.doc);
    if (tab == nullptr) return;
    // Cleared before the error test, so a refused value does not leave the field change pending.
    tab->field_change_pending = false;
    if (r.error) {
      app.status_text = format_text(kFillFailed, *r.error);
      return;
    }
    tab->dirty = true;
    tab->render_generation += 1;
    drop_thumbnail(*tab, r.page);
    // The fields of every page are dropped, along with the record of which were requested, whereas
    // only the changed page loses its thumbnail.
    tab->form_fields.clear();
    tab->fields_requested.clear();
    app.status_text = kFilled.str();
  }
};

// An empty text counts as blank. The second test runs only when some character is not one of these
// six, and catches texts of which trimmed_query leaves nothing.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  }) || trimmed_query(text).empty();
}

}  // namespace

// The reply is taken by value, so the handlers can move from it without touching the caller's
// object.
void apply_engine_reply(AppState& app, UiContext& ui, EngineReply reply) { std::visit(Apply{app, ui}, reply); }

void drain_engine_replies(AppState& app, UiContext& ui) {
  for (;;) {
    TryRecv<EngineReply> next = app.engine.replies.try_recv();
    if (!next.value) break;
    apply_engine_reply(app, ui, std::move(*next.value));
  }
  // Runs after the queue is empty, so a document whose Opened has just been applied is no longer
  // Loading and is not reported as slow.
  report_slow_opens(app, std::chrono::steady_clock::now());
}

void report_slow_opens(AppState& app, std::chrono::steady_clock::time_point now) {
  for (DocumentTab& tab : app.tabs) {
    if (tab.load_state.kind != LoadState::Kind::Loading) continue;
    // Time spent in the password dialog is the user's, not the engine's.
    if (waiting_for_password(app, tab.doc_id)) tab.waiting_since = now;
    // Each tab is reported once. At exactly five seconds the notice already appears; when several
    // tabs are due in one call, the last one's text stays.
    if (tab.slow_open_reported || now - tab.waiting_since < kSlowOpen) continue;
    tab.slow_open_reported = true;
    app.status_text = format_text(kSlowOpenNotice, tab.title, kSlowOpen.count());
  }
}

void copy_text_with_status(AppState& app, UiContext& ui, const std::string& text, const std::string& subject) {
  if (blank(text)) {
    app.status_text = format_text(kEmpty, subject);
    return;
  }
  ui.copy_text(text);
  app.status_text = format_text(kCopied, subject);
}

void send_due_mark_listings(AppState& app) {
  for (DocumentTab& tab : app.tabs) {
    if (!tab.marks_listing_due) continue;
    // Cleared as the command goes out, so each flag leads to one listing.
    tab.marks_listing_due = false;
    app.engine.send_engine_command(cmd::ListAllMarks{tab.doc_id});
  }
}

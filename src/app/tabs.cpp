// Opening, closing and saving documents in tabs. The worker does the work;
// these only send the commands and record what was asked for.
#include <algorithm>

#include "app/app_state.h"
#include "app/paths.h"
#include "app/recent_files.h"
#include "platform/durable_file.h"
#include "platform/glyph_set.h"
#include "text.h"

namespace {
constexpr Text kSaving{"Saving {}…", "Menyimpan {}…"};
constexpr Text kSameFile{
    "That is the same file — no copy was made. To write the marks into it, use Save (Ctrl+S).",
    "Itu berkas yang sama — salinan tidak dibuat. Untuk menyimpan tanda ke dalamnya, pakai Simpan (Ctrl+S)."};
constexpr Text kSavingCopy{"Saving a copy with the marks…", "Menyimpan salinan beserta tandanya…"};
}

void AppState::open_document(Path path) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (same_path(tabs[i].path, path)) {
      active_tab = i;
      return;
    }
  }
  const DocId doc = next_doc_id++;
  if (!opens_sent_ahead.empty() && opens_sent_ahead.front().first == doc && opens_sent_ahead.front().second == path)
    opens_sent_ahead.erase(opens_sent_ahead.begin());
  else
    engine.send_engine_command(cmd::Open{doc, std::nullopt, path});
  std::string title = path_title(path);
  // The tab's views draw it from the next frame on; the window title is the
  // window manager's to draw.
  request_glyphs(title);
  tabs.emplace_back(path, std::move(title), doc);
  active_tab = tabs.size() - 1;
  add_recent_file(recent_files, path);
  add_recent_file(recent_files_opened, path);
  forget_recent_file(recent_files_removed, path);
  save_recent_files(recent_files, recent_files_removed, recent_files_opened);
}

void AppState::close_tab(std::uint64_t index) {
  if (index >= tabs.size()) return;
  remember_position(index);
  positions.save();
  DocumentTab tab = std::move(tabs[index]);
  tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(index));
  engine.send_engine_command(cmd::Close{tab.doc_id});
  active_tab = tabs.empty() ? 0 : std::min<std::uint64_t>(active_tab, tabs.size() - 1);
  // `tab` goes here with its textures and caches.
}

void AppState::save_document(DocId doc) {
  DocumentTab* tab = find_tab(doc);
  if (!tab) return;
  tab->saving = true;
  engine.send_engine_command(cmd::Save{true, doc, tab->path});
  status_text = format_text(kSaving, tab->title);
}

void AppState::save_copy(DocId doc, const Path& to) {
  DocumentTab* tab = find_tab(doc);
  if (!tab) return;
  // The same file by identity, not by spelling: a relative path, a link or
  // a doubled separator all reach the document's own file.
  if (same_file(to, tab->path)) {
    status_text = kSameFile.str();
  } else if (tab->dirty) {
    engine.send_engine_command(cmd::Save{false, doc, to});
    status_text = kSavingCopy.str();
  } else {
    file_copies.start(tab->path, to);
  }
}

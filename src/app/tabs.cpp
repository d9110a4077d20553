// Opening, closing and saving documents in tabs. The worker does the work;
// these only send the commands and record what was asked for.
#include <algorithm>

#include "app/app_state.h"
#include "app/paths.h"
#include "app/recent_files.h"
#include "platform/glyph_set.h"
#include "text.h"

namespace {
constexpr Text kSaving{"Saving {}…", "Menyimpan {}…"};
}

void AppState::open_document(Path path) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (same_path(tabs[i].path, path)) {
      active_tab = i;
      return;
    }
  }
  const DocId doc = next_doc_id++;
  engine.send_engine_command(cmd::Open{doc, std::nullopt, path});
  std::string title = path_title(path);
  // The tab's views draw it from the next frame on; the window title is the
  // window manager's to draw.
  request_glyphs(title);
  tabs.emplace_back(path, std::move(title), doc);
  active_tab = tabs.size() - 1;
  add_recent_file(recent_files, path);
  save_recent_files(recent_files);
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

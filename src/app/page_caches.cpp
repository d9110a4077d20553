/*
 * Asks the engine for what the drawn pages need and forgets the per-page lists of pages far from
 * them. The requested sets remember what was asked: an entry stops a second request, so it has to
 * go together with its data, or a page that comes back would stay empty. Images go by the render
 * generation instead and are not dropped here.
 */
#include "app/page_caches.h"

#include <algorithm>

namespace {

// Each page's marks, characters and form fields are asked for once.
void request_once(std::unordered_set<std::uint16_t>& requested, std::uint16_t page, EngineClient& engine,
                  EngineCommand command) {
  // The insert both tests and records the request: a page already in the set sends nothing.
  if (requested.insert(page).second) engine.send_engine_command(std::move(command));
}

// A texture from an older generation does not stop the request. The width is no part of the key,
// so a new width alone asks for nothing until the generation changes.
void request_page_image(DocumentTab& tab, EngineClient& engine, std::uint16_t page, std::uint32_t width) {
  const auto found = tab.page_textures.find(page);
  if (found != tab.page_textures.end() && found->second.serial == tab.render_generation) return;
  const RenderKey key{tab.render_generation, page, RenderKind::Page};
  if (!tab.requested_renders.insert(key).second) return;
  engine.send_engine_command(cmd::RenderPage{
      .kind = RenderKind::Page,
      .page = page,
      .rotation = tab.rotation,
      .width = width,
      .doc = tab.doc_id,
      .serial = tab.render_generation,
  });
}

}  // namespace

void request_page_data(DocumentTab& tab, EngineClient& engine, const std::vector<PageNeeds>& needs) {
  for (const PageNeeds& need : needs) {
    request_page_image(tab, engine, need.page, need.image_width);
    request_once(tab.marks_requested, need.page, engine, cmd::ListPageMarks{need.page, tab.doc_id});
    if (need.chars) request_once(tab.chars_requested, need.page, engine, cmd::PageChars{need.page, tab.doc_id});
    // Every page's fields are asked for, whatever the tool and rotation.
    request_once(tab.fields_requested, need.page, engine, cmd::ListFormFields{need.page, tab.doc_id});
  }
}

void drop_far_page_caches(DocumentTab& tab, std::uint16_t smallest_drawn, std::uint16_t largest_drawn, int margin) {
  // Worked out as int, so neither end wraps at the limits of a 16-bit page: pages 3 to 5 with a
  // margin of 8 keep 0 to 13.
  const int lo = std::max(0, static_cast<int>(smallest_drawn) - margin);
  const int hi = static_cast<int>(largest_drawn) + margin;
  const auto far = [&](std::uint16_t page) { return page < lo || page > hi; };
  const auto far_entry = [&](const auto& entry) { return far(entry.first); };
  std::erase_if(tab.page_chars, far_entry);
  std::erase_if(tab.chars_requested, far);
  std::erase_if(tab.page_marks, far_entry);
  std::erase_if(tab.marks_requested, far);
  const auto far_and_not_edited = [&](std::uint16_t page) {
    return far(page) && !(tab.field_edit && tab.field_edit->page == page);
  };
  std::erase_if(tab.form_fields, [&](const auto& entry) { return far_and_not_edited(entry.first); });
  std::erase_if(tab.fields_requested, far_and_not_edited);
}

#pragma once
// Page images are opaque: a back end can draw them without blending, and one
// shown at exactly its own pixel size with nearest sampling, which on a
// software rasteriser saves most of what a page costs. The document view puts
// these two draw-list callbacks around such an image; the OpenGL back end
// runs them, the Vulkan back end recognises them and switches its pipeline.
struct ImDrawList;
struct ImDrawCmd;

// Before the image. The command's user data, when not null, is the image's
// texture id: it is shown at its own size and may be sampled nearest.
void opaque_image_begin(const ImDrawList* list, const ImDrawCmd* command);
// After the image: blending (and the texture's linear sampling) again.
void opaque_image_end(const ImDrawList* list, const ImDrawCmd* command);

// Whether a draw-list callback is one of the two above, whose effect depends
// only on their user data (so frames holding them can still be compared).
bool is_opaque_image_callback(const void* callback);

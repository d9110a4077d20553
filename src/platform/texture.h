#pragma once
// A GPU texture made by the renderer from RGBA bytes. It owns its id and
// gives it back to the renderer that made it when it goes.
#include <cstdint>
#include <functional>
#include <utility>

// The toolkit's texture id, spelled without its header so that the model
// that holds textures needs none (Dear ImGui's ImTextureID is void*; the
// document view checks that they agree).
using TextureId = void*;

class Texture {
 public:
  using Release = std::function<void(TextureId)>;

  Texture() = default;
  Texture(TextureId id, std::uint32_t width, std::uint32_t height, Release release)
      : id_(id), width_(width), height_(height), release_(std::move(release)) {}
  Texture(Texture&& other) noexcept { swap(other); }
  Texture& operator=(Texture&& other) noexcept {
    if (this != &other) {
      Texture old(std::move(*this));
      swap(other);
    }
    return *this;
  }
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture() {
    if (release_ && id_) release_(id_);
  }

  TextureId id() const { return id_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  explicit operator bool() const { return id_ != nullptr; }

 private:
  void swap(Texture& other) noexcept {
    std::swap(id_, other.id_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(release_, other.release_);
  }
  TextureId id_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  Release release_;
};

// What makes textures: the active renderer in the program, a trivial one in tests.
class TextureMaker {
 public:
  virtual ~TextureMaker() = default;
  // RGBA, not premultiplied; linear filtering, clamped, no mipmaps.
  virtual Texture create_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) = 0;
};

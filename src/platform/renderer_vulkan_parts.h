#pragma once
// The pieces of the Vulkan renderer: the device and its surface, the swapchain,
// buffers and the texture store. Only the renderer_vulkan*.cpp files use them.
#include <SDL.h>
#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "error.h"

namespace vulkan_backend {

// "vkCreateInstance returned VK_ERROR_INCOMPATIBLE_DRIVER".
Error call_error(const char* call, VkResult result);
const char* result_name(VkResult result);

struct Device {
  VkInstance instance = VK_NULL_HANDLE;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  VkQueue queue = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties memory{};
  VkPhysicalDeviceLimits limits{};
  std::string name;
};

// Instance (with the window system's extensions), surface, a device whose
// queue draws and presents to that surface. On failure, whatever was made
// stays in `out` for destroy_device. Each error names the step that failed.
Result<void> create_device(SDL_Window* window, Device& out);
void destroy_device(Device& device);

Result<std::uint32_t> find_memory_type(const Device& device, std::uint32_t type_bits, VkMemoryPropertyFlags wanted);

struct Buffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize size = 0;
  void* mapped = nullptr;
};

// A host-visible, coherent, persistently mapped buffer.
Result<Buffer> create_host_buffer(const Device& device, VkDeviceSize size, VkBufferUsageFlags usage);
void destroy_buffer(const Device& device, Buffer& buffer);

Result<VkSurfaceFormatKHR> choose_surface_format(const Device& device);

struct Swapchain {
  VkSwapchainKHR handle = VK_NULL_HANDLE;
  VkExtent2D extent{};
  std::vector<VkImage> images;
  std::vector<VkImageView> views;
  std::vector<VkFramebuffer> framebuffers;
  // One per image: the drawing into that image finished; the present waits on it.
  std::vector<VkSemaphore> rendered;
};

// (Re)builds the swapchain for the window's drawable size. The device must be
// idle. Leaves `swapchain` empty (no handle) when the surface is 0 x 0, as it
// is while the window is minimised.
Result<void> build_swapchain(const Device& device, VkRenderPass render_pass, VkSurfaceFormatKHR format,
                             VkExtent2D drawable, Swapchain& swapchain);
void destroy_swapchain(const Device& device, Swapchain& swapchain);

// A texture on the device: its image, view and the descriptor set that binds it.
struct GpuTexture {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  // 0 while in use; once released, the serial of the last frame that may draw it.
  std::uint64_t retire_after = 0;
};

// Makes textures and keeps released ones until no frame that may draw them is
// still on the device. Frames are numbered by a serial that the renderer
// counts; a texture retired "after serial N" goes once frame N has completed.
class TextureStore {
 public:
  Result<void> init(const Device* device);
  // After vkDeviceWaitIdle: destroys every texture, retired or not.
  void destroy();

  VkDescriptorSetLayout layout() const { return layout_; }
  Result<GpuTexture*> create(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);
  void retire(GpuTexture* texture, std::uint64_t after_serial);
  // Destroys the retired textures whose frames have all completed.
  void collect(std::uint64_t completed_serial);

  // True for a texture of this store that is not yet destroyed (released
  // ones stay drawable until their frames are done).
  bool contains(const GpuTexture* texture) const { return all_.count(const_cast<GpuTexture*>(texture)) != 0; }
  std::size_t retired_count() const { return retired_.size(); }

 private:
  Result<void> upload(GpuTexture& texture, std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);
  Result<void> allocate_set(GpuTexture& texture);
  void free_texture(GpuTexture* texture);

  const Device* device_ = nullptr;
  VkSampler sampler_ = VK_NULL_HANDLE;
  VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
  std::vector<VkDescriptorPool> pools_;
  VkCommandPool upload_pool_ = VK_NULL_HANDLE;
  VkCommandBuffer upload_commands_ = VK_NULL_HANDLE;
  VkFence upload_fence_ = VK_NULL_HANDLE;
  std::unordered_set<GpuTexture*> all_;  // in use and retired
  std::vector<GpuTexture*> retired_;
};

}  // namespace vulkan_backend

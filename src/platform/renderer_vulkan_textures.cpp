// Textures of the Vulkan renderer: upload through a staging buffer, one
// descriptor set each, and a destroy that waits for the frames that drew them.
#include <algorithm>
#include <cstring>
#include <fmt/format.h>

#include "platform/renderer_vulkan_parts.h"

namespace vulkan_backend {

namespace {
// Turns RGBA pixels into images that the fragment shader can sample. init comes first and makes
// the objects that textures share: the sampler, the set layout, and one command buffer and fence
// for uploads. create enters a finished texture in all_, retire also lists it in retired_, and
// collect takes it out of both and frees it. destroy frees what is left in all_ and then the
// shared objects. Descriptor pools of this many sets are added on demand, so the number is a
// growth step and not a limit on textures.
constexpr std::uint32_t sets_per_pool = 256;
}

// The pointer is kept, so the Device must outlive the store's use of it. It is set before anything
// is made, so after a failure here destroy can release the objects created so far.
Result<void> TextureStore::init(const Device* device) {
  device_ = device;
  VkDevice dev = device->device;

  VkSamplerCreateInfo sampler{};
  sampler.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  sampler.magFilter = VK_FILTER_LINEAR;
  sampler.minFilter = VK_FILTER_LINEAR;
  sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  // Clamping keeps linear filtering at an edge from blending in pixels of the opposite side.
  sampler.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  sampler.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  // The images have a single mip level, so the level of detail is held at 0.
  sampler.minLod = 0.0f;
  sampler.maxLod = 0.0f;
  sampler.maxAnisotropy = 1.0f;
  if (VkResult r = vkCreateSampler(dev, &sampler, nullptr, &sampler_); r != VK_SUCCESS)
    return fail(call_error("vkCreateSampler", r));

  VkDescriptorSetLayoutBinding binding{};
  binding.binding = 0;
  binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  binding.descriptorCount = 1;
  binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
  // The sampler is built into the layout. That is why create writes only an image view into each
  // set, and why destroy removes the layout before the sampler.
  binding.pImmutableSamplers = &sampler_;
  VkDescriptorSetLayoutCreateInfo layout{};
  layout.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
  layout.bindingCount = 1;
  layout.pBindings = &binding;
  if (VkResult r = vkCreateDescriptorSetLayout(dev, &layout, nullptr, &layout_); r != VK_SUCCESS)
    return fail(call_error("vkCreateDescriptorSetLayout", r));

  VkCommandPoolCreateInfo pool{};
  pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  // Lets upload reset its one command buffer without resetting the whole pool.
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  // Command buffers of a pool may only be submitted to queues of the pool's family, and uploads go
  // to the device's one queue.
  pool.queueFamilyIndex = device->queue_family;
  if (VkResult r = vkCreateCommandPool(dev, &pool, nullptr, &upload_pool_); r != VK_SUCCESS)
    return fail(call_error("vkCreateCommandPool", r));
  VkCommandBufferAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  alloc.commandPool = upload_pool_;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  if (VkResult r = vkAllocateCommandBuffers(dev, &alloc, &upload_commands_); r != VK_SUCCESS)
    return fail(call_error("vkAllocateCommandBuffers", r));
  VkFenceCreateInfo fence{};
  // Made unsignalled, as vkQueueSubmit requires. upload puts it back in that state after each use.
  fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  if (VkResult r = vkCreateFence(dev, &fence, nullptr, &upload_fence_); r != VK_SUCCESS)
    return fail(call_error("vkCreateFence", r));
  return {};
}

// Does nothing before init or on a second call, as device_ is null then.
void TextureStore::destroy() {
  if (!device_) return;
  VkDevice dev = device_->device;
  // Retired textures are still in all_, so this loop covers them. Going through retired_ as well
  // would delete them twice.
  for (GpuTexture* texture : all_) free_texture(texture);
  all_.clear();
  retired_.clear();
  // The pools go after the textures because free_texture hands each set back to its pool.
  for (VkDescriptorPool pool : pools_) vkDestroyDescriptorPool(dev, pool, nullptr);
  pools_.clear();
  if (upload_fence_) vkDestroyFence(dev, upload_fence_, nullptr);
  // This also frees upload_commands_, which only needs its handle cleared below.
  if (upload_pool_) vkDestroyCommandPool(dev, upload_pool_, nullptr);
  if (layout_) vkDestroyDescriptorSetLayout(dev, layout_, nullptr);
  if (sampler_) vkDestroySampler(dev, sampler_, nullptr);
  upload_fence_ = VK_NULL_HANDLE;
  upload_pool_ = VK_NULL_HANDLE;
  upload_commands_ = VK_NULL_HANDLE;
  layout_ = VK_NULL_HANDLE;
  sampler_ = VK_NULL_HANDLE;
  device_ = nullptr;
}

// Accepts a half-built texture, since create calls it on failure, and skips handles that are null.
// It leaves all_ and retired_ alone, so callers must remove the pointer from them.
void TextureStore::free_texture(GpuTexture* texture) {
  VkDevice dev = device_->device;
  if (texture->set) vkFreeDescriptorSets(dev, texture->pool, 1, &texture->set);
  if (texture->view) vkDestroyImageView(dev, texture->view, nullptr);
  if (texture->image) vkDestroyImage(dev, texture->image, nullptr);
  if (texture->memory) vkFreeMemory(dev, texture->memory, nullptr);
  delete texture;
}

// The pool is stored beside the set because freeing a set needs its pool. Pools stay until
// destroy, so places freed by collect can be used again. When 256 live textures fill the only
// pool, the next one adds a second.
Result<void> TextureStore::allocate_set(GpuTexture& texture) {
  VkDescriptorSetAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = &layout_;
  // Try the existing pools, newest first; add a pool when they are all full.
  for (auto it = pools_.rbegin(); it != pools_.rend(); ++it) {
    alloc.descriptorPool = *it;
    VkResult r = vkAllocateDescriptorSets(device_->device, &alloc, &texture.set);
    if (r == VK_SUCCESS) {
      texture.pool = *it;
      return {};
    }
    // These two results mean only that this pool cannot serve the request, so the next one is
    // tried. Another pool would not help with other errors, such as lost device or lack of memory.
    if (r != VK_ERROR_OUT_OF_POOL_MEMORY && r != VK_ERROR_FRAGMENTED_POOL)
      return fail(call_error("vkAllocateDescriptorSets", r));
  }
  VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, sets_per_pool};
  VkDescriptorPoolCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  // Without this flag free_texture could not return single sets to the pool.
  info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  info.maxSets = sets_per_pool;
  info.poolSizeCount = 1;
  info.pPoolSizes = &size;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  if (VkResult r = vkCreateDescriptorPool(device_->device, &info, nullptr, &pool); r != VK_SUCCESS)
    return fail(call_error("vkCreateDescriptorPool", r));
  pools_.push_back(pool);
  alloc.descriptorPool = pool;
  if (VkResult r = vkAllocateDescriptorSets(device_->device, &alloc, &texture.set); r != VK_SUCCESS) {
    texture.set = VK_NULL_HANDLE;
    return fail(call_error("vkAllocateDescriptorSets", r));
  }
  texture.pool = pool;
  return {};
}

// rgba must hold width * height * 4 bytes with no padding between rows. The store owns the
// returned texture, so callers give it up through retire and never delete it. It enters all_ only
// after the upload, so contains is false for an unfinished one.
Result<GpuTexture*> TextureStore::create(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
  if (width == 0 || height == 0 || !rgba) return fail("a texture needs pixels");
  if (width > device_->limits.maxImageDimension2D || height > device_->limits.maxImageDimension2D)
    return fail(fmt::format("a {} x {} texture exceeds the device's limit of {}", width, height,
                            device_->limits.maxImageDimension2D));
  VkDevice dev = device_->device;
  auto* texture = new GpuTexture;
  // Every failure from here on must leave through this, or the texture and the handles it already
  // holds would leak.
  auto give_up = [&](Error error) -> Result<GpuTexture*> {
    free_texture(texture);
    return fail(std::move(error));
  };

  VkImageCreateInfo image{};
  image.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  image.imageType = VK_IMAGE_TYPE_2D;
  image.format = VK_FORMAT_R8G8B8A8_UNORM;
  image.extent = {width, height, 1};
  image.mipLevels = 1;
  image.arrayLayers = 1;
  image.samples = VK_SAMPLE_COUNT_1_BIT;
  // Optimal tiling has a layout private to the driver, so the pixels cannot be written in directly
  // and upload copies them from a buffer.
  image.tiling = VK_IMAGE_TILING_OPTIMAL;
  image.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  image.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (VkResult r = vkCreateImage(dev, &image, nullptr, &texture->image); r != VK_SUCCESS) {
    texture->image = VK_NULL_HANDLE;
    return give_up(call_error("vkCreateImage", r));
  }
  VkMemoryRequirements needs;
  vkGetImageMemoryRequirements(dev, texture->image, &needs);
  auto type = find_memory_type(*device_, needs.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  // Device-local memory is only a preference. Wanting no flags accepts the first type that the
  // image allows.
  if (!type) type = find_memory_type(*device_, needs.memoryTypeBits, 0);
  if (!type) return give_up(type.error());
  VkMemoryAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  alloc.allocationSize = needs.size;
  alloc.memoryTypeIndex = *type;
  if (VkResult r = vkAllocateMemory(dev, &alloc, nullptr, &texture->memory); r != VK_SUCCESS) {
    texture->memory = VK_NULL_HANDLE;
    return give_up(call_error("vkAllocateMemory", r));
  }
  if (VkResult r = vkBindImageMemory(dev, texture->image, texture->memory, 0); r != VK_SUCCESS)
    return give_up(call_error("vkBindImageMemory", r));

  VkImageViewCreateInfo view{};
  view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  view.image = texture->image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = VK_FORMAT_R8G8B8A8_UNORM;
  view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  if (VkResult r = vkCreateImageView(dev, &view, nullptr, &texture->view); r != VK_SUCCESS) {
    texture->view = VK_NULL_HANDLE;
    return give_up(call_error("vkCreateImageView", r));
  }
  if (auto r = allocate_set(*texture); !r) return give_up(r.error());
  VkDescriptorImageInfo image_info{};
  image_info.imageView = texture->view;
  // Must match the layout in which upload leaves the image. The set can be written before the
  // upload because nothing draws the texture until create has returned.
  image_info.imageLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  VkWriteDescriptorSet write{};
  write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  write.dstSet = texture->set;
  write.dstBinding = 0;
  write.descriptorCount = 1;
  write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  write.pImageInfo = &image_info;
  vkUpdateDescriptorSets(dev, 1, &write, 0, nullptr);

  if (auto r = upload(*texture, width, height, rgba); !r) return give_up(r.error());
  all_.insert(texture);
  return texture;
}

// Copies the pixels into the image and leaves it ready for the fragment
// shader. The upload is waited for here, so the staging buffer can go at once
// and the first frame that draws the texture sees all of it.
Result<void> TextureStore::upload(GpuTexture& texture, std::uint32_t width, std::uint32_t height,
                                  const std::uint8_t* rgba) {
  VkDevice dev = device_->device;
  // Widening the first factor makes the whole product 64-bit. 32768 x 32768 x 4 is 4294967296,
  // which would wrap to 0 in 32 bits.
  VkDeviceSize bytes = VkDeviceSize(width) * height * 4;
  auto staging = create_host_buffer(*device_, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
  if (!staging) return fail(staging.error());
  std::memcpy(staging->mapped, rgba, bytes);

  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  // There is one command buffer for all uploads. It can be recorded again because a successful
  // upload waits for the device before returning, but two uploads must not run at the same time.
  vkResetCommandBuffer(upload_commands_, 0);
  vkBeginCommandBuffer(upload_commands_, &begin);

  VkImageMemoryBarrier to_copy{};
  to_copy.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  to_copy.srcAccessMask = 0;
  to_copy.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  // An undefined old layout lets the driver drop the previous contents, which costs nothing here
  // because the copy overwrites the whole image.
  to_copy.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  to_copy.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  // Uploading and drawing use the same queue family, so ownership does not change hands.
  to_copy.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  to_copy.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  to_copy.image = texture.image;
  to_copy.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdPipelineBarrier(upload_commands_, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                       nullptr, 0, nullptr, 1, &to_copy);

  VkBufferImageCopy region{};
  // bufferRowLength and bufferImageHeight stay 0, which means tightly packed rows: a 100 pixel
  // wide image takes 400 bytes per row.
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {width, height, 1};
  vkCmdCopyBufferToImage(upload_commands_, staging->buffer, texture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                         &region);

  // The copy keeps the image, range and queue families. The new masks and layouts make the copied
  // pixels visible to fragment shader reads and move the image to the layout named in its
  // descriptor.
  VkImageMemoryBarrier to_read = to_copy;
  to_read.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  to_read.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
  to_read.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  to_read.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  vkCmdPipelineBarrier(upload_commands_, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0,
                       nullptr, 0, nullptr, 1, &to_read);
  vkEndCommandBuffer(upload_commands_);

  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &upload_commands_;
  VkResult r = vkQueueSubmit(device_->queue, 1, &submit, upload_fence_);
  if (r == VK_SUCCESS) r = vkWaitForFences(dev, 1, &upload_fence_, VK_TRUE, UINT64_MAX);
  // A signalled fence cannot be submitted again, so it is reset for the next upload.
  vkResetFences(dev, 1, &upload_fence_);
  destroy_buffer(*device_, *staging);
  if (r != VK_SUCCESS) return fail(call_error("uploading a texture", r));
  return {};
}

void TextureStore::retire(GpuTexture* texture, std::uint64_t after_serial) {
  // contains looks only at the pointer value and has to come first, since reading retire_after
  // through a pointer to a destroyed texture would be invalid. A null pointer is not in the set
  // and is ignored. A second call keeps the first serial.
  if (!contains(texture) || texture->retire_after != 0) return;  // not ours, or already released
  texture->retire_after = after_serial;
  retired_.push_back(texture);
}

void TextureStore::collect(std::uint64_t completed_serial) {
  // Moves the textures that must stay to the front. With completed_serial 7, one retired after
  // serial 8 stays, while those retired after 7 and 5 go. The order within retired_ may change,
  // which nothing here depends on.
  auto done = std::partition(retired_.begin(), retired_.end(),
                             [&](GpuTexture* texture) { return texture->retire_after > completed_serial; });
  for (auto it = done; it != retired_.end(); ++it) {
    // Taken out of all_ along with the free, so contains turns false for a pointer that no longer
    // leads to a texture.
    all_.erase(*it);
    free_texture(*it);
  }
  retired_.erase(done, retired_.end());
}

}  // namespace vulkan_backend

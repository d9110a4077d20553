// The Vulkan instance, window surface, device and swapchain.
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

#include "platform/renderer_vulkan_parts.h"

namespace vulkan_backend {

// Sets Vulkan up for one window and builds what drawing to it needs. create_device fills a shared
// Device in stages, each using handles the stage before it stored. Buffers and swapchains are then
// made from that Device and have to be destroyed before destroy_device runs, since they belong to
// its logical device. choose_surface_format picks the format that build_swapchain gives its
// images. The set-up and build steps report a failed Vulkan call through call_error, which takes
// the name of the code from the switch here, or a fixed text for a code not listed.
const char* result_name(VkResult result) {
  switch (result) {
    case VK_SUCCESS: return "VK_SUCCESS";
    case VK_NOT_READY: return "VK_NOT_READY";
    case VK_TIMEOUT: return "VK_TIMEOUT";
    case VK_INCOMPLETE: return "VK_INCOMPLETE";
    case VK_SUBOPTIMAL_KHR: return "VK_SUBOPTIMAL_KHR";
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_MEMORY_MAP_FAILED: return "VK_ERROR_MEMORY_MAP_FAILED";
    case VK_ERROR_LAYER_NOT_PRESENT: return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_TOO_MANY_OBJECTS: return "VK_ERROR_TOO_MANY_OBJECTS";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case VK_ERROR_FRAGMENTED_POOL: return "VK_ERROR_FRAGMENTED_POOL";
    case VK_ERROR_OUT_OF_POOL_MEMORY: return "VK_ERROR_OUT_OF_POOL_MEMORY";
    case VK_ERROR_SURFACE_LOST_KHR: return "VK_ERROR_SURFACE_LOST_KHR";
    case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR: return "VK_ERROR_NATIVE_WINDOW_IN_USE_KHR";
    case VK_ERROR_OUT_OF_DATE_KHR: return "VK_ERROR_OUT_OF_DATE_KHR";
    default: return "an unknown VkResult";
  }
}

// The number stands beside the name so that a code without a case in result_name can still be
// identified. A lost device, for instance, ends in "returned VK_ERROR_DEVICE_LOST (-4)".
Error call_error(const char* call, VkResult result) {
  return Error(fmt::format("{} returned {} ({})", call, result_name(result), static_cast<int>(result)));
}

namespace {

#ifndef NDEBUG
constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";

// Queries twice, first with a null array for the count and then with storage of that size.
// Anything but VK_SUCCESS counts as not installed, so a failed query means running without the
// layer. The check is needed because vkCreateInstance fails when it is asked for a layer that is
// absent.
bool validation_layer_installed() {
  std::uint32_t count = 0;
  if (vkEnumerateInstanceLayerProperties(&count, nullptr) != VK_SUCCESS) return false;
  std::vector<VkLayerProperties> layers(count);
  if (vkEnumerateInstanceLayerProperties(&count, layers.data()) != VK_SUCCESS) return false;
  return std::any_of(layers.begin(), layers.end(),
                     [](const VkLayerProperties& layer) { return std::strcmp(layer.layerName, validation_layer) == 0; });
}
#endif

// The extensions a surface needs differ between window systems, so SDL is asked for their names.
// An instance made without them could not create the window's surface afterwards.
Result<void> create_instance(SDL_Window* window, Device& out) {
  unsigned int count = 0;
  if (!SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr))
    return fail(fmt::format("SDL_Vulkan_GetInstanceExtensions failed: {}", SDL_GetError()));
  std::vector<const char*> extensions(count);
  if (!SDL_Vulkan_GetInstanceExtensions(window, &count, extensions.data()))
    return fail(fmt::format("SDL_Vulkan_GetInstanceExtensions failed: {}", SDL_GetError()));

  // Stays empty when NDEBUG is defined, which gives an enabledLayerCount of 0.
  std::vector<const char*> layers;
#ifndef NDEBUG
  // Debug builds check every call when the validation layer is installed.
  if (validation_layer_installed()) layers.push_back(validation_layer);
#endif

  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "Quillora";
  app.applicationVersion = VK_MAKE_VERSION(1, 9, 0);
  app.pEngineName = "Quillora";
  // Asking for 1.0 limits the renderer to core 1.0 calls plus the extensions enabled here and in
  // create_logical_device. Using anything newer means raising this first.
  app.apiVersion = VK_API_VERSION_1_0;

  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  if (VkResult r = vkCreateInstance(&info, nullptr, &out.instance); r != VK_SUCCESS) {
    // destroy_device decides by the handle what to destroy, so a failed creation must leave it
    // null. The surface and device handles are reset for the same reason.
    out.instance = VK_NULL_HANDLE;
    return fail(call_error("vkCreateInstance", r));
  }
  return {};
}

// Swapchains are an extension and not part of core Vulkan, so a device may lack them. A failed
// query counts as lacking them, which makes pick_physical_device pass over this device and go on
// to the next.
bool has_swapchain_extension(VkPhysicalDevice physical) {
  std::uint32_t count = 0;
  if (vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr) != VK_SUCCESS) return false;
  std::vector<VkExtensionProperties> extensions(count);
  if (vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, extensions.data()) != VK_SUCCESS) return false;
  return std::any_of(extensions.begin(), extensions.end(), [](const VkExtensionProperties& e) {
    return std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0;
  });
}

// Higher is preferred. Even the 0 for other kinds beats the starting rank of -1 in
// pick_physical_device, so such a device is still taken when it is the only one that fits.
int type_rank(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return 1;
    default: return 0;
  }
}

// The best device that has a queue family able to draw and present to the surface.
Result<void> pick_physical_device(Device& out) {
  std::uint32_t count = 0;
  if (VkResult r = vkEnumeratePhysicalDevices(out.instance, &count, nullptr); r != VK_SUCCESS)
    return fail(call_error("vkEnumeratePhysicalDevices", r));
  if (count == 0) return fail("no Vulkan device is available");
  std::vector<VkPhysicalDevice> physicals(count);
  // VK_INCOMPLETE means there were more devices than the array holds, for example because one
  // appeared between the two calls. Those that did fit are still usable.
  if (VkResult r = vkEnumeratePhysicalDevices(out.instance, &count, physicals.data()); r != VK_SUCCESS && r != VK_INCOMPLETE)
    return fail(call_error("vkEnumeratePhysicalDevices", r));

  // Starts below the lowest rank so that the first fitting device is taken. With an integrated
  // device (3) listed before two discrete ones (4), the first discrete one replaces it and the
  // second does not, because a tie is not greater.
  int best_rank = -1;
  for (VkPhysicalDevice physical : physicals) {
    if (!has_swapchain_extension(physical)) continue;
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physical, &properties);
    std::uint32_t family_count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
    std::vector<VkQueueFamilyProperties> families(family_count);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
    for (std::uint32_t i = 0; i < family_count; ++i) {
      // One family has to both draw and present, because Device holds a single queue. A graphics
      // family also supports transfers, so texture uploads can use the same queue.
      if (!(families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
      VkBool32 presents = VK_FALSE;
      if (vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, out.surface, &presents) != VK_SUCCESS || !presents) continue;
      int rank = type_rank(properties.deviceType);
      if (rank > best_rank) {
        // These fields are set together so that the family, limits and name describe the same
        // device as the handle.
        best_rank = rank;
        out.physical = physical;
        out.queue_family = i;
        out.limits = properties.limits;
        out.name = properties.deviceName;
      }
      // The rank depends on the device and not on the family, so a later family of this device
      // could not win. The first fitting one is enough.
      break;
    }
  }
  if (out.physical == VK_NULL_HANDLE)
    return fail(fmt::format("none of the {} Vulkan devices can draw to this window", count));
  // Stored once here for find_memory_type, which searches this table for each allocation.
  vkGetPhysicalDeviceMemoryProperties(out.physical, &out.memory);
  return {};
}

// Opens one queue of the family that pick_physical_device chose. pEnabledFeatures stays null, so
// no optional device feature is on, and a pipeline or sampler that needs one requires a change
// here.
Result<void> create_logical_device(Device& out) {
  float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{};
  queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  queue.queueFamilyIndex = out.queue_family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  const char* extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
  VkDeviceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = 1;
  info.ppEnabledExtensionNames = extensions;
  if (VkResult r = vkCreateDevice(out.physical, &info, nullptr, &out.device); r != VK_SUCCESS) {
    out.device = VK_NULL_HANDLE;
    return fail(call_error("vkCreateDevice", r));
  }
  // Index 0 is the only valid one, as queueCount is 1. The queue belongs to the device and has no
  // destroy call of its own.
  vkGetDeviceQueue(out.device, out.queue_family, 0, &out.queue);
  return {};
}

}  // namespace

// The surface comes before the choice of device because support for presenting is asked per
// surface. Pass a default Device: pick_physical_device reads a null physical handle as "nothing
// found", so a stale one would hide that failure.
Result<void> create_device(SDL_Window* window, Device& out) {
  if (auto r = create_instance(window, out); !r) return fail(std::move(r.error()).context("creating the Vulkan instance"));
  if (!SDL_Vulkan_CreateSurface(window, out.instance, &out.surface)) {
    out.surface = VK_NULL_HANDLE;
    return fail(Error(fmt::format("SDL_Vulkan_CreateSurface failed: {}", SDL_GetError()))
                    .context("making the Vulkan window surface"));
  }
  if (auto r = pick_physical_device(out); !r) return fail(std::move(r.error()).context("finding a Vulkan device"));
  if (auto r = create_logical_device(out); !r)
    return fail(std::move(r.error()).context(fmt::format("opening the Vulkan device {}", out.name)));
  return {};
}

// The instance goes last because the device and the surface were made from it. The null checks let
// this clean up after a create_device that stopped halfway. The device must have finished its work
// by now.
void destroy_device(Device& device) {
  if (device.device) vkDestroyDevice(device.device, nullptr);
  if (device.surface) vkDestroySurfaceKHR(device.instance, device.surface, nullptr);
  if (device.instance) vkDestroyInstance(device.instance, nullptr);
  // Clearing the handles makes a second call do nothing.
  device = Device{};
}

// Bit i of type_bits says whether memory type i is allowed, and a type must have all the wanted
// flags. With type_bits 0b0110, type 0 is skipped and types 1 and 2 are tested in that order. A
// wanted of 0 accepts the first allowed type.
Result<std::uint32_t> find_memory_type(const Device& device, std::uint32_t type_bits, VkMemoryPropertyFlags wanted) {
  for (std::uint32_t i = 0; i < device.memory.memoryTypeCount; ++i) {
    if ((type_bits & (1u << i)) && (device.memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
  }
  return fail("no suitable Vulkan memory type");
}

// The caller owns the result and releases it with destroy_buffer, since Buffer has no destructor.
// Vulkan requires size to be greater than 0.
Result<Buffer> create_host_buffer(const Device& device, VkDeviceSize size, VkBufferUsageFlags usage) {
  Buffer buffer;
  buffer.size = size;
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  info.size = size;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (VkResult r = vkCreateBuffer(device.device, &info, nullptr, &buffer.buffer); r != VK_SUCCESS)
    return fail(call_error("vkCreateBuffer", r));
  VkMemoryRequirements needs;
  vkGetBufferMemoryRequirements(device.device, buffer.buffer, &needs);
  auto type = find_memory_type(device, needs.memoryTypeBits,
                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  if (!type) {
    // The VkBuffer already exists at this point and would leak if the local were just dropped.
    destroy_buffer(device, buffer);
    return fail(type.error());
  }
  VkMemoryAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  // The driver may need more than was asked for, so its figure is allocated, while buffer.size
  // keeps the requested size.
  alloc.allocationSize = needs.size;
  alloc.memoryTypeIndex = *type;
  VkResult r = vkAllocateMemory(device.device, &alloc, nullptr, &buffer.memory);
  // Each step runs only if the one before succeeded, so r keeps the first failure and one clean-up
  // below serves all three calls.
  if (r == VK_SUCCESS) r = vkBindBufferMemory(device.device, buffer.buffer, buffer.memory, 0);
  if (r == VK_SUCCESS) r = vkMapMemory(device.device, buffer.memory, 0, VK_WHOLE_SIZE, 0, &buffer.mapped);
  if (r != VK_SUCCESS) {
    destroy_buffer(device, buffer);
    return fail(call_error("allocating buffer memory", r));
  }
  return buffer;
}

// Copes with a partly built buffer, as create_host_buffer uses it for its own failures. The device
// must have finished with the buffer.
void destroy_buffer(const Device& device, Buffer& buffer) {
  if (buffer.buffer) vkDestroyBuffer(device.device, buffer.buffer, nullptr);
  if (buffer.memory) vkFreeMemory(device.device, buffer.memory, nullptr);  // unmaps too
  buffer = Buffer{};
}

// The render pass given to build_swapchain has to be made for the format returned here, or the
// framebuffers would not be compatible with it.
Result<VkSurfaceFormatKHR> choose_surface_format(const Device& device) {
  std::uint32_t count = 0;
  if (VkResult r = vkGetPhysicalDeviceSurfaceFormatsKHR(device.physical, device.surface, &count, nullptr); r != VK_SUCCESS)
    return fail(call_error("vkGetPhysicalDeviceSurfaceFormatsKHR", r));
  std::vector<VkSurfaceFormatKHR> formats(count);
  if (VkResult r = vkGetPhysicalDeviceSurfaceFormatsKHR(device.physical, device.surface, &count, formats.data());
      r != VK_SUCCESS && r != VK_INCOMPLETE)
    return fail(call_error("vkGetPhysicalDeviceSurfaceFormatsKHR", r));
  if (formats.empty()) return fail("the window surface offers no pixel format");
  // ImGui's colours and blending are meant for a plain (not sRGB-encoding)
  // target, the same as the OpenGL back end's default framebuffer.
  for (VkFormat wanted : {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM}) {
    // The wanted format is the outer loop, so its order decides and not the surface's. If the
    // surface lists R8G8B8A8_UNORM before B8G8R8A8_UNORM, the B8G8R8A8 entry is still returned.
    for (const VkSurfaceFormatKHR& f : formats)
      if (f.format == wanted && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) return f;
  }
  // A single VK_FORMAT_UNDEFINED entry means that the surface has no preference. It cannot be used
  // as an image format itself, so a real one is named instead.
  if (formats.size() == 1 && formats[0].format == VK_FORMAT_UNDEFINED)
    return VkSurfaceFormatKHR{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  // Last resort: the first entry, whatever its encoding, so that drawing works even if the colours
  // come out differently.
  return formats[0];
}

// Framebuffers refer to the views and the views to the swapchain's images, so users go before what
// they use. The images themselves belong to the swapchain and are freed with it.
void destroy_swapchain(const Device& device, Swapchain& swapchain) {
  for (VkFramebuffer fb : swapchain.framebuffers) vkDestroyFramebuffer(device.device, fb, nullptr);
  for (VkImageView view : swapchain.views) vkDestroyImageView(device.device, view, nullptr);
  for (VkSemaphore s : swapchain.rendered) vkDestroySemaphore(device.device, s, nullptr);
  if (swapchain.handle) vkDestroySwapchainKHR(device.device, swapchain.handle, nullptr);
  swapchain = Swapchain{};
}

// If the capabilities query fails, the old swapchain stays in place. After that point it is given
// up, so a later failure leaves the swapchain empty.
Result<void> build_swapchain(const Device& device, VkRenderPass render_pass, VkSurfaceFormatKHR format,
                             VkExtent2D drawable, Swapchain& swapchain) {
  VkSurfaceCapabilitiesKHR caps;
  if (VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device.physical, device.surface, &caps); r != VK_SUCCESS)
    return fail(call_error("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", r));

  VkExtent2D extent = caps.currentExtent;
  // This special value means the window takes its size from the swapchain, so the drawable size is
  // used within the surface's limits. A width of 5000 with a maximum of 4096 becomes 4096.
  if (extent.width == 0xFFFFFFFFu) {
    extent.width = std::clamp(drawable.width, caps.minImageExtent.width, caps.maxImageExtent.width);
    extent.height = std::clamp(drawable.height, caps.minImageExtent.height, caps.maxImageExtent.height);
  }
  Swapchain old = std::move(swapchain);
  swapchain = Swapchain{};
  // Vulkan allows no swapchain of zero size. The drawable is tested too because the clamp can hide
  // a zero: 0 with a minimum of 1 becomes 1. This returns success, so callers must test the handle
  // before drawing.
  if (extent.width == 0 || extent.height == 0 || drawable.width == 0 || drawable.height == 0) {
    destroy_swapchain(device, old);
    return {};
  }

  // One more than the minimum lessens the wait for the driver to release an image. A maxImageCount
  // of 0 means no limit. A minimum of 2 and maximum of 3 gives 3; with both at 3, the 4 is cut
  // back to 3.
  std::uint32_t image_count = caps.minImageCount + 1;
  if (caps.maxImageCount > 0) image_count = std::min(image_count, caps.maxImageCount);
  // Opaque is preferred so that the alpha left in the image does not let the desktop show through.
  // A surface has to support at least one of the four modes, so the loop finds one when opaque is
  // missing.
  VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  if (!(caps.supportedCompositeAlpha & alpha)) {
    for (VkCompositeAlphaFlagBitsKHR a : {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
                                          VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR})
      if (caps.supportedCompositeAlpha & a) {
        alpha = a;
        break;
      }
  }

  VkSwapchainCreateInfoKHR info{};
  info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
  info.surface = device.surface;
  info.minImageCount = image_count;
  info.imageFormat = format.format;
  info.imageColorSpace = format.colorSpace;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = caps.currentTransform;
  info.compositeAlpha = alpha;
  // Frames are shown in order at the display's refresh, without tearing.
  info.presentMode = VK_PRESENT_MODE_FIFO_KHR;  // always available
  info.clipped = VK_TRUE;
  info.oldSwapchain = old.handle;
  VkResult r = vkCreateSwapchainKHR(device.device, &info, nullptr, &swapchain.handle);
  // The old swapchain has to exist until the create call has used it as oldSwapchain. It goes even
  // if that call failed, because being passed there retires it either way.
  destroy_swapchain(device, old);
  if (r != VK_SUCCESS) {
    swapchain.handle = VK_NULL_HANDLE;
    return fail(call_error("vkCreateSwapchainKHR", r));
  }
  swapchain.extent = extent;

  std::uint32_t count = 0;
  vkGetSwapchainImagesKHR(device.device, swapchain.handle, &count, nullptr);
  // The driver may make more images than minImageCount asked for, so everything per image follows
  // this count.
  swapchain.images.resize(count);
  if (r = vkGetSwapchainImagesKHR(device.device, swapchain.handle, &count, swapchain.images.data()); r != VK_SUCCESS) {
    destroy_swapchain(device, swapchain);
    return fail(call_error("vkGetSwapchainImagesKHR", r));
  }
  // Each pass adds one view, one framebuffer and one semaphore, so the index of an acquired image
  // selects the matching entry in all the lists.
  for (VkImage image : swapchain.images) {
    VkImageViewCreateInfo view_info{};
    view_info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    view_info.image = image;
    view_info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view_info.format = format.format;
    view_info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    if (r = vkCreateImageView(device.device, &view_info, nullptr, &view); r != VK_SUCCESS) {
      destroy_swapchain(device, swapchain);
      return fail(call_error("vkCreateImageView", r));
    }
    // Stored at once, so that destroy_swapchain finds it if a later step fails.
    swapchain.views.push_back(view);

    VkFramebufferCreateInfo fb_info{};
    fb_info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    fb_info.renderPass = render_pass;
    fb_info.attachmentCount = 1;
    fb_info.pAttachments = &view;
    fb_info.width = extent.width;
    fb_info.height = extent.height;
    fb_info.layers = 1;
    VkFramebuffer fb = VK_NULL_HANDLE;
    if (r = vkCreateFramebuffer(device.device, &fb_info, nullptr, &fb); r != VK_SUCCESS) {
      destroy_swapchain(device, swapchain);
      return fail(call_error("vkCreateFramebuffer", r));
    }
    swapchain.framebuffers.push_back(fb);

    VkSemaphoreCreateInfo sem_info{};
    sem_info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    VkSemaphore sem = VK_NULL_HANDLE;
    if (r = vkCreateSemaphore(device.device, &sem_info, nullptr, &sem); r != VK_SUCCESS) {
      destroy_swapchain(device, swapchain);
      return fail(call_error("vkCreateSemaphore", r));
    }
    swapchain.rendered.push_back(sem);
  }
  return {};
}

}  // namespace vulkan_backend

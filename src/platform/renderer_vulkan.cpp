// The Vulkan back end: draws ImGui's draw data with one pipeline, binding the
// texture of each draw command through that texture's own descriptor set.
#include <SDL_vulkan.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/opaque_images.h"
#include "platform/renderer.h"
#include "platform/renderer_vulkan_parts.h"
#include "shaders/imgui_frag.h"
#include "shaders/imgui_vert.h"

namespace {

using namespace vulkan_backend;

// Draws each ImGui frame into a swapchain image and presents it, with two frame slots so the CPU
// can record one frame while the device works on another. Init builds a shared Core; render then
// picks a slot, waits for its fence, acquires an image, records, submits and presents. Serial
// numbers in Core tie this to texture lifetime: a released texture is retired under the current
// serial and destroyed once that serial counts as completed. Each path that abandons a frame
// therefore has to advance the serials too. Init must succeed before the other calls do anything,
// and shutdown empties the object so that init can run again.
constexpr std::size_t frames_in_flight = 2;

// One slot of per-frame resources. Nothing in it may be reset, rewritten or destroyed until `done`
// has been waited for, because the device may still be reading it.
struct Frame {
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  VkFence done = VK_NULL_HANDLE;          // signalled when the device has finished this frame
  VkSemaphore acquired = VK_NULL_HANDLE;  // the swapchain image is ready to be drawn into
  std::uint64_t serial = 0;               // which frame last used this slot
  // Vertices and indices belong to the slot, so writing this frame's geometry can't overwrite what
  // the device is reading for the previous one. Both start empty and grow in ensure_buffer.
  Buffer vertices;
  Buffer indices;
};

// The renderer's device state. Texture release callbacks hold it weakly, so a
// texture that outlives the renderer releases nothing.
struct Core {
  SDL_Window* window = nullptr;
  // The texture store is handed this member's address in build_core, so a Core has to stay where
  // it was allocated; the renderer keeps it on the heap behind a shared_ptr.
  Device device;
  // Chosen once in build_core. The render pass is made for this format and each swapchain rebuild
  // reuses it, so a resize needs no new render pass or pipeline.
  VkSurfaceFormatKHR format{};
  VkRenderPass render_pass = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkPipeline opaque_pipeline = VK_NULL_HANDLE;  // no blending, for opaque page images
  TextureStore textures;
  // Set once the store's init has succeeded and cleared when it is destroyed. Tear-down and the
  // texture release callbacks test it before touching the store.
  bool textures_ready = false;
  std::array<Frame, frames_in_flight> frames;
  Swapchain swapchain;
  // The window's drawable size the swapchain was built for; the surface's own
  // extent may lag behind it for a moment, and that alone is no reason to rebuild.
  VkExtent2D built_for{};
  // Asks the next render call to rebuild. It is a flag because acquire and present often report a
  // stale swapchain when the current frame can still finish.
  bool swapchain_stale = false;
  // Frames are numbered from 1; `next_serial` is the frame being built now and
  // every frame up to `completed_serial` has finished on the device.
  std::uint64_t next_serial = 1;
  // Trails `next_serial` and never goes back. With next_serial at 7 and completed_serial at 5,
  // frame 6 may still be on the device, so a texture retired at 6 has to stay.
  std::uint64_t completed_serial = 0;
  bool reported_failure = false;
};

// The size is in bytes although the code is passed as 32-bit words. The caller owns the module and
// must destroy it on every path, since Core keeps no record of it.
Result<VkShaderModule> make_shader(VkDevice device, const std::uint32_t* words, std::size_t bytes) {
  VkShaderModuleCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
  info.codeSize = bytes;
  info.pCode = words;
  VkShaderModule module = VK_NULL_HANDLE;
  if (VkResult r = vkCreateShaderModule(device, &info, nullptr, &module); r != VK_SUCCESS)
    return fail(call_error("vkCreateShaderModule", r));
  return module;
}

// Describes a pass with one colour attachment that is cleared, drawn into and left ready to
// present. It needs `core.format`, so it runs after the format has been chosen.
Result<void> make_render_pass(Core& core) {
  VkAttachmentDescription colour{};
  colour.format = core.format.format;
  colour.samples = VK_SAMPLE_COUNT_1_BIT;
  colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  colour.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  colour.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // UNDEFINED lets the driver discard the image's old contents, which is fine because the pass
  // clears it. It also means that a new and a previously presented image are handled alike.
  colour.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  // The pass itself moves the image to the layout that presenting requires, so no separate barrier
  // is recorded after it.
  colour.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription subpass{};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = 1;
  subpass.pColorAttachments = &ref;
  // The layout change and the clear wait for the acquire semaphore's stage.
  VkSubpassDependency dependency{};
  dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
  dependency.dstSubpass = 0;
  // This must match the stage at which the submit in render waits for the acquire semaphore. With
  // an earlier stage here, the layout change could start before the image has been handed over.
  dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dependency.srcAccessMask = 0;
  dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  VkRenderPassCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
  info.attachmentCount = 1;
  info.pAttachments = &colour;
  info.subpassCount = 1;
  info.pSubpasses = &subpass;
  info.dependencyCount = 1;
  info.pDependencies = &dependency;
  if (VkResult r = vkCreateRenderPass(core.device.device, &info, nullptr, &core.render_pass); r != VK_SUCCESS)
    return fail(call_error("vkCreateRenderPass", r));
  return {};
}

// Builds two pipelines that differ only in blending and share one layout, so switching between
// them in draw keeps the push constants and descriptor set valid. The texture store must be
// initialised first, as it supplies the set layout, and the render pass must exist.
Result<void> make_pipeline(Core& core) {
  VkDevice dev = core.device.device;
  // Four floats, 16 bytes: the x and y scale followed by the x and y offset that draw computes.
  // The range and stage have to agree with its vkCmdPushConstants call.
  VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT, 0, 4 * sizeof(float)};
  VkDescriptorSetLayout set_layout = core.textures.layout();
  VkPipelineLayoutCreateInfo layout{};
  layout.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  layout.setLayoutCount = 1;
  layout.pSetLayouts = &set_layout;
  layout.pushConstantRangeCount = 1;
  layout.pPushConstantRanges = &push;
  if (VkResult r = vkCreatePipelineLayout(dev, &layout, nullptr, &core.pipeline_layout); r != VK_SUCCESS)
    return fail(call_error("vkCreatePipelineLayout", r));

  // The sizeof relies on the shader data being an array visible here; for a pointer it would give
  // the pointer's size.
  auto vert = make_shader(dev, imgui_vert_spirv, sizeof(imgui_vert_spirv));
  if (!vert) return fail(vert.error());
  auto frag = make_shader(dev, imgui_frag_spirv, sizeof(imgui_frag_spirv));
  if (!frag) {
    vkDestroyShaderModule(dev, *vert, nullptr);
    return fail(frag.error());
  }
  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = *vert;
  stages[0].pName = "main";
  stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = *frag;
  stages[1].pName = "main";

  // The stride and the offsets below come from ImDrawVert itself, so they follow the struct if its
  // layout changes. The locations 0, 1 and 2 must match the vertex shader's inputs.
  VkVertexInputBindingDescription binding{0, sizeof(ImDrawVert), VK_VERTEX_INPUT_RATE_VERTEX};
  VkVertexInputAttributeDescription attributes[3] = {
      {0, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<std::uint32_t>(offsetof(ImDrawVert, pos))},
      {1, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<std::uint32_t>(offsetof(ImDrawVert, uv))},
      {2, 0, VK_FORMAT_R8G8B8A8_UNORM, static_cast<std::uint32_t>(offsetof(ImDrawVert, col))},
  };
  VkPipelineVertexInputStateCreateInfo input{};
  input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
  input.vertexBindingDescriptionCount = 1;
  input.pVertexBindingDescriptions = &binding;
  input.vertexAttributeDescriptionCount = 3;
  input.pVertexAttributeDescriptions = attributes;

  VkPipelineInputAssemblyStateCreateInfo assembly{};
  assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
  assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  // Only the counts are given, because viewport and scissor are dynamic state. Draw sets both, and
  // a window resize leaves the pipelines valid.
  VkPipelineViewportStateCreateInfo viewport{};
  viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{};
  raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  // ImGui doesn't promise a consistent winding for its triangles, so culling either side could
  // make shapes vanish.
  raster.cullMode = VK_CULL_MODE_NONE;
  raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo multisample{};
  multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

  // Straight alpha, as ImGui's colours and our RGBA textures are; the same
  // factors as the OpenGL back end (colour: src alpha / 1 - src alpha,
  // alpha: one / 1 - src alpha).
  VkPipelineColorBlendAttachmentState blend{};
  blend.blendEnable = VK_TRUE;
  blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
  blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  blend.colorBlendOp = VK_BLEND_OP_ADD;
  blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
  blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  blend.alphaBlendOp = VK_BLEND_OP_ADD;
  blend.colorWriteMask =
      VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  VkPipelineColorBlendStateCreateInfo blending{};
  blending.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
  blending.attachmentCount = 1;
  blending.pAttachments = &blend;
  // Copied after `blend` is complete so that the colour write mask carries over; a zeroed state
  // would write no channels at all.
  VkPipelineColorBlendAttachmentState no_blend = blend;
  no_blend.blendEnable = VK_FALSE;
  VkPipelineColorBlendStateCreateInfo opaque = blending;
  // The copy still points at the blending attachment state until this line redirects it.
  opaque.pAttachments = &no_blend;
  VkPipelineDepthStencilStateCreateInfo depth{};
  depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;

  VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{};
  dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamic_states;

  VkGraphicsPipelineCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
  info.stageCount = 2;
  info.pStages = stages;
  info.pVertexInputState = &input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth;
  info.pColorBlendState = &blending;
  info.pDynamicState = &dynamic;
  info.layout = core.pipeline_layout;
  info.renderPass = core.render_pass;
  info.subpass = 0;
  // The copies hold pointers to the local structs above, so those must stay in scope until the
  // create call returns.
  VkGraphicsPipelineCreateInfo infos[2] = {info, info};
  infos[1].pColorBlendState = &opaque;
  VkPipeline made[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
  VkResult r = vkCreateGraphicsPipelines(dev, VK_NULL_HANDLE, 2, infos, nullptr, made);
  // Pipelines don't need their shader modules once created, so both go here, before the result is
  // checked, which covers success and failure alike.
  vkDestroyShaderModule(dev, *vert, nullptr);
  vkDestroyShaderModule(dev, *frag, nullptr);
  if (r != VK_SUCCESS) {
    // Creating several pipelines can fail for one and succeed for the other. Any that was made is
    // destroyed here because Core hasn't been given it yet.
    for (VkPipeline pipeline : made)
      if (pipeline) vkDestroyPipeline(dev, pipeline, nullptr);
    return fail(call_error("vkCreateGraphicsPipelines", r));
  }
  core.pipeline = made[0];
  core.opaque_pipeline = made[1];
  return {};
}

// Fills each slot with its pool, command buffer, fence and semaphore. Handles are stored in the
// slot as soon as they exist, so after a failure midway tear_down finds the ones already made.
Result<void> make_frames(Core& core) {
  VkDevice dev = core.device.device;
  for (Frame& frame : core.frames) {
    VkCommandPoolCreateInfo pool{};
    pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // The pool isn't created with per-buffer reset, so record resets the whole pool. That works
    // because each slot has a pool of its own with a single command buffer.
    pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool.queueFamilyIndex = core.device.queue_family;
    if (VkResult r = vkCreateCommandPool(dev, &pool, nullptr, &frame.pool); r != VK_SUCCESS)
      return fail(call_error("vkCreateCommandPool", r));
    VkCommandBufferAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    alloc.commandPool = frame.pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    if (VkResult r = vkAllocateCommandBuffers(dev, &alloc, &frame.commands); r != VK_SUCCESS)
      return fail(call_error("vkAllocateCommandBuffers", r));
    VkFenceCreateInfo fence{};
    fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;  // the first wait returns at once
    if (VkResult r = vkCreateFence(dev, &fence, nullptr, &frame.done); r != VK_SUCCESS)
      return fail(call_error("vkCreateFence", r));
    VkSemaphoreCreateInfo sem{};
    sem.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    if (VkResult r = vkCreateSemaphore(dev, &sem, nullptr, &frame.acquired); r != VK_SUCCESS)
      return fail(call_error("vkCreateSemaphore", r));
  }
  return {};
}

// Makes everything; on failure the caller tears down whatever was made.
Result<void> build_core(Core& core) {
  if (auto r = create_device(core.window, core.device); !r) return r;
  auto format = choose_surface_format(core.device);
  if (!format) return fail(std::move(format.error()).context("choosing the Vulkan surface format"));
  core.format = *format;
  if (auto r = core.textures.init(&core.device); !r) return fail(std::move(r.error()).context("preparing textures"));
  core.textures_ready = true;
  if (auto r = make_render_pass(core); !r) return r;
  if (auto r = make_pipeline(core); !r) return fail(std::move(r.error()).context("building the Vulkan pipeline"));
  if (auto r = make_frames(core); !r) return r;
  return {};
}

// Works on a partly built Core: each handle is tested before it is destroyed and cleared
// afterwards. The swapchain goes before the render pass and the device goes last.
void tear_down(Core& core) {
  VkDevice dev = core.device.device;
  if (dev) {
    vkDeviceWaitIdle(dev);
    destroy_swapchain(core.device, core.swapchain);
    for (Frame& frame : core.frames) {
      destroy_buffer(core.device, frame.vertices);
      destroy_buffer(core.device, frame.indices);
      if (frame.acquired) vkDestroySemaphore(dev, frame.acquired, nullptr);
      if (frame.done) vkDestroyFence(dev, frame.done, nullptr);
      // Destroying the pool also frees the command buffer allocated from it, so `commands` needs
      // no call of its own.
      if (frame.pool) vkDestroyCommandPool(dev, frame.pool, nullptr);
      frame = Frame{};
    }
    if (core.textures_ready) core.textures.destroy();
    core.textures_ready = false;
    if (core.pipeline) vkDestroyPipeline(dev, core.pipeline, nullptr);
    if (core.opaque_pipeline) vkDestroyPipeline(dev, core.opaque_pipeline, nullptr);
    if (core.pipeline_layout) vkDestroyPipelineLayout(dev, core.pipeline_layout, nullptr);
    if (core.render_pass) vkDestroyRenderPass(dev, core.render_pass, nullptr);
    core.pipeline = VK_NULL_HANDLE;
    core.opaque_pipeline = VK_NULL_HANDLE;
    core.pipeline_layout = VK_NULL_HANDLE;
    core.render_pass = VK_NULL_HANDLE;
  }
  // Outside the check on purpose: create_device can fail after making the instance or surface but
  // before the device, and those still have to be released.
  destroy_device(core.device);
}

// Waits for every submitted frame; afterwards nothing on the device uses any texture.
void wait_idle(Core& core) {
  vkDeviceWaitIdle(core.device.device);
  core.completed_serial = core.next_serial - 1;
  core.textures.collect(core.completed_serial);
}

// Grows a slot's buffer but never shrinks it. The old contents aren't copied, so the caller has to
// write all its data after this call.
Result<void> ensure_buffer(Core& core, Buffer& buffer, VkDeviceSize needed, VkBufferUsageFlags usage) {
  if (buffer.buffer && buffer.size >= needed) return {};
  // The slot's fence has been waited for, so its old buffer is free to go.
  destroy_buffer(core.device, buffer);
  // Starts at 64 KiB and doubles until the request fits, so slowly growing geometry doesn't
  // reallocate each frame. A need of 200,000 bytes goes 65,536, 131,072, 262,144.
  VkDeviceSize size = 64 * 1024;
  while (size < needed) size *= 2;
  auto made = create_host_buffer(core.device, size, usage);
  if (!made) return fail(made.error());
  buffer = *made;
  return {};
}

// Owns the Core and joins it to ImGui and its SDL back end. An empty `core_` means not
// initialised, and the public calls then return without drawing or creating anything.
class VulkanRenderer final : public Renderer {
 public:
  ~VulkanRenderer() override { shutdown(); }

  const char* name() const override { return "Vulkan"; }
  Uint32 window_flags() const override { return SDL_WINDOW_VULKAN; }

  Result<void> init(SDL_Window* window) override {
    // Releases any earlier state first, so init can be called again on the same object.
    shutdown();
    core_ = std::make_shared<Core>();
    core_->window = window;
    if (auto r = build_core(*core_); !r) {
      tear_down(*core_);
      core_.reset();
      return r;
    }
    // Needs a current ImGui context. On failure the Core is torn down directly, and
    // `platform_ready_` stays false so that shutdown won't undo a setup that never happened.
    if (!ImGui_ImplSDL2_InitForVulkan(window)) {
      tear_down(*core_);
      core_.reset();
      return fail("ImGui_ImplSDL2_InitForVulkan failed");
    }
    platform_ready_ = true;
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "quillora_vulkan";
    // Tells ImGui it may emit draw commands with a vertex offset, which lets one list exceed
    // 65,536 vertices with 16-bit indices. Draw must therefore add VtxOffset to each call.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    return {};
  }

  void new_frame() override {
    if (!core_) return;
    ImGuiIO& io = ImGui::GetIO();
    // The atlas goes up again when it was rebuilt (the shell then clears
    // TexID) or has never been uploaded.
    if (!font_texture_ || !io.Fonts->IsBuilt() || io.Fonts->TexID != font_texture_.id()) {
      unsigned char* pixels = nullptr;
      int width = 0;
      int height = 0;
      // Builds the atlas if it isn't built yet, which ImGui::NewFrame expects to have happened.
      // The pixels belong to the atlas and aren't freed here.
      io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
      font_texture_ = create_texture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), pixels);
      io.Fonts->SetTexID(font_texture_.id());
    }
    ImGui_ImplSDL2_NewFrame();
  }

  // Runs a whole frame, from choosing a slot to presenting. Once an image is acquired, even a
  // recording error goes on to submit and present; the paths that give up before that go through
  // skip_frame so the serials keep moving.
  void render(ImDrawData* draw_data) override {
    if (!core_ || !draw_data) return;
    Core& core = *core_;
    const int width = static_cast<int>(draw_data->DisplaySize.x * draw_data->FramebufferScale.x);
    const int height = static_cast<int>(draw_data->DisplaySize.y * draw_data->FramebufferScale.y);
    bool minimised = (SDL_GetWindowFlags(core.window) & SDL_WINDOW_MINIMIZED) != 0;
    if (minimised || width <= 0 || height <= 0 || draw_data->DisplaySize.x <= 0 || draw_data->DisplaySize.y <= 0) {
      // A plain return would leave the serial standing still while the window is minimised, and
      // textures released meanwhile would pile up.
      skip_frame();
      return;
    }
    VkExtent2D drawable{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    // Compares with the size last asked for, not the extent obtained. Otherwise a surface that
    // lags or clamps its size would force a rebuild every frame.
    if (!core.swapchain.handle || core.swapchain_stale || core.built_for.width != drawable.width ||
        core.built_for.height != drawable.height) {
      if (!rebuild_swapchain(drawable)) return;
    }

    // The serial picks the slot: frame 7 uses slot 1, last used by frame 5 if none was skipped,
    // while frame 6 may still be running in slot 0.
    Frame& frame = core.frames[core.next_serial % frames_in_flight];
    vkWaitForFences(core.device.device, 1, &frame.done, VK_TRUE, UINT64_MAX);
    // Slots are reused in turn, so every frame up to this slot's last one is done.
    if (frame.serial > core.completed_serial) core.completed_serial = frame.serial;
    core.textures.collect(core.completed_serial);

    std::uint32_t image = 0;
    VkResult r = vkAcquireNextImageKHR(core.device.device, core.swapchain.handle, UINT64_MAX, frame.acquired,
                                       VK_NULL_HANDLE, &image);
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
      if (!rebuild_swapchain(drawable)) return;
      // The same semaphore can be passed again because an acquire that reports out of date doesn't
      // signal it.
      r = vkAcquireNextImageKHR(core.device.device, core.swapchain.handle, UINT64_MAX, frame.acquired, VK_NULL_HANDLE,
                                &image);
    }
    // A suboptimal acquire still delivers an image and signals the semaphore, so the frame has to
    // carry on and use both.
    if (r == VK_SUBOPTIMAL_KHR) {
      core.swapchain_stale = true;  // this image still presents; rebuild next frame
    } else if (r == VK_ERROR_OUT_OF_DATE_KHR) {
      core.swapchain_stale = true;  // the window is still changing; the next frame tries again
      skip_frame();
      return;
    } else if (r != VK_SUCCESS) {
      core.swapchain_stale = true;
      report(call_error("vkAcquireNextImageKHR", r));
      skip_frame();
      return;
    }

    if (auto recorded = record(frame, core.swapchain.framebuffers[image], draw_data); !recorded) {
      // The acquired image must still be given back; present it cleared.
      report(recorded.error());
    }

    // Reset only now that a submit follows directly. The earlier returns leave the fence
    // signalled; had it been reset before them, the next wait on this slot would never end.
    vkResetFences(core.device.device, 1, &frame.done);
    VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &frame.acquired;
    submit.pWaitDstStageMask = &wait_stage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &frame.commands;
    submit.signalSemaphoreCount = 1;
    // Chosen by image, not by slot, because the slot's fence says nothing about when presenting
    // has finished with its semaphore. Getting the same image back from acquire shows that its
    // earlier present is over.
    submit.pSignalSemaphores = &core.swapchain.rendered[image];
    // The serial is used up before the result is known. If the submit fails, wait_idle below then
    // counts this frame as completed and frees the textures retired with it.
    frame.serial = core.next_serial++;
    if (r = vkQueueSubmit(core.device.queue, 1, &submit, frame.done); r != VK_SUCCESS) {
      report(call_error("vkQueueSubmit", r));
      // Nothing was submitted: make the fence signalled again so the slot is usable.
      wait_idle(core);
      recreate_fence(frame);
      return;
    }

    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &core.swapchain.rendered[image];
    present.swapchainCount = 1;
    present.pSwapchains = &core.swapchain.handle;
    present.pImageIndices = &image;
    r = vkQueuePresentKHR(core.device.queue, &present);
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
      // Presenting needs no retry here: the frame was submitted and counted, and the next render
      // call rebuilds the swapchain.
      core.swapchain_stale = true;
    } else if (r != VK_SUCCESS) {
      core.swapchain_stale = true;
      report(call_error("vkQueuePresentKHR", r));
    }
  }

  // Does nothing when there is no Core, so the destructor can call it after an explicit shutdown.
  // If init succeeded, the ImGui context must still exist, since the settings made there are
  // undone here.
  void shutdown() override {
    if (!core_) return;
    vkDeviceWaitIdle(core_->device.device);
    // Released while the Core is alive, so the callback can still retire it; the store's destroy
    // in tear_down then frees it with the rest.
    font_texture_ = Texture{};
    if (platform_ready_) {
      ImGuiIO& io = ImGui::GetIO();
      io.Fonts->SetTexID(nullptr);
      io.BackendRendererName = nullptr;
      io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
      ImGui_ImplSDL2_Shutdown();
      platform_ready_ = false;
    }
    tear_down(*core_);
    core_.reset();
  }

  // Returns an empty Texture for zero sizes, null pixels or a failed upload, so callers must be
  // ready for one. The id handed to ImGui is the GpuTexture pointer, which draw casts back.
  Texture create_texture(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) override {
    if (!core_ || width == 0 || height == 0 || !rgba) return Texture{};
    auto made = core_->textures.create(width, height, rgba);
    if (!made) {
      report(std::move(made.error()).context("creating a texture"));
      return Texture{};
    }
    // A weak reference, because a strong one would let any surviving texture keep the whole device
    // alive after shutdown. No mutex guards the store, so textures should be released on the
    // rendering thread.
    std::weak_ptr<Core> owner = core_;
    return Texture(static_cast<ImTextureID>(*made), width, height, [owner](ImTextureID id) {
      std::shared_ptr<Core> core = owner.lock();
      if (!core || !core->textures_ready) return;
      // The frame being built may already draw this texture, and earlier ones
      // may still be on the device: it goes once the current frame completes.
      core->textures.retire(static_cast<GpuTexture*>(id), core->next_serial);
    });
  }

 private:
  // No frame reaches the screen (minimised, or a failure): what was released
  // for it can go once the device is done with earlier frames.
  void skip_frame() {
    Core& core = *core_;
    wait_idle(core);
    core.next_serial++;
    core.completed_serial = core.next_serial - 1;
    core.textures.collect(core.completed_serial);
  }

  // Returns false when there is no swapchain to draw into, for example with a 0 x 0 surface. It
  // has then already skipped the frame, so the caller just returns and must not skip again.
  bool rebuild_swapchain(VkExtent2D drawable) {
    Core& core = *core_;
    // The old framebuffers and semaphores may still be in use by earlier frames, and
    // build_swapchain requires an idle device.
    wait_idle(core);
    core.swapchain_stale = false;
    core.built_for = drawable;
    if (auto r = build_swapchain(core.device, core.render_pass, core.format, drawable, core.swapchain); !r) {
      report(std::move(r.error()).context("rebuilding the Vulkan swapchain"));
      core.swapchain_stale = true;
    }
    if (!core.swapchain.handle) {
      skip_frame();
      return false;
    }
    return true;
  }

  void recreate_fence(Frame& frame) {
    VkDevice dev = core_->device.device;
    vkDestroyFence(dev, frame.done, nullptr);
    VkFenceCreateInfo fence{};
    fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    if (vkCreateFence(dev, &fence, nullptr, &frame.done) != VK_SUCCESS) frame.done = VK_NULL_HANDLE;
  }

  // A drawing failure is printed once; the window keeps going.
  void report(const Error& error) {
    if (core_->reported_failure) return;
    core_->reported_failure = true;
    std::fprintf(stderr, "Quillora: Vulkan: %s\n", error.to_string().c_str());
  }

  // Requires that the slot's fence has been waited for, since the pool reset is invalid while its
  // command buffer is pending.
  Result<void> record(Frame& frame, VkFramebuffer framebuffer, ImDrawData* draw_data) {
    Core& core = *core_;
    VkCommandBuffer cmd = frame.commands;
    vkResetCommandPool(core.device.device, frame.pool, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd, &begin);

    VkClearValue clear{};
    clear.color = {{kBackdropRgb[0], kBackdropRgb[1], kBackdropRgb[2], 1.0f}};
    VkRenderPassBeginInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = core.render_pass;
    pass.framebuffer = framebuffer;
    pass.renderArea.extent = core.swapchain.extent;
    pass.clearValueCount = 1;
    pass.pClearValues = &clear;
    vkCmdBeginRenderPass(cmd, &pass, VK_SUBPASS_CONTENTS_INLINE);
    // The result is held back until the pass and the command buffer are ended. The commands can
    // then be submitted even after an error, showing only the cleared background.
    Result<void> drawn = draw(frame, cmd, draw_data);
    vkCmdEndRenderPass(cmd);
    vkEndCommandBuffer(cmd);
    return drawn;
  }

  // Copies all geometry into the slot's two buffers, then walks the commands in order. Everything
  // that can fail comes before the first draw call, so an error never leaves half a frame
  // recorded.
  Result<void> draw(Frame& frame, VkCommandBuffer cmd, ImDrawData* data) {
    Core& core = *core_;
    if (data->TotalVtxCount <= 0) return {};
    const float fb_width = data->DisplaySize.x * data->FramebufferScale.x;
    const float fb_height = data->DisplaySize.y * data->FramebufferScale.y;
    if (fb_width <= 0 || fb_height <= 0) return {};

    VkDeviceSize vertex_bytes = VkDeviceSize(data->TotalVtxCount) * sizeof(ImDrawVert);
    VkDeviceSize index_bytes = VkDeviceSize(data->TotalIdxCount) * sizeof(ImDrawIdx);
    if (auto r = ensure_buffer(core, frame.vertices, vertex_bytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT); !r) return r;
    if (auto r = ensure_buffer(core, frame.indices, index_bytes, VK_BUFFER_USAGE_INDEX_BUFFER_BIT); !r) return r;
    auto* vertex_out = static_cast<ImDrawVert*>(frame.vertices.mapped);
    auto* index_out = static_cast<ImDrawIdx*>(frame.indices.mapped);
    // Packs the lists back to back with no gaps. The loop over commands must visit them in the
    // same order, because it recomputes each list's start from the sizes alone.
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      std::memcpy(vertex_out, list->VtxBuffer.Data, list->VtxBuffer.Size * sizeof(ImDrawVert));
      std::memcpy(index_out, list->IdxBuffer.Data, list->IdxBuffer.Size * sizeof(ImDrawIdx));
      vertex_out += list->VtxBuffer.Size;
      index_out += list->IdxBuffer.Size;
    }

    // A lambda because ImGui can ask for the same setup again in mid-frame. It also returns to the
    // blending pipeline.
    auto set_state = [&] {
      vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, core.pipeline);
      VkDeviceSize offset = 0;
      vkCmdBindVertexBuffers(cmd, 0, 1, &frame.vertices.buffer, &offset);
      vkCmdBindIndexBuffer(cmd, frame.indices.buffer, 0,
                           sizeof(ImDrawIdx) == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
      VkViewport viewport{0.0f, 0.0f, fb_width, fb_height, 0.0f, 1.0f};
      vkCmdSetViewport(cmd, 0, 1, &viewport);
      // Display pixels (from DisplayPos, y down) to clip space (-1..1, y down).
      float transform[4];
      // For a display 800 wide starting at x = 100, the scale is 0.0025 and the offset -1.25: x =
      // 100 maps to -1 and x = 900 to 1. The early return above on an empty framebuffer keeps the
      // size from being zero.
      transform[0] = 2.0f / data->DisplaySize.x;
      transform[1] = 2.0f / data->DisplaySize.y;
      transform[2] = -1.0f - data->DisplayPos.x * transform[0];
      transform[3] = -1.0f - data->DisplayPos.y * transform[1];
      vkCmdPushConstants(cmd, core.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(transform), transform);
    };
    set_state();

    const ImVec2 clip_offset = data->DisplayPos;
    const ImVec2 clip_scale = data->FramebufferScale;
    // The swapchain's extent can be smaller than the drawable size for a moment, and a scissor
    // beyond the framebuffer would reach past the render area.
    const float max_x = std::min(fb_width, static_cast<float>(core.swapchain.extent.width));
    const float max_y = std::min(fb_height, static_cast<float>(core.swapchain.extent.height));
    VkDescriptorSet bound = VK_NULL_HANDLE;
    std::uint32_t vertex_base = 0;
    std::uint32_t index_base = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      for (const ImDrawCmd& command : list->CmdBuffer) {
        if (command.UserCallback) {
          // ImGui's reset request is a marker value and not a real function, so it must be caught
          // before the general case below calls the pointer.
          if (command.UserCallback == ImDrawCallback_ResetRenderState) {
            set_state();
            // Forgets the cached set so that the next draw binds its texture again, whatever
            // happened before the reset.
            bound = VK_NULL_HANDLE;
          } else if (command.UserCallback == &opaque_image_begin) {
            // Push constants and the bound set stay: both pipelines share one layout.
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, core.opaque_pipeline);
          } else if (command.UserCallback == &opaque_image_end) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, core.pipeline);
          } else {
            command.UserCallback(list, &command);
          }
          continue;
        }
        // Moves the clip rectangle from display to framebuffer pixels and clamps it. At scale 2
        // with DisplayPos 0, a clip from x = 10 to 50 gives x0 = 20 and x1 = 100, so a scissor at
        // 20, 80 wide.
        float x0 = std::max((command.ClipRect.x - clip_offset.x) * clip_scale.x, 0.0f);
        float y0 = std::max((command.ClipRect.y - clip_offset.y) * clip_scale.y, 0.0f);
        float x1 = std::min((command.ClipRect.z - clip_offset.x) * clip_scale.x, max_x);
        float y1 = std::min((command.ClipRect.w - clip_offset.y) * clip_scale.y, max_y);
        // Drops commands that are clipped away entirely. It also keeps the differences below
        // positive, as converting a negative float to an unsigned integer is undefined.
        if (x1 <= x0 || y1 <= y0) continue;
        // A texture id that is not (or no longer) ours is skipped, not drawn.
        auto* texture = static_cast<GpuTexture*>(command.GetTexID());
        // Membership is checked by pointer value before anything is read through it, so an id
        // whose texture has been destroyed isn't dereferenced.
        if (!texture || !core.textures.contains(texture)) continue;
        VkRect2D scissor;
        scissor.offset = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)};
        scissor.extent = {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
        vkCmdSetScissor(cmd, 0, 1, &scissor);
        if (texture->set != bound) {
          vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, core.pipeline_layout, 0, 1, &texture->set, 0,
                                  nullptr);
          bound = texture->set;
        }
        // Command offsets are relative to their own list, so the list's start is added. If the
        // first list has 100 vertices and 150 indices, a command in the second with IdxOffset 6
        // and VtxOffset 0 reads from index 156 and adds 100 to each index value.
        vkCmdDrawIndexed(cmd, command.ElemCount, 1, command.IdxOffset + index_base,
                         static_cast<std::int32_t>(command.VtxOffset + vertex_base), 0);
      }
      // Advanced after the whole list, since all its commands share one base. Skipped commands
      // don't matter because their geometry was copied too.
      vertex_base += static_cast<std::uint32_t>(list->VtxBuffer.Size);
      index_base += static_cast<std::uint32_t>(list->IdxBuffer.Size);
    }
    return {};
  }

  // The one lasting owner; release callbacks take a strong reference just while they run.
  // Resetting it turns callbacks of surviving textures into no-ops.
  std::shared_ptr<Core> core_;
  bool platform_ready_ = false;
  Texture font_texture_;
};

}  // namespace

// Touches neither Vulkan nor the window; that waits for init, which reports failure through its
// Result.
std::unique_ptr<Renderer> make_vulkan_renderer() { return std::make_unique<VulkanRenderer>(); }

# The Vulkan renderer's GLSL shaders, compiled to SPIR-V at build time and
# embedded as uint32_t arrays in generated headers (<shaders/imgui_vert.h>, ...).
find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED)

set(QUILLORA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(QUILLORA_SHADER_HEADERS)
foreach(stage vert frag)
  set(source ${CMAKE_SOURCE_DIR}/src/platform/shaders/imgui.${stage})
  set(header ${QUILLORA_GENERATED_DIR}/shaders/imgui_${stage}.h)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLORA_GENERATED_DIR}/shaders
    COMMAND ${GLSLANG_VALIDATOR} --quiet -V --target-env vulkan1.0 --vn imgui_${stage}_spirv -o ${header} ${source}
    DEPENDS ${source}
    COMMENT "Compiling imgui.${stage} to SPIR-V"
    VERBATIM)
  list(APPEND QUILLORA_SHADER_HEADERS ${header})
endforeach()

target_sources(quillora_platform PRIVATE ${QUILLORA_SHADER_HEADERS})
target_include_directories(quillora_platform PRIVATE ${QUILLORA_GENERATED_DIR})

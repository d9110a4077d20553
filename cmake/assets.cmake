# Fonts and the logo are embedded in the executable as read-only data.
set(QUILLORA_FONT_DIR "/usr/share/fonts/truetype/noto" CACHE PATH "Where fonts-noto-core put its fonts")
set(QUILLORA_FONT_REGULAR "${QUILLORA_FONT_DIR}/NotoSans-Regular.ttf")
set(QUILLORA_FONT_BOLD "${QUILLORA_FONT_DIR}/NotoSans-Bold.ttf")
# Arrows and the minus sign, and the check and cross marks, which Noto Sans lacks.
set(QUILLORA_FONT_MATH "${QUILLORA_FONT_DIR}/NotoSansMath-Regular.ttf")
set(QUILLORA_FONT_SYMBOLS "${QUILLORA_FONT_DIR}/NotoSansSymbols2-Regular.ttf")
set(QUILLORA_LOGO "${CMAKE_SOURCE_DIR}/assets/logo.png")
foreach(asset QUILLORA_FONT_REGULAR QUILLORA_FONT_BOLD QUILLORA_FONT_MATH QUILLORA_FONT_SYMBOLS QUILLORA_LOGO)
  if(NOT EXISTS "${${asset}}")
    message(FATAL_ERROR "${${asset}} is missing: run scripts/setup.sh (fonts-noto-core)")
  endif()
endforeach()
set(QUILLORA_ASSETS_SOURCE "${CMAKE_BINARY_DIR}/generated/embedded_assets.S")
configure_file("${CMAKE_SOURCE_DIR}/src/platform/embedded_assets.S.in" "${QUILLORA_ASSETS_SOURCE}" @ONLY)
set_source_files_properties("${QUILLORA_ASSETS_SOURCE}" PROPERTIES OBJECT_DEPENDS
  "${QUILLORA_FONT_REGULAR};${QUILLORA_FONT_BOLD};${QUILLORA_FONT_MATH};${QUILLORA_FONT_SYMBOLS};${QUILLORA_LOGO}")
target_sources(quillora_platform PRIVATE "${QUILLORA_ASSETS_SOURCE}")

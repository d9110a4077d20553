# The system libraries the window, dialogs, clipboard, printing and updater
# layers use, all from Debian's packages.
pkg_check_modules(QUILLORA_DEPS REQUIRED IMPORTED_TARGET
  imgui sdl2 gl freetype2 fontconfig x11 xcursor gtk+-3.0 gtk+-unix-print-3.0 cairo vulkan libcurl libcrypto libqpdf)
execute_process(COMMAND cups-config --cflags OUTPUT_VARIABLE CUPS_CFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND cups-config --libs OUTPUT_VARIABLE CUPS_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(CUPS_CFLAGS)
separate_arguments(CUPS_LIBS)
target_link_libraries(quillora_core PUBLIC PkgConfig::QUILLORA_DEPS ${CUPS_LIBS} stb freetype)
target_compile_options(quillora_core PUBLIC ${CUPS_CFLAGS})
# libimgui's headers are included as <imgui.h> and <backends/imgui_impl_sdl.h>.
target_include_directories(quillora_core SYSTEM PUBLIC /usr/include/imgui)
# ICU for full Unicode case mapping of the reading-position keys.
pkg_check_modules(QUILLORA_ICU REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(quillora_core PUBLIC PkgConfig::QUILLORA_ICU)

# The system libraries the window, dialogs, clipboard, printing and updater
# layers use, all from Debian's packages.
#
# Those the first page needs are linked as usual. The others (GTK for the
# file and print dialogs, cairo and CUPS for printing, curl and libcrypto for
# the updater, qpdf for the form check) are loaded the first time one of
# their functions is called: at start they would cost about 20 ms and
# several MB for what most runs never use. cmake/lazy_stubs.sh writes the
# stubs that do it.
pkg_check_modules(QUILLORA_DEPS REQUIRED IMPORTED_TARGET
  imgui sdl2 gl freetype2 fontconfig x11 xcursor vulkan)
pkg_check_modules(QUILLORA_LAZY REQUIRED gtk+-3.0 gtk+-unix-print-3.0 cairo libcurl libcrypto libqpdf)
execute_process(COMMAND cups-config --cflags OUTPUT_VARIABLE CUPS_CFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(CUPS_CFLAGS)
find_library(QUILLORA_CUPS_LIBRARY cups REQUIRED)
# The platform layer brings them; the layers above it see them through it.
target_link_libraries(quillora_platform PUBLIC PkgConfig::QUILLORA_DEPS stb freetype)
target_include_directories(quillora_platform SYSTEM PUBLIC ${QUILLORA_LAZY_INCLUDE_DIRS})
target_compile_options(quillora_platform PUBLIC ${QUILLORA_LAZY_CFLAGS_OTHER} ${CUPS_CFLAGS})
# libimgui's headers are included as <imgui.h> and <backends/imgui_impl_sdl.h>.
target_include_directories(quillora_platform SYSTEM PUBLIC /usr/include/imgui)
# ICU for full Unicode case mapping of the reading-position keys (a helper).
pkg_check_modules(QUILLORA_ICU REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(quillora_helpers PUBLIC PkgConfig::QUILLORA_ICU)

# The libraries loaded on first use: those of the packages above that the
# first page's libraries do not bring already.
set(QUILLORA_LAZY_LIBRARY_FILES ${QUILLORA_LAZY_LINK_LIBRARIES} ${QUILLORA_CUPS_LIBRARY})
list(REMOVE_DUPLICATES QUILLORA_LAZY_LIBRARY_FILES)
list(REMOVE_ITEM QUILLORA_LAZY_LIBRARY_FILES ${QUILLORA_DEPS_LINK_LIBRARIES} ${QUILLORA_ICU_LINK_LIBRARIES})

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(_lazy_dir ${CMAKE_BINARY_DIR}/generated)
  # Every layer's archive: the stubs serve what any of them calls.
  set(_lazy_archives)
  foreach(library ${QUILLORA_LAYER_LIBRARIES})
    list(APPEND _lazy_archives $<TARGET_FILE:${library}>)
  endforeach()
  add_custom_command(
    OUTPUT ${_lazy_dir}/lazy_stubs.S ${_lazy_dir}/lazy_table.cpp
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/lazy_stubs.sh ${_lazy_dir}/lazy_stubs.S ${_lazy_dir}/lazy_table.cpp
            ${_lazy_archives} -- ${QUILLORA_LAZY_LIBRARY_FILES}
    DEPENDS ${QUILLORA_LAYER_LIBRARIES} ${CMAKE_SOURCE_DIR}/cmake/lazy_stubs.sh
    COMMENT "Writing the stubs of the libraries loaded on first use"
    VERBATIM)
  add_library(quillora_lazy STATIC ${_lazy_dir}/lazy_stubs.S ${_lazy_dir}/lazy_table.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/lazy_libraries.cpp)
  target_include_directories(quillora_lazy PRIVATE ${QUILLORA_LAYERS_DIR}/platform)
  target_link_libraries(quillora_lazy PRIVATE ${CMAKE_DL_LIBS})
  target_link_libraries(quillora_core INTERFACE quillora_lazy)
else()
  # The stubs are written for x86-64 only: elsewhere the libraries are linked.
  target_link_libraries(quillora_platform PUBLIC ${QUILLORA_LAZY_LIBRARY_FILES})
endif()

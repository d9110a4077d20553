# The PDFium library is embedded in the executable as read-only data. The file
# comes from scripts/setup.sh; the build refuses any file but the pinned one.
set(PDFIUM_SO "${CMAKE_SOURCE_DIR}/.deps/pdfium/libpdfium.so" CACHE FILEPATH "The pinned libpdfium.so")
set(PDFIUM_SO_SHA256 246872bdd5e05843b70051e6378216cc584535a1f4a7248b9f88059715d70f7c)
set(PDFIUM_SO_SIZE 7659888)
set(PDFIUM_BUILD 7834)

if(NOT EXISTS "${PDFIUM_SO}")
  message(FATAL_ERROR "libpdfium.so is missing at ${PDFIUM_SO}: run scripts/setup.sh first")
endif()
file(SHA256 "${PDFIUM_SO}" _pdfium_sha)
if(NOT _pdfium_sha STREQUAL PDFIUM_SO_SHA256)
  message(FATAL_ERROR "${PDFIUM_SO} has sha256 ${_pdfium_sha}, expected ${PDFIUM_SO_SHA256}: refusing to embed it")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PDFIUM_SO}")

set(PDFIUM_IMAGE_OBJECT_SOURCE "${CMAKE_BINARY_DIR}/generated/engine_image.S")
configure_file("${CMAKE_SOURCE_DIR}/src/pdf/engine_image.S.in" "${PDFIUM_IMAGE_OBJECT_SOURCE}" @ONLY)
set_source_files_properties("${PDFIUM_IMAGE_OBJECT_SOURCE}" PROPERTIES OBJECT_DEPENDS "${PDFIUM_SO}")

# `cmake --install <build> --prefix <prefix>`: the executable, its uninstall
# script beside it (whose name marks the copy as installed), the desktop
# entry (which starts the executable by its full path) and the logo as a
# hicolor icon. The desktop and icon caches are refreshed when their tools
# are present, except in a staged (DESTDIR) install, whose caches belong to
# the packager.
#
# Installing again into the same prefix (an update) keeps what the earlier
# installs made: the uninstall script records the folders and caches they
# made, and the next install reads that record back before adding its own.
include(GNUInstallDirs)
foreach(dir CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix: the uninstall script finds the prefix from its own place")
  endif()
endforeach()

set(QUILLORA_APPS_DIR "${CMAKE_INSTALL_DATADIR}/applications")
set(QUILLORA_THEME_DIR "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
set(QUILLORA_ICON_DIR "${QUILLORA_THEME_DIR}/256x256/apps")
# "bin" gives "..", "a/bin" gives "../..".
string(REGEX REPLACE "[^/]+" ".." QUILLORA_UP_FROM_BINDIR "${CMAKE_INSTALL_BINDIR}")

# Every folder on the way to an installed file, shallowest first.
set(QUILLORA_FOLDERS "")
foreach(leaf "${CMAKE_INSTALL_BINDIR}" "${QUILLORA_APPS_DIR}" "${QUILLORA_ICON_DIR}")
  set(path "")
  string(REPLACE "/" ";" parts "${leaf}")
  foreach(part ${parts})
    if(path STREQUAL "")
      set(path "${part}")
    else()
      set(path "${path}/${part}")
    endif()
    list(APPEND QUILLORA_FOLDERS "${path}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES QUILLORA_FOLDERS)

set(QUILLORA_INSTALLED_FILES
  "${CMAKE_INSTALL_BINDIR}/quillora" "${QUILLORA_APPS_DIR}/quillora.desktop" "${QUILLORA_ICON_DIR}/quillora.png"
  "${CMAKE_INSTALL_BINDIR}/uninstall-quillora")

# What the install-time scripts below need to know of this build.
install(CODE "
  set(QUILLORA_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
  set(QUILLORA_UP_FROM_BINDIR [==[${QUILLORA_UP_FROM_BINDIR}]==])
  set(QUILLORA_APPS_DIR [==[${QUILLORA_APPS_DIR}]==])
  set(QUILLORA_THEME_DIR [==[${QUILLORA_THEME_DIR}]==])
  set(QUILLORA_FOLDERS [==[${QUILLORA_FOLDERS}]==])
  set(QUILLORA_INSTALLED_FILES [==[${QUILLORA_INSTALLED_FILES}]==])
  set(QUILLORA_DESKTOP_TEMPLATE [==[${CMAKE_SOURCE_DIR}/assets/quillora.desktop.in]==])
  set(QUILLORA_UNINSTALL_TEMPLATE [==[${CMAKE_SOURCE_DIR}/cmake/uninstall-quillora.in]==])
")
# Before anything is copied: what the prefix holds, and what earlier installs made.
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/install_survey.cmake")

install(TARGETS quillora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_SOURCE_DIR}/assets/logo.png" DESTINATION "${QUILLORA_ICON_DIR}" RENAME quillora.png)

# The desktop entry, the caches, then the uninstall script with its record.
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/install_finish.cmake")

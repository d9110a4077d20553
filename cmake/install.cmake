# `cmake --install <build> --prefix <prefix>`: the executable, its uninstall
# script beside it (whose "unins*" name marks the copy as installed), the
# desktop entry and the logo as a hicolor icon. The desktop and icon caches
# are refreshed when their tools are present, except in a staged (DESTDIR)
# install, whose caches belong to the packager.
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
string(REPLACE ";" " " QUILLORA_INSTALLED_FILES "${QUILLORA_INSTALLED_FILES}")

# Before anything is copied: which folders and caches this install makes.
install(CODE "
  set(quillora_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(quillora_made_folders \"\")
  foreach(folder ${QUILLORA_FOLDERS})
    if(NOT IS_DIRECTORY \"\${quillora_root}/\${folder}\")
      list(PREPEND quillora_made_folders \"\${folder}\")
    endif()
  endforeach()
  set(quillora_made_cache 0)
  if(NOT EXISTS \"\${quillora_root}/${QUILLORA_APPS_DIR}/mimeinfo.cache\")
    set(quillora_made_cache 1)
  endif()
")

install(TARGETS quillora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_SOURCE_DIR}/assets/quillora.desktop" DESTINATION "${QUILLORA_APPS_DIR}")
install(FILES "${CMAKE_SOURCE_DIR}/assets/logo.png" DESTINATION "${QUILLORA_ICON_DIR}" RENAME quillora.png)

# The uninstall script, written with what this install found, then the caches.
file(READ "${CMAKE_SOURCE_DIR}/cmake/uninstall-quillora.in" QUILLORA_UNINSTALL_TEMPLATE)
install(CODE "
  set(QUILLORA_UP_FROM_BINDIR \"${QUILLORA_UP_FROM_BINDIR}\")
  set(QUILLORA_APPS_DIR \"${QUILLORA_APPS_DIR}\")
  set(QUILLORA_THEME_DIR \"${QUILLORA_THEME_DIR}\")
  set(QUILLORA_INSTALLED_FILES \"${QUILLORA_INSTALLED_FILES}\")
  string(REPLACE \";\" \" \" QUILLORA_MADE_FOLDERS \"\${quillora_made_folders}\")
  set(QUILLORA_MADE_DESKTOP_CACHE \"\${quillora_made_cache}\")
  set(script \"\${quillora_root}/${CMAKE_INSTALL_BINDIR}/uninstall-quillora\")
  message(STATUS \"Installing: \${script}\")
  file(CONFIGURE OUTPUT \"\${script}\" CONTENT [==[${QUILLORA_UNINSTALL_TEMPLATE}]==] @ONLY)
  file(CHMOD \"\${script}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(quillora_desktop_db update-desktop-database)
    if(quillora_desktop_db)
      execute_process(COMMAND \"\${quillora_desktop_db}\" -q \"\${quillora_root}/${QUILLORA_APPS_DIR}\")
    endif()
    find_program(quillora_icon_cache gtk-update-icon-cache)
    if(quillora_icon_cache AND EXISTS \"\${quillora_root}/${QUILLORA_THEME_DIR}/index.theme\")
      execute_process(COMMAND \"\${quillora_icon_cache}\" -q \"\${quillora_root}/${QUILLORA_THEME_DIR}\")
    endif()
  endif()
")

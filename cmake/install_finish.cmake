# Install time, after the executable and the icon are copied (see
# install.cmake): the desktop entry, the caches, then the uninstall script
# with the record of what this and every earlier install made.
cmake_policy(VERSION 3.20)

# The desktop entry starts the executable by its full path, so the menu works
# whether or not the prefix's bin folder is on PATH. The path is quoted as an
# Exec argument ("`$\ escaped by a backslash), a literal % is doubled, and
# the value is then escaped as a desktop-entry string (a backslash doubled).
set(quillora_exec "${quillora_prefix}/${QUILLORA_BINDIR}/quillora")
foreach(special "\\" "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" quillora_exec "${quillora_exec}")
endforeach()
set(quillora_exec "\"${quillora_exec}\"")
string(REPLACE "%" "%%" quillora_exec "${quillora_exec}")
string(REPLACE "\\" "\\\\" quillora_exec "${quillora_exec}")
string(REPLACE "\n" "\\n" quillora_exec "${quillora_exec}")
string(REPLACE "\t" "\\t" quillora_exec "${quillora_exec}")
string(REPLACE "\r" "\\r" quillora_exec "${quillora_exec}")
set(QUILLORA_EXEC "${quillora_exec}")
set(quillora_entry "${quillora_root}/${QUILLORA_APPS_DIR}/quillora.desktop")
message(STATUS "Installing: ${quillora_entry}")
file(MAKE_DIRECTORY "${quillora_root}/${QUILLORA_APPS_DIR}")
file(READ "${QUILLORA_DESKTOP_TEMPLATE}" quillora_template)
file(CONFIGURE OUTPUT "${quillora_entry}" CONTENT "${quillora_template}" @ONLY)
# The manifest names files as the install rules do, without DESTDIR.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${QUILLORA_APPS_DIR}/quillora.desktop")

if("$ENV{DESTDIR}" STREQUAL "")
  find_program(quillora_desktop_db update-desktop-database)
  if(quillora_desktop_db)
    execute_process(COMMAND "${quillora_desktop_db}" -q "${quillora_root}/${QUILLORA_APPS_DIR}")
  endif()
  find_program(quillora_icon_tool gtk-update-icon-cache)
  if(quillora_icon_tool AND EXISTS "${quillora_root}/${QUILLORA_THEME_DIR}/index.theme")
    # Forced: a cache written in the same second would otherwise look current.
    execute_process(COMMAND "${quillora_icon_tool}" -q -f "${quillora_root}/${QUILLORA_THEME_DIR}")
  endif()
endif()

# A cache counts as made when an earlier install made it, or when it was
# missing before this install and is there now.
set(QUILLORA_MADE_DESKTOP_CACHE ${quillora_earlier_desktop_cache})
if(NOT quillora_had_desktop_cache AND EXISTS "${quillora_desktop_cache}")
  set(QUILLORA_MADE_DESKTOP_CACHE 1)
endif()
set(QUILLORA_MADE_ICON_CACHE ${quillora_earlier_icon_cache})
if(NOT quillora_had_icon_cache AND EXISTS "${quillora_icon_cache}")
  set(QUILLORA_MADE_ICON_CACHE 1)
endif()
string(REPLACE ";" " " QUILLORA_MADE_FOLDERS "${quillora_made_folders}")
string(REPLACE ";" " " QUILLORA_FILE_LIST "${QUILLORA_INSTALLED_FILES}")

set(quillora_uninstall "${quillora_root}/${QUILLORA_BINDIR}/uninstall-quillora")
message(STATUS "Installing: ${quillora_uninstall}")
file(READ "${QUILLORA_UNINSTALL_TEMPLATE}" quillora_template)
file(CONFIGURE OUTPUT "${quillora_uninstall}" CONTENT "${quillora_template}" @ONLY)
file(CHMOD "${quillora_uninstall}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${QUILLORA_BINDIR}/uninstall-quillora")

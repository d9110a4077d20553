# Install time, before anything is copied (see install.cmake): which of the
# install's folders and caches are missing from the prefix, and what an
# earlier install into it made, read back from its uninstall script.
# The prefix as the installed files will see it (a relative one is taken
# from the working folder, as the install itself takes it), and where the
# files go now.
cmake_policy(VERSION 3.20)
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE quillora_prefix)
if("$ENV{DESTDIR}" STREQUAL "")
  set(quillora_root "${quillora_prefix}")
else()
  set(quillora_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
endif()
set(quillora_script "${quillora_root}/${QUILLORA_BINDIR}/uninstall-quillora")

set(quillora_earlier_folders "")
set(quillora_earlier_desktop_cache 0)
set(quillora_earlier_icon_cache 0)
if(EXISTS "${quillora_script}")
  file(STRINGS "${quillora_script}" quillora_record REGEX "^made_[a-z_]+=")
  foreach(line IN LISTS quillora_record)
    if(line MATCHES "^made_folders='([^']*)'$")
      string(REPLACE " " ";" quillora_earlier_folders "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "made_desktop_cache=1")
      set(quillora_earlier_desktop_cache 1)
    elseif(line STREQUAL "made_icon_cache=1")
      set(quillora_earlier_icon_cache 1)
    endif()
  endforeach()
endif()

# The folders made by an earlier install or by this one, deepest first.
set(quillora_made_folders "")
foreach(folder IN LISTS QUILLORA_FOLDERS)
  if(folder IN_LIST quillora_earlier_folders OR NOT IS_DIRECTORY "${quillora_root}/${folder}")
    list(PREPEND quillora_made_folders "${folder}")
  endif()
endforeach()

set(quillora_desktop_cache "${quillora_root}/${QUILLORA_APPS_DIR}/mimeinfo.cache")
set(quillora_icon_cache "${quillora_root}/${QUILLORA_THEME_DIR}/icon-theme.cache")
set(quillora_had_desktop_cache 0)
if(EXISTS "${quillora_desktop_cache}")
  set(quillora_had_desktop_cache 1)
endif()
set(quillora_had_icon_cache 0)
if(EXISTS "${quillora_icon_cache}")
  set(quillora_had_icon_cache 1)
endif()

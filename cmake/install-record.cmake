# Run twice by every install, for the uninstall target.  First, with
# FMCONVERT_INSTALL_DIRS set (the folders it installs into, under the
# prefix), it notes which of them it is about to make; last, with
# FMCONVERT_RECORD set, it writes down the DESTDIR it installed under, those
# folders and every file it wrote.  The install that cpack makes for a
# package is not recorded.
set(at "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(at MATCHES "/_CPack_Packages/")
  return()
endif()
if(DEFINED FMCONVERT_INSTALL_DIRS)
  set(FMCONVERT_MADE)
  foreach(dir IN LISTS FMCONVERT_INSTALL_DIRS)
    set(path "${at}/${dir}")
    cmake_path(NORMAL_PATH path)
    string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
    while(NOT EXISTS "${path}" AND NOT path STREQUAL "/")
      list(APPEND FMCONVERT_MADE "${path}")
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES FMCONVERT_MADE)
  unset(FMCONVERT_INSTALL_DIRS)
else()
  file(WRITE "${FMCONVERT_RECORD}"
    "set(installed_destdir [==[$ENV{DESTDIR}]==])\n"
    "set(installed_folders [==[${FMCONVERT_MADE}]==])\n"
    "set(installed_files [==[${CMAKE_INSTALL_MANIFEST_FILES}]==])\n")
endif()

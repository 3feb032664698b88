# cmake -DBINARY_DIR=build -P uninstall.cmake: removes every file that the
# last install from that build folder wrote (packages aside), under the DESTDIR that install
# used, then the folders it made that are left empty, naming each; then
# forgets that install, so that a second run removes nothing.
set(record "${BINARY_DIR}/install_record.cmake")
if(NOT EXISTS "${record}")
  message(STATUS "Nothing to uninstall: no install from ${BINARY_DIR} is on record")
  return()
endif()
include("${record}")
if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT "$ENV{DESTDIR}" STREQUAL "${installed_destdir}")
  message(FATAL_ERROR "The last install used DESTDIR=${installed_destdir}; nothing was removed")
endif()
foreach(file IN LISTS installed_files)
  set(path "${installed_destdir}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
# A folder sorts after its parent, so the reverse order empties the deepest
# first.
list(SORT installed_folders)
list(REVERSE installed_folders)
foreach(folder IN LISTS installed_folders)
  file(GLOB left LIST_DIRECTORIES true "${folder}/*")
  if(IS_DIRECTORY "${folder}" AND left STREQUAL "")
    message(STATUS "Removing folder: ${folder}")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
file(REMOVE "${record}")

# What an install puts where, and the packages CPack makes of it: a .tar.gz
# and a .deb on Linux, a .zip on Windows and on DOS.
include(GNUInstallDirs)

# Every install first notes what it is about to make, for the uninstall
# target: cmake --build build --target uninstall.
if(WIN32 OR FMCONVERT_DOS)
  set(install_dirs .)
else()
  set(install_dirs ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR})
endif()
install(CODE "set(FMCONVERT_INSTALL_DIRS [==[${install_dirs}]==])
  include([==[${CMAKE_CURRENT_SOURCE_DIR}/cmake/install-record.cmake]==])")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

# A Windows or DOS user unpacks the programs and their papers into one folder.
set(programs fmsplit fmjoin fmedit)
if(WIN32 OR FMCONVERT_DOS)
  install(TARGETS ${programs} RUNTIME DESTINATION .)
else()
  install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(doc ${CMAKE_CURRENT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${doc})
configure_file(doc/fmsplit.1 ${doc}/fmsplit.1 @ONLY)

if(WIN32 OR FMCONVERT_DOS)
  # Text files as Windows and DOS users read them, under names DOS can
  # show, and on Windows the manual page as HTML.
  if(FMCONVERT_DOS)
    set(text_suffix .TXT)
  else()
    set(text_suffix .txt)
  endif()
  # Windows and DOS users get a text of their own, without the build lines,
  # every line ended by CR LF.
  if(WIN32)
    set(readme doc/windows.txt)
  else()
    set(readme doc/dos.txt)
  endif()
  configure_file(${readme} ${doc}/README${text_suffix} @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${doc}/LICENSE${text_suffix} @ONLY NEWLINE_STYLE CRLF)
  set(windows_docs ${doc}/README${text_suffix} ${doc}/LICENSE${text_suffix})
  find_program(MANDOC mandoc)
  if(FMCONVERT_DOS)
    # The manual page stays out: DOS has no program to show it.
  elseif(MANDOC)
    add_custom_command(OUTPUT ${doc}/fmsplit.html
      COMMAND ${MANDOC} -Thtml ${doc}/fmsplit.1 > ${doc}/fmsplit.html
      DEPENDS ${doc}/fmsplit.1)
    list(APPEND windows_docs ${doc}/fmsplit.html)
  else()
    message(STATUS "mandoc not found: the Windows package goes without its manual page")
  endif()
  add_custom_target(docs ALL DEPENDS ${windows_docs})
  install(FILES ${windows_docs} DESTINATION .)
else()
  # Manual pages gzipped without a name or a time, so that two builds give
  # the same bytes; the pages of fmjoin and fmedit are links to fmsplit's.
  add_custom_command(OUTPUT ${doc}/fmsplit.1.gz
    COMMAND gzip -9nc ${doc}/fmsplit.1 > ${doc}/fmsplit.1.gz
    DEPENDS ${doc}/fmsplit.1)
  add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog > ${doc}/changelog.gz
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog)
  add_custom_target(docs ALL DEPENDS ${doc}/fmsplit.1.gz ${doc}/changelog.gz)
  file(CREATE_LINK fmsplit.1.gz ${doc}/fmjoin.1.gz SYMBOLIC)
  file(CREATE_LINK fmsplit.1.gz ${doc}/fmedit.1.gz SYMBOLIC)
  file(CREATE_LINK fmsplit.1.gz ${doc}/git-merge-record.1.gz SYMBOLIC)
  file(CREATE_LINK fmsplit.1.gz ${doc}/git-mergetool-record.1.gz SYMBOLIC)
  install(FILES ${doc}/fmsplit.1.gz ${doc}/fmjoin.1.gz ${doc}/fmedit.1.gz ${doc}/git-merge-record.1.gz
    ${doc}/git-mergetool-record.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The merge driver and the merge tool for records kept in git, beside the
  # programs they run.
  install(PROGRAMS contrib/git-merge-record contrib/git-mergetool-record DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md doc/editors.md LICENSE doc/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME fmconvert)
set(CPACK_PACKAGE_VENDOR "The fmconvert authors")
set(CPACK_PACKAGE_CONTACT "fmconvert authors <fmconvert@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Advanced Revelation records to DOS text and back")
set(CPACK_PACKAGE_DESCRIPTION
  "fmsplit turns a database record of the Advanced Revelation kind, whose fields
are separated by the field mark byte 0xFE, into a DOS text file with one field
per CR LF line, so that it can be read, edited, diffed and kept with ordinary
text tools; fmjoin turns such a text file back into a record. fmedit edits a
record as such a text in the user's editor, and puts it back only when the
edited text joins into what the user saw.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 1)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packages)
# The two zips hold their files at the top, alike: DOS cannot make the
# long-named folder a zip of its own would bring, and Windows's "Extract
# All" makes a folder named after the zip by itself.
if(FMCONVERT_DOS)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME fmconvert-${PROJECT_VERSION}-dos)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES OFF)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME fmconvert-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_PACKAGE_FILE_NAME fmconvert-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
endif()
# Two package builds of one commit give the same bytes: the files' times
# in the archives are those of the last commit, unless SOURCE_DATE_EPOCH
# says otherwise when cpack runs.  The time is read when the build folder
# is configured; git's log of HEAD, which every commit and checkout
# writes, makes the next build configure it again.
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    OUTPUT_VARIABLE FMCONVERT_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(EXISTS "${git_dir}/logs/HEAD")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
  endif()
endif()
# A source tree without git (a release tarball, a copy) takes the time of
# the newest entry of the changelog instead.
if("${FMCONVERT_SOURCE_DATE}" STREQUAL "")
  file(STRINGS doc/changelog trailer REGEX "^ -- .*  [A-Z][a-z][a-z], " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*  " "" changed "${trailer}")
  # The date as the Debian tools read it: dpkg's own, else GNU date.
  find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
  if(DPKG_PARSECHANGELOG)
    execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog -S Timestamp
      OUTPUT_VARIABLE FMCONVERT_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  else()
    execute_process(COMMAND date -d "${changed}" +%s
      OUTPUT_VARIABLE FMCONVERT_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT FMCONVERT_SOURCE_DATE MATCHES "^[0-9]+$")
    message(FATAL_ERROR "doc/changelog: its first entry has no date that packages could take (${changed})")
  endif()
endif()
configure_file(cmake/cpack-options.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/cpack-options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack-options.cmake)

include(CPack)

# The last install rule: what this install wrote, for the uninstall target.
install(CODE "set(FMCONVERT_RECORD [==[${CMAKE_BINARY_DIR}/install_record.cmake]==])
  include([==[${CMAKE_CURRENT_SOURCE_DIR}/cmake/install-record.cmake]==])")

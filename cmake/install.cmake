# What `cmake --install` puts under the prefix: the program, its manual page,
# the desktop entry and icon, the AppStream metainfo, bash completion, the
# user's README and the licence. The files are in packaging/; the version is
# project()'s, and the release's date and note come from the top entry of
# debian/changelog.
include(GNUInstallDirs)

set(_pkg ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(_changelog ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog})

# The release: "ondrivex (VERSION) ..." on top, its notes, and " -- NAME  DATE".
file(STRINGS ${_changelog} _log)
list(GET _log 0 _head)
if(NOT _head MATCHES "^ondrivex \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog: its top entry must be for version ${PROJECT_VERSION} "
                      "(project() in CMakeLists.txt), not '${_head}'")
endif()
set(ONDRIVEX_RELEASE_NOTE "")
set(ONDRIVEX_RELEASE_DATE "")
foreach(_line IN LISTS _log)
  if(_line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(_day ${CMAKE_MATCH_1})
    set(_year ${CMAKE_MATCH_3})
    set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND _months "${CMAKE_MATCH_2}" _m)
    math(EXPR _m "${_m} + 1")
    if(_m LESS 10)
      set(_m "0${_m}")
    endif()
    if(_day LESS 10)
      set(_day "0${_day}")
    endif()
    set(ONDRIVEX_RELEASE_DATE "${_year}-${_m}-${_day}")
    break()
  elseif(_line MATCHES "^  \\* (.*)$")
    string(APPEND ONDRIVEX_RELEASE_NOTE " ${CMAKE_MATCH_1}")
  elseif(_line MATCHES "^    (.*)$")
    string(APPEND ONDRIVEX_RELEASE_NOTE " ${CMAKE_MATCH_1}")
  endif()
endforeach()
string(STRIP "${ONDRIVEX_RELEASE_NOTE}" ONDRIVEX_RELEASE_NOTE)
if(NOT ONDRIVEX_RELEASE_DATE)
  message(FATAL_ERROR "debian/changelog: the top entry has no ' -- NAME <MAIL>  DATE' line")
endif()

ondrivex_backend_words()  # the backends the manual page and the completion offer
configure_file(${_pkg}/ondrivex.1.in ${_out}/ondrivex.1 @ONLY)
configure_file(${_pkg}/ondrivex.bash-completion.in ${_out}/ondrivex.bash-completion @ONLY)
configure_file(${_pkg}/ondrivex.desktop.in ${_out}/${ONDRIVEX_APP_ID}.desktop @ONLY)
configure_file(${_pkg}/metainfo.xml.in ${_out}/${ONDRIVEX_METAINFO_ID}.metainfo.xml @ONLY)

install(TARGETS ondrivex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_out}/ondrivex.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_out}/${ONDRIVEX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_out}/${ONDRIVEX_METAINFO_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_out}/ondrivex.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME ondrivex)
install(FILES ${_pkg}/README DESTINATION ${CMAKE_INSTALL_DOCDIR})  # the user's README
install(FILES ${_pkg}/ondrivex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The icon's PNG sizes, drawn from the SVGs.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(_pngs "")
  foreach(_size 16 24 32 48 64 128 256)
    set(_png ${_out}/icons/${_size}x${_size}/ondrivex.png)
    # The small sizes are drawn pixel by pixel, so the graticule stays lines.
    set(_svg ${_pkg}/ondrivex.svg)
    if(EXISTS ${_pkg}/ondrivex-${_size}.svg)
      set(_svg ${_pkg}/ondrivex-${_size}.svg)
    endif()
    add_custom_command(OUTPUT ${_png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/icons/${_size}x${_size}
                       COMMAND ${RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${_svg}
                       DEPENDS ${_svg} VERBATIM)
    list(APPEND _pngs ${_png})
    install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
  add_custom_target(ondrivex_icons ALL DEPENDS ${_pngs})
else()
  message(STATUS "ondrivex: the icon installs as SVG only (rsvg-convert not found; install librsvg2-bin)")
endif()

# Every option of --help is in the manual page and the completion.
if(BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME man_page_and_completion_list_every_option
           COMMAND bash ${_pkg}/check-options.sh $<TARGET_FILE:ondrivex> ${_out}/ondrivex.1
                   ${_out}/ondrivex.bash-completion)
endif()

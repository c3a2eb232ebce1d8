# The Debian package (scripts/package.sh): `cpack -G DEB` in the build folder
# makes <build>/package/sunnyleaf_<version>_amd64.deb from the install rules
# below, the only install rules of the project (scripts/package.sh builds the
# target packagefiles and makes the world first).

set(SUNNYLEAF_PACKAGE_WORLD "${CMAKE_BINARY_DIR}/demo/world" CACHE PATH
    "Generated world whose Data.db and waitlogo.swf the package ships")
set(SUNNYLEAF_APPSTREAM_ID "org.sunnyleaf.Sunnyleaf" CACHE STRING "AppStream component id (reverse DNS)")
set(SUNNYLEAF_PACKAGE_MAINTAINER "Sunnyleaf developers <packages@sunnyleaf.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

set(_pkg ${CMAKE_BINARY_DIR}/package)
set(_src ${PROJECT_SOURCE_DIR}/packaging)
file(MAKE_DIRECTORY ${_pkg}/stage)

# Every relocation resolved at start, so the tables can be read-only from then on.
target_link_options(sunnyleaf PRIVATE -Wl,-z,relro,-z,now)

# The packaged program: stripped of its symbols (they stay in the build), and
# given its trailer again, since stripping drops what follows the ELF data.
find_program(STRIP_PROGRAM NAMES strip REQUIRED)
find_program(GZIP_PROGRAM NAMES gzip REQUIRED)
add_custom_command(OUTPUT ${_pkg}/stage/sunnyleaf
  COMMAND ${STRIP_PROGRAM} --strip-unneeded --remove-section=.comment --remove-section=.note
          -o ${_pkg}/stage/sunnyleaf $<TARGET_FILE:sunnyleaf>
  COMMAND trailertool write ${_pkg}/stage/sunnyleaf
          ${SUNNYLEAF_CHANNEL} ${SUNNYLEAF_VERSION} ${SUNNYLEAF_INSTALL_CODE}
  DEPENDS sunnyleaf trailertool
  COMMENT "Stripping the program for the package"
  VERBATIM)
# Man page and changelog, compressed as Debian keeps them (-n: no name or time,
# so the same text makes the same bytes).
add_custom_command(OUTPUT ${_pkg}/stage/sunnyleaf.1.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${_src}/sunnyleaf.1 > ${_pkg}/stage/sunnyleaf.1.gz
  DEPENDS ${_src}/sunnyleaf.1)
add_custom_command(OUTPUT ${_pkg}/stage/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${_src}/changelog > ${_pkg}/stage/changelog.gz
  DEPENDS ${_src}/changelog)
add_custom_target(packagefiles
  DEPENDS ${_pkg}/stage/sunnyleaf ${_pkg}/stage/sunnyleaf.1.gz ${_pkg}/stage/changelog.gz)

# The metainfo's release date is the newest changelog entry's, so the same
# sources make the same package on any day.
file(STRINGS ${_src}/changelog _signoff REGEX "^ -- .*  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ " LIMIT_COUNT 1)
if(NOT _signoff MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no dated entry")
endif()
set(_day ${CMAKE_MATCH_1})
set(_year ${CMAKE_MATCH_3})
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months ${CMAKE_MATCH_2} _month)
math(EXPR _month "${_month} + 1")
string(LENGTH "${_day}" _len)
if(_len EQUAL 1)
  set(_day 0${_day})
endif()
if(_month LESS 10)
  set(_month 0${_month})
endif()
set(SUNNYLEAF_RELEASE_DATE ${_year}-${_month}-${_day})
configure_file(${_src}/sunnyleaf.metainfo.xml.in ${_pkg}/stage/${SUNNYLEAF_APPSTREAM_ID}.metainfo.xml @ONLY)
file(CREATE_LINK ../lib/sunnyleaf/sunnyleaf ${_pkg}/stage/launcher SYMBOLIC)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(PROGRAMS ${_pkg}/stage/sunnyleaf DESTINATION lib/sunnyleaf)
install(FILES ${_src}/packaged ${SUNNYLEAF_PACKAGE_WORLD}/Data.db ${SUNNYLEAF_PACKAGE_WORLD}/waitlogo.swf
        DESTINATION lib/sunnyleaf)
# Ruffle as npm installs it, without its source maps and npm's own files.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/node_modules/@ruffle-rs/ruffle/ DESTINATION lib/sunnyleaf/ruffle
        FILES_MATCHING PATTERN "*.js" PATTERN "*.wasm")
install(FILES ${_pkg}/stage/launcher DESTINATION bin RENAME sunnyleaf)
install(FILES ${_src}/sunnyleaf.desktop DESTINATION share/applications)
install(FILES ${_pkg}/stage/${SUNNYLEAF_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(_size 64x64 128x128 256x256)
  install(FILES ${_src}/icons/${_size}/apps/sunnyleaf.png DESTINATION share/icons/hicolor/${_size}/apps)
endforeach()
install(FILES ${_src}/icons/scalable/apps/sunnyleaf.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${_pkg}/stage/sunnyleaf.1.gz DESTINATION share/man/man1)
install(FILES ${_src}/copyright ${_pkg}/stage/changelog.gz DESTINATION share/doc/sunnyleaf)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sunnyleaf)
set(CPACK_PACKAGE_VERSION ${SUNNYLEAF_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${_pkg})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)  # stripped above, keeping the trailer
set(CPACK_PACKAGE_CONTACT "${SUNNYLEAF_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SUNNYLEAF_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SUNNYLEAF_PORTAL_HOST}/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "nursery songs, stories and games for young children")
# The synopsis is the summary; these are the lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A catalogue of nursery songs, stories, animations and puzzle games for
young children: categories in pages of pictures, a search with
suggestions, a player with a play list, favourites and downloads.
Animations (SWF files) play in the embedded Ruffle player, audio tracks
through GStreamer. Each user's catalogue, library and downloads live in
~/.local/share/sunnyleaf.")
# Libraries from dpkg-shlibdeps (the web engine's helper process comes with
# its library); what the program loads at run time besides them: Qt's SQLite
# driver, the media framework's HTTP source and MP3 decoder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
# Chinese text needs a font that has it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)

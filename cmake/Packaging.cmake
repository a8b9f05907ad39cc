# Installation by component and the Debian packages cpack builds from them: `cli` becomes
# imgarner-cli (the command line, no Qt), `window` becomes imgarner (the window and its desktop
# files). A program joins a package by its install() line's COMPONENT alone: dpkg-shlibdeps
# reads the libraries off every program of the component.

# The Debian revision of the packages; dist/debian/changelog opens with this version.
set(IMGARNER_DEB_REVISION 1)
set(IMGARNER_DEB_VERSION "${PROJECT_VERSION}-${IMGARNER_DEB_REVISION}")

# The folders cpack makes itself are 0755 as well, whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

# Debian wants manual pages and changelogs compressed at the highest level, without a name or
# time stamp in the header; the copies live in the build folder, made afresh when one changes.
function(imgarner_gzip source compressed)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${source})
  get_filename_component(folder ${compressed} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${compressed}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()

set(IMGARNER_DIST_OUT ${PROJECT_BINARY_DIR}/dist)
imgarner_gzip(${PROJECT_SOURCE_DIR}/dist/debian/changelog
  ${IMGARNER_DIST_OUT}/changelog.Debian.gz)

# A package's manual page, copyright and changelog.
function(imgarner_package_files component package)
  imgarner_gzip(${PROJECT_SOURCE_DIR}/dist/${package}.1 ${IMGARNER_DIST_OUT}/${package}.1.gz)
  install(FILES ${IMGARNER_DIST_OUT}/${package}.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/copyright
                ${IMGARNER_DIST_OUT}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endfunction()

imgarner_package_files(cli imgarner-cli)
set(CPACK_COMPONENTS_ALL cli)
if(IMGARNER_BUILD_APP)
  imgarner_package_files(window imgarner)
  # The desktop entry, its metainfo and the icon belong to the window.
  install(FILES dist/${IMGARNER_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES dist/${IMGARNER_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)
  install(FILES dist/icons/imgarner.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${IMGARNER_APP_ID}.svg COMPONENT window)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES dist/icons/imgarner-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${IMGARNER_APP_ID}.png COMPONENT window)
  endforeach()
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()

# cpack -G DEB: one package per component.
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora <velmora@velmora.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${IMGARNER_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE "imgarner")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${IMGARNER_MAKER_SITE}/")
set(CPACK_STRIP_FILES ON)
set(CPACK_IMGARNER_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripStagedPrograms.cmake)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME "imgarner-cli")
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_CLI_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CLI_DESCRIPTION "collect the pictures of a web page from the command line
Imgarner fetches a web page, finds every picture it references and downloads
each into a folder, with a list of what it started. Item pages of the
marketplace and its mall get their main and description pictures in folders
of their own.

This package holds imgarner-cli, the collection for scripts, servers and
terminals without a desktop. It needs no Qt.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME "imgarner")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SHLIBDEPS ON)
# The window's metainfo offers the command line as well.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "imgarner-cli (= ${IMGARNER_DEB_VERSION})")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "collect the pictures of a web page into a folder, in a window
Imgarner fetches a web page, finds every picture it references and downloads
each into a folder, with a list of what it started. Item pages of the
marketplace and its mall get their main and description pictures in folders
of their own.

This package holds the window (Qt 6): paste a page address, name a folder and
press the start button. The command line comes with it in imgarner-cli.")

include(CPack)

# Installing Rizovo like a desktop application, and its Debian package (`cpack -G DEB` from a Release build;
# `make.sh package`). Included at the end of the top-level CMakeLists.txt.
include(GNUInstallDirs)

set(RIZOVO_APP_ID com.rizovo.Rizovo)
set(RIZOVO_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(RIZOVO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# The fixed sizes of the hicolor theme that the icon is rendered at; the scalable SVG serves every other size.
set(RIZOVO_ICON_SIZES 16 24 32 48 64 128 256 512)
set(RIZOVO_PACKAGE_MAINTAINER "The Rizovo developers <rizovo@example.org>"
  CACHE STRING "The Maintainer field of the Debian package")

# The PNG icons, rendered from the SVG at build time so the two never drift apart. The renderer is run with
# leak checks off: in the sanitizer build Qt's caches would otherwise fail the build at exit.
add_executable(rizovo-render-icon ${RIZOVO_PACKAGING_DIR}/render_icon.cpp)
target_link_libraries(rizovo-render-icon PRIVATE Qt6::Gui Qt6::Svg)
set(RIZOVO_ICON_OUT ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(RIZOVO_ICON_PNGS)
foreach(size ${RIZOVO_ICON_SIZES})
  list(APPEND RIZOVO_ICON_PNGS ${RIZOVO_ICON_OUT}/${size}.png)
endforeach()
add_custom_command(OUTPUT ${RIZOVO_ICON_PNGS}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
    $<TARGET_FILE:rizovo-render-icon> ${RIZOVO_DATA_DIR}/icons/${RIZOVO_APP_ID}.svg ${RIZOVO_ICON_OUT}
    ${RIZOVO_ICON_SIZES}
  DEPENDS rizovo-render-icon ${RIZOVO_DATA_DIR}/icons/${RIZOVO_APP_ID}.svg
  COMMENT "Rendering the application icon")

# Debian wants the changelog and the manual page compressed, without a time stamp in the gzip header.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(RIZOVO_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
set(RIZOVO_MANPAGE_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging/rizovo.1.gz)
foreach(pair "changelog|${RIZOVO_CHANGELOG_GZ}" "rizovo.1|${RIZOVO_MANPAGE_GZ}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${RIZOVO_PACKAGING_DIR}/${source} > ${output}
    DEPENDS ${RIZOVO_PACKAGING_DIR}/${source}
    VERBATIM)
endforeach()
add_custom_target(rizovo_install_data ALL DEPENDS ${RIZOVO_ICON_PNGS} ${RIZOVO_CHANGELOG_GZ} ${RIZOVO_MANPAGE_GZ})

# Directories come out 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS rizovo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${RIZOVO_DATA_DIR}/${RIZOVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${RIZOVO_DATA_DIR}/${RIZOVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The D-Bus interface of the running app, for scripts and bindings generators.
install(FILES ${RIZOVO_DATA_DIR}/com.rizovo.Rizovo1.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/interfaces)
install(FILES ${RIZOVO_DATA_DIR}/icons/${RIZOVO_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${RIZOVO_ICON_SIZES})
  install(FILES ${RIZOVO_ICON_OUT}/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${RIZOVO_APP_ID}.png)
endforeach()
install(FILES ${RIZOVO_PACKAGING_DIR}/copyright ${RIZOVO_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rizovo)
install(FILES ${RIZOVO_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. Depends: what dpkg-shlibdeps computes from the program's libraries, plus what it loads
# at run time that no library names (packaging/runtime-depends).
file(STRINGS ${RIZOVO_PACKAGING_DIR}/runtime-depends RIZOVO_RUNTIME_DEPENDS REGEX "^[^#]")
list(TRANSFORM RIZOVO_RUNTIME_DEPENDS STRIP)
list(JOIN RIZOVO_RUNTIME_DEPENDS ", " RIZOVO_RUNTIME_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rizovo)
set(CPACK_PACKAGE_VENDOR "The Rizovo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${RIZOVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bluetooth keypad macro pad and Claude usage monitor")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RIZOVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${RIZOVO_RUNTIME_DEPENDS}")
# The keypad is reached through bluetoothd; volume through PipeWire or PulseAudio; display sleep through xset.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, wireplumber | pulseaudio-utils, x11-xserver-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-screenshot | flameshot | kde-spectacle")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description, wrapped for 80 columns; CPack puts the summary line above it and turns the empty
# line into the control file's paragraph separator.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Rizovo turns a small Bluetooth LE keypad of 16 keys (VER32-Iviziz) into a
macro pad for the Linux desktop and for the Claude assistant. Each key press
runs the action bound to its position: a keyboard shortcut, typed text, a web
address, an application, a file, a user script, a system action or one of the
Claude actions.

It also shows how much of the Claude subscription limits is used, in the tray
and in a floating panel. The interface is in Korean.")
include(CPack)

# Installing and packaging the client on Linux.
#
# `cmake --install` lays out the bundle: bin/quolm-raruri, the desktop entry
# in share/applications and the icon in the hicolor theme. `cpack` turns that
# layout into
#   - quolm-raruri-<version>-linux-<arch>.tar.gz: the bundle archive, whose top
#     level is the bundle content itself; scripts/install-bundle and the
#     updater unpack it into <root>/<version>/ and switch <root>/current;
#   - a .deb installing the same files under /usr, depending on the Debian
#     runtime packages of the libraries the client links.
#
# Include it from the top-level CMakeLists.txt after the client target exists.

set(QUOLM_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(QUOLM_BUNDLE_DESKTOP_FILE ${QUOLM_PACKAGING_DIR}/quolm-raruri.desktop)
set(QUOLM_BUNDLE_ICON ${CMAKE_CURRENT_LIST_DIR}/../src/resources/brand/panda.svg)
# The platform key of the release record and of the archive name:
# linux-x86_64, linux-aarch64, ...
string(TOLOWER "linux-${CMAKE_SYSTEM_PROCESSOR}" QUOLM_BUNDLE_PLATFORM)

install(TARGETS quolm-raruri RUNTIME DESTINATION bin)
install(FILES ${QUOLM_BUNDLE_DESKTOP_FILE} DESTINATION share/applications)
install(FILES ${QUOLM_BUNDLE_ICON}
        DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${QUOLM_IDENTIFIER}.svg)

set(CPACK_PACKAGE_NAME quolm-raruri)
set(CPACK_PACKAGE_VENDOR "${QUOLM_COMPANY}")
set(CPACK_PACKAGE_VERSION "${QUOLM_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quolm Raruri desktop client")
set(CPACK_PACKAGE_CONTACT "${QUOLM_COMPANY}")
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_FILE_NAME "quolm-raruri-${QUOLM_VERSION}-${QUOLM_BUNDLE_PLATFORM}")
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The bundle archive: no top-level folder, the bundle content at its root.
set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# The .deb: files under /usr, named the Debian way
# (quolm-raruri_<version>_<arch>.deb).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUOLM_WEBSITE_ORIGIN}")
# The runtime halves of the -dev packages scripts/install-deps builds with.
set(QUOLM_DEBIAN_DEPENDS
    "libqt6core6 (>= 6.4)"
    "libqt6gui6 (>= 6.4)"
    "libqt6widgets6 (>= 6.4)"
    "libqt6network6 (>= 6.4)"
    "libqt6dbus6 (>= 6.4)"
    "qt6-qpa-plugins (>= 6.4)"
    "libqt6svg6 (>= 6.4)"
    "libqt6svgwidgets6 (>= 6.4)"
    "libqt6websockets6 (>= 6.4)"
    "libqcoro6core0 (>= 0.8)"
    "libqcoro6network0 (>= 0.8)"
    "libqcoro6websockets0 (>= 0.8)"
    "libqcoro6dbus0 (>= 0.8)"
    "libqt6keychain1"
    "libsodium23"
    "libxml2"
    "libx11-6"
    "libxi6")
list(JOIN QUOLM_DEBIAN_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)

# Desktop integration (desktop entry, icons, AppStream metadata, manual page,
# shell completions) and
# the Debian package that CPack builds from the install tree. Included at the end
# of the top-level CMakeLists.txt, after the trevalin target and its install rule.

if(NOT TREVALIN_BUILD_UI OR NOT UNIX OR APPLE)
    return()
endif()

set(TREVALIN_APP_ID app.trevalin.Trevalin)
get_filename_component(trevalin_source_root "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
set(trevalin_packaging_dir "${trevalin_source_root}/packaging")

# Kept in step with render-icons.sh, which draws the PNGs of these sizes.
set(TREVALIN_ICON_SIZES 16 24 32 48 64 128 256 512)

install(FILES "${trevalin_packaging_dir}/${TREVALIN_APP_ID}.desktop"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(FILES "${trevalin_packaging_dir}/${TREVALIN_APP_ID}.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
install(FILES "${trevalin_packaging_dir}/icons/${TREVALIN_APP_ID}.svg"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")
foreach(size IN LISTS TREVALIN_ICON_SIZES)
    install(FILES "${trevalin_packaging_dir}/icons/hicolor/${size}x${size}/apps/${TREVALIN_APP_ID}.png"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# Debian keeps manual pages compressed; -n leaves the time stamp out of the archive.
configure_file("${trevalin_packaging_dir}/trevalin.1.in" "${CMAKE_CURRENT_BINARY_DIR}/trevalin.1" @ONLY)
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/trevalin.1.gz"
    COMMAND gzip -9 -n -k -f trevalin.1
    DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/trevalin.1"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    COMMENT "Compressing the manual page"
    VERBATIM)
add_custom_target(trevalin_manpage ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/trevalin.1.gz")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/trevalin.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# Shell completions where each shell looks for them. Debian's zsh reads
# vendor-completions rather than site-functions; the package build says so.
set(TREVALIN_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions" CACHE STRING
    "Where the zsh completion is installed, relative to the prefix")
install(FILES "${trevalin_packaging_dir}/completions/trevalin.bash"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions" RENAME trevalin)
install(FILES "${trevalin_packaging_dir}/completions/_trevalin" DESTINATION "${TREVALIN_ZSH_COMPLETION_DIR}")
install(FILES "${trevalin_packaging_dir}/completions/trevalin.fish"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d")

# The Debian package's own documentation folder is named after the package.
install(FILES "${trevalin_packaging_dir}/copyright"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/trevalin")
# A version without a Debian revision makes a native package, whose changelog
# is changelog.gz; gzip -9 -n as Debian compresses it.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz"
    COMMAND gzip -9 -n -c "${trevalin_packaging_dir}/changelog" > changelog.gz
    DEPENDS "${trevalin_packaging_dir}/changelog"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    COMMENT "Compressing the Debian changelog")
add_custom_target(trevalin_changelog ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/trevalin")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevalin)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Trevalin Developers")
set(CPACK_PACKAGE_CONTACT "Trevalin Developers <hello@trevalin.app>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://trevalin.app/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily progress tracker with one mark per project per day")
set(CPACK_PACKAGE_DESCRIPTION [=[
Trevalin keeps one small mark per project per day. Its window is a matrix
with one row for each project and one column for each day around today; a
cell reads 1 for a day of progress and 0 for a zero day. Days carry notes,
categories order and tint the rows, and every project shows its current streak.

All data lives in two portable Markdown files that are saved after every
change, with a backup beside each. A sync folder kept in step by a file-sync
service can mirror them between computers.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Trevalin Developers <hello@trevalin.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker cannot see: the SVG image and icon-engine plugins that draw the
# bundled icons. The xcb platform plugin ships in libqt6gui6, which shlibdeps
# already finds, and libfontconfig1 brings a font through fontconfig-config.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

if(TREVALIN_BUILD_TESTS)
    add_test(NAME tst_packaging
        COMMAND "${trevalin_source_root}/tests/packaging/check_packaging.sh"
            --source-dir "${trevalin_source_root}" --build-dir "${PROJECT_BINARY_DIR}"
            --version "${PROJECT_VERSION}")
    # Exit code 77: a validator is not installed, so the check could only run in part.
    set_tests_properties(tst_packaging PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

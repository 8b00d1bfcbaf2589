# Installed layout: bin/vorlek, share/vorlek/resources (found from the binary's own location),
# the menu entry, icons, AppStream data, manual page and package documents; then the packages.
include(GNUInstallDirs)

set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)
set(GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

install(TARGETS vorlek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Files the program reads at run time: the text-recognition models (with their licence notice)
# in the resource directory's resources/.
install(FILES ${OCR_MODEL_DIR}/text-detection.onnx ${OCR_MODEL_DIR}/text-recognition.onnx
              ${OCR_MODEL_DIR}/NOTICE ${OCR_MODEL_DIR}/LICENSE-Apache-2.0
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vorlek/resources)

install(FILES ${PACKAGING_DIR}/uz.vorlek.Vorlek.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PACKAGING_DIR}/uz.vorlek.Vorlek.metainfo.xml ${GENERATED_DIR}/uz.vorlek.Vorlek.metainfo.xml @ONLY)
install(FILES ${GENERATED_DIR}/uz.vorlek.Vorlek.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual page and changelog, compressed the way Debian keeps them (no name or time stamp inside).
find_program(GZIP_PROGRAM gzip REQUIRED)
configure_file(${PACKAGING_DIR}/vorlek.1 ${GENERATED_DIR}/vorlek.1 @ONLY)
configure_file(${PACKAGING_DIR}/changelog ${GENERATED_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${GENERATED_DIR}/vorlek.1.gz ${GENERATED_DIR}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nkf ${GENERATED_DIR}/vorlek.1 ${GENERATED_DIR}/changelog
  DEPENDS ${GENERATED_DIR}/vorlek.1 ${GENERATED_DIR}/changelog
  COMMENT "Compressing the manual page and changelog")
install(FILES ${GENERATED_DIR}/vorlek.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${GENERATED_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Icons: every hicolor size rendered from the drawings (the small sizes from the pixel-aligned one).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(ICON_DIR ${CMAKE_SOURCE_DIR}/ui/public/icons)
set(ICON_OUTPUTS)
foreach(size 16 22 24 32 48 64 128 256 512)
  if(size LESS_EQUAL 32)
    set(drawing ${ICON_DIR}/vorlek-small.svg)
  else()
    set(drawing ${ICON_DIR}/vorlek.svg)
  endif()
  set(out ${GENERATED_DIR}/icons/${size}/uz.vorlek.Vorlek.png)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}/icons/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${drawing} -o ${out}
    DEPENDS ${drawing}
    COMMENT "Rendering the ${size} px icon")
  list(APPEND ICON_OUTPUTS ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${ICON_DIR}/vorlek.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME uz.vorlek.Vorlek.svg)
add_custom_target(install_data ALL DEPENDS ${ICON_OUTPUTS} ${GENERATED_DIR}/vorlek.1.gz ${GENERATED_DIR}/changelog.gz)
add_dependencies(install_data ocr_models)  # the models are installed too

# --- packages: `make package` builds a .deb and a .tar.gz of the same tree --------------------
set(CPACK_PACKAGE_NAME vorlek)
set(CPACK_PACKAGE_VERSION ${VORLEK_VERSION})
set(CPACK_PACKAGE_VENDOR "Vorlek")
set(CPACK_PACKAGE_CONTACT "Vorlek developers <dev@vorlek.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screenshot and annotation tool")
# Control-file lines stay under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Vorlek photographs a region, a window or the whole screen.
The picture goes to the clipboard and a history folder, or into an
editor for arrows, shapes, highlights, text and blurred areas, and
from there to a file, a pinned window or your own upload server.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "vorlek-${VORLEK_VERSION}-linux-x86_64")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

# Installation: `cmake --install build --prefix P` gives
#   P/lib/lumoba/                 the program folder, the same tree as build/LumobaBox
#   P/bin/lumobabox               a symbolic link to P/lib/lumoba/LumobaBox (the program
#                                 finds its files from its real path, /proc/self/exe)
#   P/share/applications/lumobabox.desktop   the menu entry and the lumoba:// handler
#   P/share/icons/hicolor/<size>/apps/lumobabox.png (and scalable/apps/lumobabox.svg)
# and the target update-package zips P/lib/lumoba as the package the service offers.
set(LUMOBA_INSTALL_DIR lib/lumoba)

# Everything the program folder holds, whoever built it (the programs, bin/,
# web-extensions/, Mishap.so), with the skin copied in place of its link. A package
# the updater downloaded beside itself is not part of the program.
install(DIRECTORY ${LUMOBA_PROGRAM_DIR}/ DESTINATION ${LUMOBA_INSTALL_DIR} USE_SOURCE_PERMISSIONS
  PATTERN skin EXCLUDE
  PATTERN test.zip EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/skin/ DESTINATION ${LUMOBA_INSTALL_DIR}/skin
  USE_SOURCE_PERMISSIONS)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ../${LUMOBA_INSTALL_DIR}/LumobaBox ${CMAKE_BINARY_DIR}/install/lumobabox SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/lumobabox DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/lumobabox.desktop DESTINATION share/applications)

# The icon in the sizes a desktop asks for, drawn from the logo's vector source.
set(LUMOBA_ICON_SIZES 16 24 32 48 64 128 256)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(icon_files)
  foreach(size ${LUMOBA_ICON_SIZES})
    set(png ${CMAKE_BINARY_DIR}/install/icons/${size}x${size}/lumobabox.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/install/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/desktop/lumobabox.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/desktop/lumobabox.svg
      COMMENT "Icon ${size}x${size}")
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(lumoba-icons ALL DEPENDS ${icon_files})
else()
  message(STATUS "rsvg-convert not found: only the scalable icon is installed")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/desktop/lumobabox.svg DESTINATION share/icons/hicolor/scalable/apps)

# The update package: the installation folder as a ZIP archive (modes kept, paths
# relative to the folder, no debugging information), build/lumobabox-<version>-update.zip.
set(LUMOBA_UPDATE_PACKAGE ${CMAKE_BINARY_DIR}/lumobabox-${PROJECT_VERSION}-update.zip)
add_custom_target(update-package
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DOUTPUT=${LUMOBA_UPDATE_PACKAGE}
          -DSTAGE=${CMAKE_BINARY_DIR}/update-stage -P ${CMAKE_SOURCE_DIR}/cmake/update_package.cmake
  VERBATIM)
foreach(program LumobaBox LumobaUpdate Unfurl lumoba-icons)
  if(TARGET ${program})
    add_dependencies(update-package ${program})
  endif()
endforeach()

# `cmake --install`: the programs, the help folder, the desktop entry and
# the program icon in the desktop's icon theme. The installed program finds
# its help folder at ../share/quillo beside its own folder.
include(GNUInstallDirs)

if(TARGET quillo)
  install(TARGETS quillo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS quillo-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillo)
install(FILES ${PROJECT_SOURCE_DIR}/app/desktop/quillo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES ${QUILLO_ICON_DIR}/${size}x${size}/apps/quillo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# `cmake --install` (or scripts/install PREFIX): the game and the score server in
# bin/, the content in share/flingball/ (where an installed game looks for it), a
# desktop entry, the icon in the hicolor theme, the AppStream metainfo and a man page.
include(GNUInstallDirs)

foreach(program flingball flingball-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(DIRECTORY "${CMAKE_SOURCE_DIR}/content/" DESTINATION ${CMAKE_INSTALL_DATADIR}/flingball
        PATTERN "README.md" EXCLUDE)

set(FB_DIST "${CMAKE_SOURCE_DIR}/dist")
install(FILES "${FB_DIST}/flingball.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${FB_DIST}/io.github.flingball.Flingball.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${FB_DIST}/flingball.6" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES "${FB_DIST}/icons/flingball.svg" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 64 128 256 512)
  install(FILES "${FB_DIST}/icons/flingball-${size}.png" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME flingball.png)
endforeach()

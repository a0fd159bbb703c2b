# `cmake --install` (or scripts/install PREFIX): the game and the score server in
# bin/, the editor's solver in libexec/flingball/, the content in share/flingball/ (where an installed game looks for it), a
# desktop entry, the icon in the hicolor theme, the AppStream metainfo, a man page, and the
# server's systemd unit with its options file.
include(GNUInstallDirs)

foreach(program flingball flingball-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The solver the level editor proves levels with, a helper of the game's own.
if(TARGET fb-solve)
  install(TARGETS fb-solve RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/flingball)
endif()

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

# The server as a system service: a systemd unit that starts it on an options file, and
# that file, with the paths of the prefix given at install time (--prefix): /etc for /usr.
if(TARGET flingball-server)
  install(CODE "
    set(fb_bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
      set(fb_etc \"/etc\")
    else()
      set(fb_etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
    endif()
    set(FB_BINDIR \"\${fb_bindir}\")
    set(FB_CONFIG \"\${fb_etc}/flingball-server.conf\")
    configure_file(\"${FB_DIST}/flingball-server.service.in\" \"${CMAKE_BINARY_DIR}/dist/flingball-server.service\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\" TYPE FILE
         FILES \"${CMAKE_BINARY_DIR}/dist/flingball-server.service\")
    # An operator's own options are never replaced.
    if(NOT EXISTS \"\$ENV{DESTDIR}\${fb_etc}/flingball-server.conf\")
      file(INSTALL DESTINATION \"\${fb_etc}\" TYPE FILE FILES \"${FB_DIST}/flingball-server.conf\")
    endif()
  ")
endif()

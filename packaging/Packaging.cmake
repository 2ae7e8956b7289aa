# Debian packages: `make package` gives tesk-vistor_<version>_<arch>.deb
# (the display client under /opt/tesk, with its desktop entry, icon,
# AppStream metainfo and systemd user unit) and tesk-callserver_<version>_<arch>.deb (the
# simulator). The client's working folder /opt/tesk gives its settings the
# installation key "_opt_tesk".
set(TESK_INSTALL_DIR /opt/tesk)

install(TARGETS TESKVistor RUNTIME DESTINATION ${TESK_INSTALL_DIR} COMPONENT vistor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/se.norvalis.tesk.Vistor.desktop
        DESTINATION /usr/share/applications COMPONENT vistor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/se.norvalis.tesk.Vistor.svg
        DESTINATION /usr/share/icons/hicolor/scalable/apps COMPONENT vistor)
configure_file(${CMAKE_CURRENT_LIST_DIR}/se.norvalis.tesk.Vistor.metainfo.xml
               ${CMAKE_CURRENT_BINARY_DIR}/se.norvalis.tesk.Vistor.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/se.norvalis.tesk.Vistor.metainfo.xml
        DESTINATION /usr/share/metainfo COMPONENT vistor)

# The kiosk way to run it: systemctl --user enable --now tesk-vistor
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tesk-vistor.service
        DESTINATION /usr/lib/systemd/user COMPONENT vistor)

install(TARGETS callserver RUNTIME DESTINATION ${TESK_INSTALL_DIR} COMPONENT callserver)

# Every Debian package carries its copyright and changelog; the folder under
# /opt is deliberate and said so to lintian.
string(TIMESTAMP TESK_DEB_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
find_program(TESK_GZIP gzip)
foreach(component vistor callserver)
  set(TESK_DEB_PACKAGE tesk-${component})
  set(doc ${CMAKE_CURRENT_BINARY_DIR}/deb-${component})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${doc}/changelog @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/lintian-overrides.in ${doc}/${TESK_DEB_PACKAGE} @ONLY)
  if(TESK_GZIP)
    # -n: no name or time in the header, so the same sources give the same file.
    execute_process(COMMAND ${TESK_GZIP} -9nf ${doc}/changelog)
    install(FILES ${doc}/changelog.gz DESTINATION /usr/share/doc/${TESK_DEB_PACKAGE} COMPONENT ${component})
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION /usr/share/doc/${TESK_DEB_PACKAGE} COMPONENT ${component})
  install(FILES ${doc}/${TESK_DEB_PACKAGE} DESTINATION /usr/share/lintian/overrides COMPONENT ${component})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/tools/callserver/seed-example.txt
        DESTINATION ${TESK_INSTALL_DIR} COMPONENT callserver)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesk)
set(CPACK_PACKAGE_VENDOR "${TESK_COMPANY}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Norvalis <support@norvalis.se>")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vistor callserver)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_VISTOR_PACKAGE_NAME tesk-vistor)
# One string: a CMake list of two would reach the control file joined by ";".
set(CPACK_COMPONENT_VISTOR_DESCRIPTION
    "TESK Visningsklient: the display client of the TESK staff call system\n\
Shows the call server's current calls on a call board and announces them.")
# What the program loads at run time besides the libraries it links (those
# come from dpkg-shlibdeps, libcanberra0 among them):
# - qt6-qpa-plugins: the xcb platform plugin (and offscreen) Qt opens at start;
# - qt6-translations-l10n: Qt's own dialogs in Swedish (qt_sv.qm);
# - sound-theme-freedesktop: the files of the chime ("bell" and the other
#   event names the settings offer);
# - qt6-speech-speechd-plugin | qt6-speech-flite-plugin: Qt TextToSpeech has
#   no voice without an engine plugin; speech-dispatcher's is the one with
#   a Swedish voice.
set(CPACK_DEBIAN_VISTOR_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, sound-theme-freedesktop, qt6-speech-speechd-plugin | qt6-speech-flite-plugin")
# What a Debian 12 desktop needs besides for the chime and the Swedish voice
# to reach its speakers (apt installs recommendations by default):
# - speech-dispatcher: the daemon the speechd plugin talks to (the plugin
#   pulls only its client library); its audio plugins, a dependency of it,
#   play through PulseAudio, which PipeWire's pipewire-pulse also serves;
# - speech-dispatcher-espeak-ng: espeak-ng, whose Swedish voice the client
#   takes when no voice is stored;
# - libcanberra-pulse: plays the chime straight to the sound server
#   (PulseAudio, or pipewire-pulse) and depends on one of them; without it
#   canberra goes through ALSA, which reaches the server only where ALSA's
#   default is routed to it;
# - qt6-wayland: a native Wayland client under Debian 12's default GNOME
#   session (without it the program runs through XWayland);
# - qt6-speech-flite-plugin: the English fall-back voice where
#   speech-dispatcher does not answer;
# - dbus-user-session: the session bus over which sleep, the screen saver
#   and speech-dispatcher's autostart are reached.
set(CPACK_DEBIAN_VISTOR_PACKAGE_RECOMMENDS
    "speech-dispatcher, speech-dispatcher-espeak-ng, libcanberra-pulse, qt6-wayland, qt6-speech-flite-plugin, dbus-user-session")

set(CPACK_DEBIAN_CALLSERVER_PACKAGE_NAME tesk-callserver)
set(CPACK_COMPONENT_CALLSERVER_DESCRIPTION
    "TESK call server simulator\n\
A call and update server for trying a TESK display client
without a real server.")

include(CPack)

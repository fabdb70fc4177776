# What `cmake --install` lays out: the workstation's folder on Windows, the Debian layout elsewhere.
# The test builds, the suites and the benchmarks are not installed.

if(WIN32)
  # One folder, nothing elsewhere, so that the updater's rewrite of P_vekclient.exe is the whole
  # upgrade: the two programs, the animation, the Qt and runtime DLLs and the plugins they load.
  install(TARGETS P_vekclient p_vekupd RUNTIME DESTINATION .)
  # The update service that the package registers (a folder laid out by hand runs without it: p_vekupd
  # then writes the client itself).
  install(TARGETS vek_updsvc RUNTIME DESTINATION .)
  # The command-line sender of plant systems, beside the client (it needs the same Qt DLLs).
  install(TARGETS vek_notify RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/updater/FIND.AVI DESTINATION .)

  set(vek_dlls)
  foreach(module Core Gui Widgets Network Sql)
    list(APPEND vek_dlls $<TARGET_FILE:Qt6::${module}>)
  endforeach()
  # Qt's SQLite plugin links sqlite3.dll, which lives beside Qt's own DLLs.
  get_target_property(vek_qtcore Qt6::Core LOCATION)
  get_filename_component(vek_qtbin "${vek_qtcore}" DIRECTORY)
  find_file(VEK_SQLITE_DLL sqlite3.dll PATHS "${vek_qtbin}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  list(APPEND vek_dlls ${VEK_SQLITE_DLL})
  # The compiler's runtime: the C++ library, the unwinder and the threads library.
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE found
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      message(FATAL_ERROR "the compiler does not know where ${dll} is")
    endif()
    file(REAL_PATH "${found}" found)
    list(APPEND vek_dlls ${found})
  endforeach()
  install(FILES ${vek_dlls} DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  install(FILES $<TARGET_FILE:Qt6::QSQLiteDriverPlugin> $<TARGET_FILE:Qt6::QODBCDriverPlugin> DESTINATION sqldrivers)
  install(FILES $<TARGET_FILE:Qt6::QJpegPlugin> $<TARGET_FILE:Qt6::QICOPlugin> DESTINATION imageformats)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)

  # Not in the workstation's folder: the installer puts it into a folder of its own, which the users
  # may not change, and runs it as the system account (the key's grant, the service's start right, the
  # firewall rule, the settings file). Linked statically: it needs none of the folder's DLLs.
  add_executable(vek_setup ${PROJECT_SOURCE_DIR}/packaging/vek_setup.cpp)
  target_link_libraries(vek_setup PRIVATE advapi32 shell32 ole32 oleaut32 uuid)
  target_link_options(vek_setup PRIVATE -static)
  set_target_properties(vek_setup PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
else()
  include(GNUInstallDirs)
  # The updater writes the client beside itself: both live in a folder of their own, with commands
  # of the same names in bin/ (the programs see their real folder through /proc/self/exe).
  set(vek_libexec lib/vekora)
  install(TARGETS P_vekclient p_vekupd RUNTIME DESTINATION ${vek_libexec})
  # The notice sound's plugin, which the client looks for in its own folder.
  install(TARGETS vek_sound LIBRARY DESTINATION ${vek_libexec})
  install(FILES ${PROJECT_SOURCE_DIR}/updater/FIND.AVI DESTINATION ${vek_libexec})
  install(TARGETS vek_mkdb vek_notify RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(program P_vekclient p_vekupd)
    install(CODE "
      set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(REMOVE \"\${link}\")
      file(CREATE_LINK \"../${vek_libexec}/${program}\" \"\${link}\" SYMBOLIC)
      message(STATUS \"Installing: \${link} -> ../${vek_libexec}/${program}\")")
  endforeach()
  # The menu entry, and the autostart entry of every user's session (a user's own entry of the same
  # name, which the login writes, takes its place). Exec names the command, found on the PATH.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vekora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The system's autostart folder is /etc/xdg/autostart for a package (prefix /usr), else the prefix's own.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(autostart /etc/xdg/autostart)
    else()
      set(autostart \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart\")
    endif()
    file(INSTALL \"${PROJECT_SOURCE_DIR}/packaging/vekora.desktop\" DESTINATION \"\${autostart}\")")
  install(FILES ${PROJECT_SOURCE_DIR}/client/resources/icons/MAINICON.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME vekora.png)

  # The Debian package (scripts/package.sh: cpack -G DEB in build/).
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME vekora)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR Vekora)
  set(CPACK_PACKAGE_CONTACT "Vekora workstation team <vekora@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Power plant notice and reporting client, its updater and the demo data maker")
  set(CPACK_PACKAGE_DESCRIPTION "P_vekclient pops up the plant's notices, sends them and carries the plant's forms; \
p_vekupd installs a newer client from the main database; vek_notify sends notices from plant systems; \
vek_mkdb makes the embedded demo databases.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # Installed with DESTDIR, so that the autostart entry finds the package's prefix /usr.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Plugins that Qt loads at run time, which the libraries' dependencies do not name.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, libqt6sql6-odbc, qt6-image-formats-plugins")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tdsodbc, unixodbc")
  # The autostart entry is the administrator's to edit (Hidden=true turns it off); a removal keeps it,
  # inert through its TryExec, and a purge takes it.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles)
  include(CPack)
endif()

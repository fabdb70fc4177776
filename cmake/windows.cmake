# vek_windows_resources(<target>): on Windows, compiles <target>.rc.in of the current source directory
# into <target>, configured with the manifest every shipped program carries (run with the user's own
# rights) and with the caller's variables (an icon's path, the project version).
function(vek_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  set(VEK_MANIFEST_PATH ${PROJECT_SOURCE_DIR}/packaging/asinvoker.manifest)
  configure_file(${target}.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()

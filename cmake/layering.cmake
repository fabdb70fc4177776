# Link rules of the layers. vek_forbid_links(<target> <regex> <why>) fails the configuration when
# <target>, or anything it links, directly or through other targets, is a target whose name matches
# <regex>. The check runs at the end of the top directory, when every link of the project is known,
# so a link added after the rule is caught as well.
#
#   vek_forbid_gui_links(<target>)      the core and what runs on it have no window
#   vek_forbid_client_links(<target>)   the updater shares no code with the client

function(vek_check_links target regex why)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    if(NOT current STREQUAL target AND current MATCHES "${regex}")
      message(FATAL_ERROR "${target} must not link ${current}: ${why}")
    endif()
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${current} LINK_LIBRARIES)
      get_target_property(ilinks ${current} INTERFACE_LINK_LIBRARIES)
      if(ilinks)
        list(APPEND links ${ilinks})
      endif()
    endif()
    if(links)
      foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(TARGET ${link})
          list(APPEND pending ${link})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()

function(vek_forbid_links target regex why)
  # A deferred call reads its arguments when it runs: the values go in now, as bracket arguments.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL vek_check_links [[${target}]] [[${regex}]] [[${why}]])")
endfunction()

function(vek_forbid_gui_links target)
  vek_forbid_links(${target} "^Qt6?::(Gui|Widgets|GuiPrivate|WidgetsPrivate|Multimedia)$" "the core has no window")
endfunction()

function(vek_forbid_client_links target)
  vek_forbid_links(${target} "^(vekcore|vekclient|vekplatform|plantdb|vektest.*)$" "the updater shares no code with the client")
endfunction()

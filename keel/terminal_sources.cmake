# The terminal room's two libraries, and the TCP helpers of net/ they stand on with the FTP
# client, from one list of files each, for the main build and for the fuzz build (keel/fuzz),
# which compiles the same libraries with its own compiler and flags. Every file of terminal/
# is the socket-free core except those that touch sockets.
set(KEEL_TERMINAL_TRANSPORT_FILES
  aid_send_result connection_failure telnet_connection telnet_connector terminal_session terminal_export)

# bridge_keel_net_sources(VARIABLE)
function(bridge_keel_net_sources variable)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/net/*.cpp
                                    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/net/*.h)
  set(${variable} ${files} PARENT_SCOPE)
endfunction()

# bridge_keel_spool_sources(VARIABLE): the spooled-file list values the core's list reader
# makes and the FTP exporter takes.
function(bridge_keel_spool_sources variable)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/spool/*.cpp
                                    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/spool/*.h)
  set(${variable} ${files} PARENT_SCOPE)
endfunction()

# bridge_keel_terminal_sources(CORE_VARIABLE TRANSPORT_VARIABLE)
function(bridge_keel_terminal_sources core_variable transport_variable)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/terminal/*.cpp
                                    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/terminal/*.h)
  set(core "")
  set(transport "")
  foreach(file ${files})
    get_filename_component(stem ${file} NAME_WE)
    if(stem IN_LIST KEEL_TERMINAL_TRANSPORT_FILES)
      list(APPEND transport ${file})
    else()
      list(APPEND core ${file})
    endif()
  endforeach()
  set(${core_variable} ${core} PARENT_SCOPE)
  set(${transport_variable} ${transport} PARENT_SCOPE)
endfunction()

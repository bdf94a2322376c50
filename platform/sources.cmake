# The files of the platform library, for the main build and for the fuzz build (keel/fuzz).
set(bridge_platform_sources "")
foreach(name errors cancellation async text json folders atomic_file decimal localized_message xml_text object_name crypto_library shared_module)
  list(APPEND bridge_platform_sources ${CMAKE_CURRENT_LIST_DIR}/include/platform/${name}.h
                                      ${CMAKE_CURRENT_LIST_DIR}/src/${name}.cpp)
endforeach()
list(APPEND bridge_platform_sources ${CMAKE_CURRENT_LIST_DIR}/include/platform/message_source.h)

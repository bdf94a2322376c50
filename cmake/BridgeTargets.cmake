# Shared settings for every target of our own: warnings are errors, sanitizers on request.

set(BRIDGE_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

if(BRIDGE_SANITIZE)
  set(BRIDGE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${BRIDGE_SANITIZER_FLAGS})
  add_link_options(${BRIDGE_SANITIZER_FLAGS})
endif()
if(BRIDGE_TSAN)
  if(BRIDGE_SANITIZE)
    message(FATAL_ERROR "BRIDGE_TSAN and BRIDGE_SANITIZE need build trees of their own.")
  endif()
  set(BRIDGE_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${BRIDGE_TSAN_FLAGS})
  add_link_options(${BRIDGE_TSAN_FLAGS})
endif()

function(bridge_target_defaults target)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition -Wall -Wextra -Wshadow -Wsuggest-override -Woverloaded-virtual -Werror -Wno-error=deprecated-declarations)
  # A shared library of ours shows only what its export macro marks (LIBRARY_EXPORT from its
  # *_export.h); everything else binds inside the library.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  # A library's calls to its own exported functions (virtual functions in its vtables among them)
  # are bound when it is linked, not looked up by the loader at every start. Only functions:
  # an executable may hold its own copy of a library's data (a class's meta-object).
  if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    target_link_options(${target} PRIVATE LINKER:-Bsymbolic-functions)
  endif()
endfunction()

# Installed layout (FreeDesktop under the prefix): the program in bin/, our shared libraries
# as its private ones in lib/bridge/, found through a relative RPATH so the prefix can move.
include(GNUInstallDirs)
set(BRIDGE_INSTALL_LIBDIR "${CMAKE_INSTALL_LIBDIR}/bridge")
file(RELATIVE_PATH bridge_bin_to_lib "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${BRIDGE_INSTALL_LIBDIR}")
set(BRIDGE_PROGRAM_INSTALL_RPATH "$ORIGIN/${bridge_bin_to_lib}")
# The installed files carry their installed search path in the build tree too: a build path
# that install rewrites is padded with an empty entry, and an empty entry sends the loader to
# the current folder for every system library (hundreds of failed opens at each start, and a
# library planted there would be loaded). Our libraries sit side by side in both trees
# ($ORIGIN); the program finds them in the build tree through the installed layout's library
# folder, a link to lib/.
set(BRIDGE_PROGRAM_BUILD_WITH_INSTALL_RPATH OFF)
if(CMAKE_INSTALL_BINDIR STREQUAL "bin" AND NOT IS_ABSOLUTE "${BRIDGE_INSTALL_LIBDIR}")
  set(bridge_layout_link "${CMAKE_BINARY_DIR}/${BRIDGE_INSTALL_LIBDIR}")
  get_filename_component(bridge_layout_parent "${bridge_layout_link}" DIRECTORY)
  file(MAKE_DIRECTORY "${bridge_layout_parent}")
  file(RELATIVE_PATH bridge_layout_target "${bridge_layout_parent}" "${CMAKE_BINARY_DIR}/lib")
  if(bridge_layout_target STREQUAL "")
    set(bridge_layout_target ".")
  endif()
  if(NOT IS_SYMLINK "${bridge_layout_link}" AND NOT EXISTS "${bridge_layout_link}")
    file(CREATE_LINK "${bridge_layout_target}" "${bridge_layout_link}" SYMBOLIC)
  endif()
  if(IS_SYMLINK "${bridge_layout_link}")
    set(BRIDGE_PROGRAM_BUILD_WITH_INSTALL_RPATH ON)
  endif()
endif()

# bridge_needs_first(target libraries...): the program names these libraries first among the
# ones it needs (CMake targets, or a runtime library's file name such as libc.so.6). The loader
# looks every symbol up through the loaded libraries in that order, and most lookups at start
# are Qt's own (its libraries are bound at load) for symbols of Qt Core, the C++ and C runtimes
# and Qt's other libraries: with those first, they pass none of ours. The sanitizers' runtime
# must come first itself, so their builds keep the usual order.
function(bridge_needs_first target)
  if(BRIDGE_SANITIZE OR BRIDGE_TSAN OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  set(files "")
  set(names "")
  foreach(library ${ARGN})
    if(TARGET ${library})
      list(APPEND files "$<TARGET_FILE:${library}>")
      list(APPEND names "$<TARGET_FILE_NAME:${library}>")
    else()
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                      OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${file}")
        message(FATAL_ERROR "bridge_needs_first: the compiler does not know ${library}")
      endif()
      list(APPEND files "${file}")
      list(APPEND names "${library}")
    endif()
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${files} "LINKER:--pop-state")
  set_target_properties(${target} PROPERTIES BRIDGE_NEEDS_FIRST "${names}")
endfunction()

# bridge_add_search_check(NAME test PROGRAM target LIBRARIES targets... [NOT_LOADED names...]
#                         LABELS labels...): a test that neither the program nor these libraries
# of ours search the current folder for libraries, that the program names first what
# bridge_needs_first gave it, and that it loads none of the NOT_LOADED libraries at start
# (libQCoro6Network.so.0: a file's name, whose version does not count).
function(bridge_add_search_check)
  cmake_parse_arguments(C "" "NAME;PROGRAM" "LIBRARIES;NOT_LOADED;LABELS" ${ARGN})
  set(files $<TARGET_FILE:${C_PROGRAM}>)
  foreach(library ${C_LIBRARIES})
    list(APPEND files $<TARGET_FILE:${library}>)
  endforeach()
  get_target_property(first ${C_PROGRAM} BRIDGE_NEEDS_FIRST)
  set(first_arguments "")
  if(first)
    set(first_arguments --first ${first})
  endif()
  if(C_NOT_LOADED)
    list(APPEND first_arguments --not-loaded ${C_NOT_LOADED})
  endif()
  add_test(NAME ${C_NAME}
           COMMAND Python3::Interpreter ${BRIDGE_SOURCE_ROOT}/scripts/check_program_search.py ${files} ${first_arguments})
  add_test(NAME ${C_NAME}_self_test
           COMMAND Python3::Interpreter ${BRIDGE_SOURCE_ROOT}/scripts/check_program_search.py --self-test)
  set_tests_properties(${C_NAME} ${C_NAME}_self_test PROPERTIES LABELS "${C_LABELS}")
endfunction()

# bridge_install_library(target): a shared library the installed program loads.
function(bridge_install_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${target} LIBRARY DESTINATION ${BRIDGE_INSTALL_LIBDIR} COMPONENT bridge)
endfunction()

# bridge_write_link_closure(target file): writes, one a line, every target that `target` links,
# directly or through the libraries it links, once the whole tree has been read.
function(bridge_write_link_closure target file)
  # A deferred call reads its variables when it runs, so the values go in as text now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL bridge_write_link_closure_now [[${target}]] [[${file}]])")
endfunction()

# bridge_add_link_check(NAME test TARGET target LIBRARY soname CONTROL control LINKED imported
#                       LABELS labels...): a test that the built `target` neither needs the shared
# library named `soname` nor links the CMake target `imported`, directly or through what it links;
# `control`, which does need it, proves that the check would see it.
function(bridge_add_link_check)
  cmake_parse_arguments(C "" "NAME;TARGET;LIBRARY;CONTROL;LINKED" "LABELS" ${ARGN})
  set(closure ${CMAKE_CURRENT_BINARY_DIR}/${C_TARGET}_links.txt)
  bridge_write_link_closure(${C_TARGET} ${closure})
  add_test(NAME ${C_NAME}
           COMMAND Python3::Interpreter ${BRIDGE_SOURCE_ROOT}/scripts/check_library_links.py
                   $<TARGET_FILE:${C_TARGET}> ${C_LIBRARY} --control $<TARGET_FILE:${C_CONTROL}>
                   --links ${closure} ${C_LINKED})
  set_tests_properties(${C_NAME} PROPERTIES LABELS "${C_LABELS}")
endfunction()

function(bridge_write_link_closure_now target file)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${current} ${property})
      if(NOT items)
        continue()
      endif()
      foreach(item ${items})
        # $<LINK_ONLY:x> and similar wrappers around a target name.
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" item "${item}")
        if(TARGET ${item} AND NOT item IN_LIST seen)
          get_target_property(aliased ${item} ALIASED_TARGET)
          list(APPEND seen ${item})
          list(APPEND pending ${item})
          if(aliased)
            list(APPEND seen ${aliased})
          endif()
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(JOIN seen "\n" content)
  file(WRITE ${file} "${content}\n")
endfunction()

# The environment every test runs in: no display, strict sanitizers.
set(BRIDGE_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen"
  "QT_QUICK_BACKEND=software"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
  "LSAN_OPTIONS=suppressions=${BRIDGE_SOURCE_ROOT}/testing/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${BRIDGE_SOURCE_ROOT}/testing/tsan.supp"
)

# bridge_add_test(NAME name SOURCES ... LIBS ... [GUI] [DATA_DIR dir] [ENVIRONMENT VAR=value ...])
# One GoogleTest executable; each of its tests becomes a CTest test, so ctest -j spreads them.
# BRIDGE_TEST_DATA_DIR is DATA_DIR, by default the data/ folder beside the calling CMakeLists.
# ENVIRONMENT adds to the environment every test runs in.
function(bridge_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT;DATA_DIR" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_DATA_DIR)
    set(T_DATA_DIR "${CMAKE_CURRENT_SOURCE_DIR}/data")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE bridge_test_main_gui)
  else()
    target_link_libraries(${T_NAME} PRIVATE bridge_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    BRIDGE_TEST_DATA_DIR="${T_DATA_DIR}"
    BRIDGE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BRIDGE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  bridge_target_defaults(${T_NAME})
  bridge_autogen_follows_sources(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120)
  # The discovered tests' properties come from a script of their own, run after the tests
  # are known: gtest_discover_tests hands its PROPERTIES on as one flat list, in which a list
  # value (the environment, the labels) falls apart into property names.
  set(test_environment ${BRIDGE_TEST_ENVIRONMENT} ${T_ENVIRONMENT})
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  file(WRITE ${properties_file}
    "foreach(test IN LISTS ${T_NAME}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT [==[${test_environment}]==]\n"
    "                      TIMEOUT ${T_TIMEOUT} LABELS [==[${T_LABELS}]==])\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# Sources are globbed, so a new header arrives without any CMake edit, and AUTOMOC does not
# look at it until one of the files it already knows changes. When the source list differs
# from the one of the last configure, the generator's stamp is removed so that it runs again.
function(bridge_autogen_follows_sources target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "\\$<")
  string(REPLACE ";" "\n" content "${sources}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE ${list_file} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

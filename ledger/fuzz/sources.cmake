# The files of the differential test of the read-only check, for the main build (ledger/fuzz)
# and for the fuzz build (keel/fuzz).
set(bridge_ledger_differential_sources "")
foreach(name sql_statement_grammar sqlite_statement_judge sql_differential)
  list(APPEND bridge_ledger_differential_sources ${CMAKE_CURRENT_LIST_DIR}/${name}.h
                                                  ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
endforeach()

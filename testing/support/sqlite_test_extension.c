/* A SQLite extension for the tests of the read-only barrier: loading it adds the function
   bridge_extension_loaded(), which answers 1. Where load_extension is refused, the function
   never appears. */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

static void Loaded(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    (void)argc;
    (void)argv;
    sqlite3_result_int(context, 1);
}

int sqlite3_bridgeextension_init(sqlite3* db, char** error, const sqlite3_api_routines* api);

int sqlite3_bridgeextension_init(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    (void)error;
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_function(db, "bridge_extension_loaded", 0, SQLITE_UTF8, 0, Loaded, 0, 0);
}

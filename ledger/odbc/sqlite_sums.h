#pragma once
// sum, total and avg for the SQLite databases the connector opens, adding REAL values with
// compensated (Kahan-Babuska-Neumaier) summation, as SQLite itself does from version 3.43 on.
// The SQLite of Debian 12 (3.40) adds them naively, and the error of that grows with the rows:
// 10,000 amounts of two decimals could sum to 35887862.0300001 where the amounts add up to
// 35887862.03. Everything else is SQLite's: integers add exactly (sum fails on an integer
// overflow), a text or blob counts by its numeric value, a NULL not at all, and the three
// work as window functions too.

struct sqlite3;

namespace ledger::odbc {

// Registers the three on the database, in place of SQLite's own; an SQLite result code.
int RegisterCompensatedSums(sqlite3* db);

} // namespace ledger::odbc

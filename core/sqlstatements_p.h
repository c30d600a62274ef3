// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include <iterator>

namespace Amicor
{

/*
    Every statement that the stores of "persondb" run, as the list the file's schema is.
    Values always travel as bound parameters, never as part of the SQL text, so that no
    contact URI can change what a statement does.

    The file holds:
    - persons: one row per merged contact and its person number (the merge store);
    - personNumbers: the highest person number ever handed out, so that the number of an
      undone merge is never given to another one. Older versions neither read nor write it,
      and allocate from the persons table alone; the store takes the greater of both;
    - apart: the pairs of contacts marked apart, the lesser URI first (the apart store),
      made with the first mark so that a file without marks is never written to for them.
*/
enum class Sql {
    // The file itself, read before anything is written, to refuse a file that is no store of ours.
    SelectSchema,
    SelectColumns,
    SelectTable,

    // The merge store.
    CreatePersons,
    CreateContactIndex,
    CreatePersonIndex,
    SelectAllPersons,
    SelectContactsOfPerson,
    SelectPersonOfContact,
    MoveContactToPerson,
    InsertContactIntoPerson,
    DeletePerson,
    DeleteContact,
    RenameContact,
    CreatePersonNumbers,
    SelectHighestPerson,
    StoreHighestPerson,

    // The apart store.
    CreateApart,
    CreateApartOtherIndex,
    SelectAllPairs,
    SelectPartners,
    SelectPair,
    InsertPair,
    DeletePair,

    // Transactions, and what tells another connection's commits from ours.
    BeginWrite,
    CommitWrite,
    RollBackWrite,
    ReadDataVersion,

    Count // not a statement: the length of the table below
};

inline constexpr const char *s_sqlStatements[] = {
    "SELECT type, name, tbl_name FROM sqlite_master",
    // The table's column names in their order (a table-valued pragma takes a bound name).
    "SELECT name FROM pragma_table_info(?) ORDER BY cid",
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",

    "CREATE TABLE IF NOT EXISTS persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS contactIdIndex ON persons (contactId)",
    "CREATE INDEX IF NOT EXISTS personIdIndex ON persons (personId)",
    "SELECT personID, contactID FROM persons",
    "SELECT contactID FROM persons WHERE personId = ?",
    "SELECT personId FROM persons WHERE contactId = ?",
    "UPDATE persons SET personID = ? WHERE contactID = ?",
    "INSERT INTO persons VALUES (?, ?)",
    "DELETE FROM persons WHERE personId = ?",
    "DELETE FROM persons WHERE contactId = ?",
    "UPDATE persons SET contactID = ? WHERE contactID = ?",
    "CREATE TABLE IF NOT EXISTS personNumbers (highest INT NOT NULL)",
    // NULL on a file without persons and marks: counts as 0, so that the first person is number 1.
    "SELECT MAX(number) FROM (SELECT MAX(personID) AS number FROM persons UNION ALL SELECT highest FROM personNumbers)",
    // One row, always rowid 1.
    "REPLACE INTO personNumbers (rowid, highest) VALUES (1, ?)",

    "CREATE TABLE IF NOT EXISTS apart (contactID VARCHAR NOT NULL, otherContactID VARCHAR NOT NULL, UNIQUE (contactID, otherContactID))",
    "CREATE INDEX IF NOT EXISTS apartOtherIndex ON apart (otherContactID)",
    "SELECT contactID, otherContactID FROM apart",
    "SELECT otherContactID FROM apart WHERE contactID = ? UNION SELECT contactID FROM apart WHERE otherContactID = ?",
    "SELECT 1 FROM apart WHERE contactID = ? AND otherContactID = ?",
    "INSERT OR IGNORE INTO apart VALUES (?, ?)",
    "DELETE FROM apart WHERE contactID = ? AND otherContactID = ?",

    // A deferred BEGIN would read first and ask for the write lock later, which SQLite
    // refuses at once, without waiting, while another writer holds it: the two could
    // otherwise wait for each other forever. Taking the lock up front lets writers queue.
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    // Changes with every commit of another connection to the file, never with our own.
    "PRAGMA data_version",
};

static_assert(std::size(s_sqlStatements) == int(Sql::Count), "one text per statement");

// The tables of a store of ours, with their columns in order: anything else in the file
// makes it a file of another program's, which the stores never write to.
struct StoreTable {
    const char *name;
    const char *columns[2];
};

inline constexpr StoreTable s_storeTables[] = {
    {"persons", {"contactID", "personID"}},
    {"personNumbers", {"highest", nullptr}},
    {"apart", {"contactID", "otherContactID"}},
};

} // namespace Amicor

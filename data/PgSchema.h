#pragma once

#include <QString>
#include <QStringList>

class PgBackend;
struct TableDef;

// A catalogue on a PostgreSQL server: the tables and fields of DATA.tnv (Schema), spelled without quotes
// (lower-case on the server), every text compared byte for byte (COLLATE "C", as SQLite compares) so
// searches find the same rows in the same order; the search-key tables with their index, kept in step by
// a cascade from the record; the kept counts (Sayilar) kept by triggers as on DATA.tnv (ResultCounts);
// the history tables (History); the full-text index (PgFullTextIndex). Ids come from identity columns that
// also take a given Id, so a copied catalogue keeps its Ids (setIdentities() afterwards).
namespace PgSchema {
QStringList createStatements(const PgBackend& backend);
// Creates the catalogue in one transaction (the caller's, when one is open); throws DatabaseError when the
// database already holds one of its tables (nothing is created then).
void create(PgBackend& backend);
// True when the database holds Kullanici, Hastalik and Bitkiler.
bool isCatalogue(PgBackend& backend);
// True when it holds one of them at least: a catalogue, some of whose windows fail, as with DATA.tnv.
bool hasAnyTable(PgBackend& backend);
// True when none of the catalogue's tables holds a row.
bool isEmpty(PgBackend& backend);
// Moves every identity past the highest Id of its table, so new records never take a copied record's Id.
void setIdentities(PgBackend& backend);
// Turns the counting triggers off or on (ALTER TABLE: the tables' owner only). A bulk copy into tables it
// has just made counts once at the end instead (recount()).
void setCounting(PgBackend& backend, bool on);
// Counts every table anew (after a bulk copy); inside the caller's transaction.
void recount(PgBackend& backend);
// True when the kept counts equal the rows and keys they count.
bool countsSound(PgBackend& backend);
// The triggers that tell listening workstations which record was written (PgBackend::watchChanges).
QStringList noticeStatements(const PgBackend& backend, bool replace = false);
// Adds them to a catalogue made before them (in their own transaction); nothing when they are there.
void ensureNotices(PgBackend& backend);
// The tables of the catalogue in the order a copy fills them (records before what refers to them).
QStringList copiedTables();
} // namespace PgSchema

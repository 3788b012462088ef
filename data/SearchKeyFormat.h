#pragma once

struct sqlite3;

// Which rule wrote a catalogue's search keys, kept in the file header (PRAGMA user_version). Catalogues
// made before the keys listed names in Turkish alphabet order (TurkishText::searchKey) hold plain folded
// keys: they are rewritten, with the counts that depend on them, when such a catalogue is first opened.
namespace SearchKeyFormat {

inline constexpr int Current = 1;

// The statement that marks a new catalogue's keys as current (part of its creation).
const char* markStatement();

// Rewrites the keys and their counts when the file's are older; does nothing otherwise. Each step is
// its own transaction and the mark is set last, so a run that is cut short is simply done again.
void ensure(sqlite3* db);

} // namespace SearchKeyFormat

// SKAMP.SCO: reading it into the score table at the start of a visit and writing it back at
// the end of a game. Line 1 holds last month's high scorer ("name",score); every further line
// one player of this month ("name",score,"mm-dd-yyyy"), highest score first, CR LF after each.
#pragma once

#include <string>

#include "door/session.h"

namespace door {

inline constexpr const char* kScoreFileName = "SKAMP.SCO";

void loadScores(DoorSession& s);
// Stores the caller's result, sorts and rewrites the file, then askSeeScores.
[[noreturn]] void saveScores(DoorSession& s);
void sortScores(ScoreTable& table);

// The file's pieces, shared by loading and saving.

// The name as the file stores it and other callers see it: a double quote would end the quoted
// item early, so each one is kept as an apostrophe; a control byte (0-31, 127) is kept as "?".
std::string storedName(const std::string& callerName);
// The month of a "mm-dd-yyyy" date: its first two characters.
std::string monthOf(const std::string& date);
// The table a file's bytes hold, with the caller's entry looked up as loadScores does (only
// when the file belongs to today's month). At most the first 150 entries are kept. A file
// without the two items of line 1, or an entry cut short, throws PlatformError (InputPastEnd).
ScoreTable parseScoreFile(const std::string& bytes, const std::string& callerName,
                          const std::string& today);
std::string scoreFileText(const ScoreTable& table);
// Puts a player's result into a table: over the last entry of that name, or as a new entry.
// A full table takes a new player only in place of its lowest entry, and only when the result
// is at least that entry's score. Sets playerIndex (0 when the result was not taken).
void placeResult(ScoreTable& table, const ScoreRecord& result);

}  // namespace door

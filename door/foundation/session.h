// The one record of a visit: who the caller is, the line and the machine the door runs on, the
// time budget, what start-up took from the configuration and the drop file, and the state the
// writer, line input, time and hot-key routines share. Routines of the door are free functions
// taking it; this file holds only the record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/door_config.h"
#include "door/game/game_state.h"
#include "door/scores/score_table.h"
#include "platform/caller_line.h"
#include "platform/caller_line_factory.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/diagnostics.h"

namespace door {

// The control characters the door writes and reads.
constexpr char kBell = 7;
constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kFormFeed = 12;
constexpr char kCarriageReturn = 13;
constexpr char kEscape = 27;
constexpr char kDelete = 127;  // what most terminals of today send for the Backspace key

// The character sets a board may ask for on the command line.
enum class CharsetChoice {
  Cp437,
  Utf8,
  Auto,  // ask the terminal of a caller who takes ANSI
};

// What the writer keeps between and within its routines.
struct OutputState {
  std::string held;           // the text of the routine in hand
  std::string sequence;       // ANSI text the caller gets ahead of it
  bool stayOnLine = false;    // the routine in hand leaves the line open
  int linesOnPage = 0;        // line ends since the last pause
  bool nonStop = false;       // the caller answered N: no pauses
  bool inMorePrompt = false;  // a pause never starts another from its own answer
};

// What line input keeps between and within its reads.
struct InputState {
  std::string typed;      // the answer being typed (a chat throws it away)
  std::string typeAhead;  // answers typed ahead after ";", each ended by a carriage return
  long deadline = 0;      // the second of the day (secondsOfDay) an unfinished answer times out
};

// The minutes the status bar shows, and the last figure the caller was warned of.
struct TimeState {
  std::string shownMinutes;
  long lastWarnedMinutes = 0;
};

// The terminal routines' state: the writer's (the routine in hand, the paging; see output.h),
// line input's (see input.h) and the time limit's (see time_limit.h).
struct TerminalState {
  OutputState out;
  InputState in;
  TimeState time;
};

struct DoorSession {
  // The machine. Not owned; they outlive the session.
  platform::Console* console = nullptr;
  platform::Clock* clock = nullptr;
  // Standard error and the system log, told of each failure besides DPERR.LOG; none in tests
  // that do not look.
  platform::Diagnostics* diagnostics = nullptr;
  // The caller's line; none in a local visit, before it is opened and once released.
  std::unique_ptr<platform::CallerLine> line;
  // How the port the drop file names is opened from its open text; a test may open its own.
  std::function<std::unique_ptr<platform::CallerLine>(const std::string&)> openLine =
      platform::openCallerLine;
  // The line the board handed over (the command line's --stdio or --socket, or DOOR32.SYS):
  // taken in place of opening the port the drop file names.
  std::optional<platform::LineChoice> lineOverride;
  // The command line's --charset: the caller's character set, or none to send code page 437
  // untouched as boards always have.
  std::optional<CharsetChoice> charsetChoice;
  std::mt19937 random;
  // The computer's moves: a key drawn from the system at the visit's first move, and how many
  // moves it has chosen since. Both go into every re-seeding from the clock, so knowing the
  // time does not tell a caller the next move.
  std::optional<std::array<std::uint32_t, 4>> moveKey;
  std::uint32_t computerMovesChosen = 0;

  // Where the door's own files are (SKAMP.SCO, SKAMP.TXT, DPERR.LOG, the bulletins and drop file
  // named without a directory, and the root of a DOS drive letter): "" for the current
  // directory, where a board's batch file starts the door.
  std::string doorDirectory;

  // Set by start-up.
  std::string gameTitle;
  std::string versionText;
  std::string commandLine;
  // No caller: the LOCAL command line, port COM0:, or no command line at all.
  bool localMode = false;
  std::string portName;
  std::string callerName;
  std::string speedText;
  std::string portSpeedText;
  std::string lineSettings;
  long sessionStart = 0;
  long sessionEnd = 0;
  // SKAMP.CFG: start-up reads its first six lines, the visit the bulletin paths.
  common::DoorConfig config;

  // The drop file's screen length: a page ends two lines short of it (see DropInfo).
  double screenLength = 0;

  // What the terminal routines keep between their calls.
  TerminalState term;

  // Error trap.
  bool errorTrapped = false;
  // Set by closeDoor: the visit ended the ordinary way and the line is released.
  bool visitClosed = false;

  // The caller gets ANSI colour and cursor sequences.
  bool ansiColour = false;
  // The character set the caller's line speaks ("UTF-8", "CP437") when the command line chose
  // one, for the sysop's status bar; empty otherwise.
  std::string callerCharset;

  // Game, scores and account.
  GameState game;
  ScoreTable scores;
  ScoreFileWaits scoreWaits;
  double accountBalance = 0;
};

}  // namespace door

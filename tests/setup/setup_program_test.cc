// The built setup program: once in a real terminal under tmux, answering every question, and
// scripted from standard input without a terminal, where the end of input and a file that
// cannot be written must stop it with a report and a failing status.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/example_files.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The built setup program's path, joined from the build directory macro by string-literal
// concatenation; every test runs this binary.
const std::string kSetup = SKAMP_BINARY_DIR "/setup/setup";

using test_support::kExampleBatchBytes;
using test_support::kExampleConfigBytes;
using test_support::readFile;
using test_support::shellQuoted;

// Runs a shell command; its standard output, and the exit status in *status.
std::string shell(const std::string& command, int* status = nullptr) {
  // The output and status come back together in one outcome, and the status is copied only when
  // the caller asks for it.
  const test_support::ShellOutcome outcome = test_support::shell(command);
  if (status) *status = outcome.status;
  return outcome.output;
}

class SetupProgram : public ::testing::Test {
 protected:
  // The process id in the socket name gives each run of this binary its own tmux server, so two
  // runs at once never share a session named setup.
  void SetUp() override { socket_ = "skamp-setup-" + std::to_string(getpid()); }
  // Killing the server also ends the sleep left in the window; errors are silenced because the
  // scripted tests never start a server.
  void TearDown() override { shell(tmux("kill-server") + " 2>/dev/null"); }

  // Every tmux call goes through the private socket, and -f /dev/null keeps a user's tmux
  // configuration from changing keys or the pane.
  std::string tmux(const std::string& args) const {
    return "tmux -L " + shellQuoted(socket_) + " -f /dev/null " + args;
  }
  std::string pane() const { return shell(tmux("capture-pane -p -t setup")); }
  // The -l flag sends the text as literal characters, so an answer spelling a key name is typed as
  // text, not pressed as that key.
  void keys(const std::string& literal) {
    shell(tmux("send-keys -t setup -l " + shellQuoted(literal)));
  }
  // Enter is sent as a separate, non-literal key, because with -l the word Enter would be typed
  // out.
  void enter(const std::string& answer) {
    keys(answer);
    shell(tmux("send-keys -t setup Enter"));
  }
  // The terminal is another process: look again every 50 ms until the text shows, for at
  // most ten seconds.
  bool waitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (pane().find(text) != std::string::npos) return true;
      // Polling no descriptors with a 50 ms timeout serves as a sleep.
      poll(nullptr, 0, 50);
    }
    // The failure is not fatal and carries the whole pane; callers wrap the result in ASSERT_TRUE
    // to stop.
    ADD_FAILURE() << "never showed [" << text << "]; the pane:\n" << pane();
    return false;
  }

  // Runs the program without a terminal, keys from a file; returns its exit status.
  int scripted(const std::string& keys, std::string* errors) {
    // The keys file is written into the temporary directory, and dir_ is that same directory, so
    // the cd finds it.
    temp_.write("keys", keys);
    int status = -1;
    // Standard input comes from the file, so the program has no terminal; standard output is kept
    // in a file but not read back.
    shell("cd " + shellQuoted(dir_.string()) + " && " + shellQuoted(kSetup) +
              " <keys >stdout 2>stderr",
          &status);
    *errors = readFile(dir_ / "stderr");
    return status;
  }

  // temp_ is declared before dir_, so dir_ is initialised from an already constructed temp_.
  test_support::TempDir temp_{"skamp_setup_e2e_"};
  const fs::path dir_ = temp_.path();
  std::string socket_;
};

TEST_F(SetupProgram, WholeDialogueInATerminal) {
  fs::path status = dir_ / "status";
  // The exit status goes into a file, and the sleep keeps the window open after setup ends so the
  // pane can still be captured.
  std::string command = "cd " + shellQuoted(dir_.string()) + " && " + shellQuoted(kSetup) +
                        "; echo $? > " + shellQuoted(status.string()) + "; sleep 30";
  shell(tmux("new-session -d -s setup -x 80 -y 25 " + shellQuoted(command)));

  ASSERT_TRUE(waitFor("Set-up Program for ScamperQuarryChaser door game."));
  ASSERT_TRUE(waitFor("Press any key to continue..."));
  keys("x");
  ASSERT_TRUE(waitFor("BBS CONFIGURATION"));
  EXPECT_TRUE(waitFor("╔══════"));  // code page 437 box characters reach the terminal
  enter("4");                       // refused: the box comes back
  ASSERT_TRUE(waitFor("Enter Your Choice:"));
  enter("1");
  ASSERT_TRUE(waitFor("BBS NAME"));
  enter("The Quarry");
  ASSERT_TRUE(waitFor("SYSOP'S FIRST NAME"));
  enter("Ann");
  ASSERT_TRUE(waitFor("SYSOP'S LAST NAME"));
  // Typing Lex, backspacing to Le, then entering e gives Lee, which checks line editing.
  keys("Lex");
  shell(tmux("send-keys -t setup BSpace"));
  enter("e");
  ASSERT_TRUE(waitFor("PATH TO CALLINFO.BBS"));
  enter("d:\\wildcat");
  ASSERT_TRUE(waitFor("LOCKED DTE (Y/N)"));
  enter("N");
  ASSERT_TRUE(waitFor("PATH TO BULLETINS"));
  enter("d:\\bulletin");
  ASSERT_TRUE(waitFor("NAME OF BULLETIN"));
  enter("bull12");
  // The summary shows the path and file name joined and upper-cased from the answer d:\wildcat.
  ASSERT_TRUE(waitFor("D:\\WILDCAT\\CALLINFO.BBS"));
  ASSERT_TRUE(waitFor("ARE THESE CORRECT (Y/N)?"));
  enter("y");
  ASSERT_TRUE(waitFor("CREATING SKAMP.CFG"));
  ASSERT_TRUE(waitFor("Press any key to continue..."));
  keys(" ");
  ASSERT_TRUE(waitFor("DOES YOUR SYSTEM USE DOORxx.BAT (Y/N)"));
  enter("Y");
  ASSERT_TRUE(waitFor("WHAT NUMBER WILL THIS DOOR USE"));
  enter("3");
  ASSERT_TRUE(waitFor("ENTER THE DRIVE FOR SKAMP.EXE"));
  enter("c");
  ASSERT_TRUE(waitFor("ENTER THE PATH TO SKAMP.EXE"));
  enter("wildcat\\doors\\skamp");
  ASSERT_TRUE(waitFor("ENTER THE DRIVE FOR THE BBS PROGRAM"));
  enter("c");
  ASSERT_TRUE(waitFor("ENTER PATH TO THE BBS PROGRAM"));
  enter("wildcat");
  ASSERT_TRUE(waitFor("INFORMATION FOR DOOR3.BAT"));
  ASSERT_TRUE(waitFor("ARE THESE CORRECT (Y/N)?"));
  enter("Y");
  ASSERT_TRUE(waitFor("CREATING DOOR3.BAT"));
  keys(" ");
  ASSERT_TRUE(waitFor("Set up of SKAMP.CFG and DOOR3.BAT files is complete.  You must"));
  keys(" ");
  ASSERT_TRUE(waitFor("Thank you for choosing a Vellmar Systems door product!"));
  std::string closing = pane();
  EXPECT_NE(closing.find("Once you've compared us to the competition..."), std::string::npos);
  EXPECT_NE(closing.find("The choice becomes VELLMAR clear!  Vellmar Systems International!"),
            std::string::npos)
      << closing;
  EXPECT_NE(closing.find("█▄▄ ▄▄█"), std::string::npos) << closing;
  EXPECT_NE(closing.find("Press any key to continue..."), std::string::npos);
  keys(" ");

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits for both the file and its contents, because the file can exist before echo has written
  // to it.
  while (!fs::exists(status) || readFile(status).empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "setup did not end";
    poll(nullptr, 0, 50);
  }
  EXPECT_EQ(readFile(status), "0\n");
  EXPECT_EQ(readFile(dir_ / "SKAMP.CFG"), kExampleConfigBytes);
  EXPECT_EQ(readFile(dir_ / "DOOR3.BAT"), kExampleBatchBytes);
}

TEST_F(SetupProgram, ScriptedWithoutATerminal) {
  std::string errors;
  // A leading space answers a press-any-key prompt, CR LF ends each answer, and the trailing
  // spaces pass the last press-any-key prompts.
  int status = scripted(
      " 3\r\nPCB Land\r\nAnn\r\nLee\r\nc:\\pcb\r\ny\r\n38400\r\nc:\\bull\r\nb1\r\ny\r\n "
      "n\r\n7\r\nc\r\npcb\\doors\r\nc\r\npcb\r\nbbs\r\ny\r\n   ",
      &errors);
  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(errors, "");
  // Answers are upper-cased and joined with file names: c:\pcb becomes C:\PCB\DOOR.SYS, and
  // c:\bull with b1 yields both B1.SCR and B1.BBS.
  EXPECT_EQ(readFile(dir_ / "SKAMP.CFG"),
            "2\r\nPCB Land\r\nAnn\r\nLee\r\nC:\\PCB\\DOOR.SYS\r\n38400\r\nC:\\BULL\\B1.SCR\r\n"
            "C:\\BULL\\B1.BBS\r\n\r\n");
  EXPECT_EQ(readFile(dir_ / "LIVE7.BAT"),
            "ECHO OFF\r\nC:\r\nCD\\PCB\\DOORS\r\nSKAMP SKAMP.CFG\r\nC:\r\nCD\\PCB\r\nBBS\r\n");
}

TEST_F(SetupProgram, EndOfInputStopsWithAReport) {
  std::string errors;
  // Input runs out after the board name, partway through the questions, and answers end in a bare
  // CR here.
  EXPECT_NE(scripted(" 1\rThe Quarry\r", &errors), 0);
  EXPECT_NE(errors.find("setup:"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(dir_ / "SKAMP.CFG"));
}

TEST_F(SetupProgram, FileItCannotWriteStopsWithAReport) {
  // A directory in the way of SKAMP.CFG, with something in it so it cannot be replaced.
  fs::create_directories(dir_ / "SKAMP.CFG" / "inside");
  std::string errors;
  // The answers reach the point where SKAMP.CFG is written; the status must be exactly 1, and the
  // program stops before making DOOR3.BAT.
  EXPECT_EQ(scripted(" 1\rQ\rA\rL\rd\rn\rb\rb\ry\r Y\r3\rc\rd\rc\rw\ry\r   ", &errors), 1);
  EXPECT_NE(errors.find("SKAMP.CFG"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(dir_ / "DOOR3.BAT"));
}

}  // namespace

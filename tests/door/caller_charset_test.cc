// The caller's character set from the command line's --charset: what start-up makes of each
// choice (translation, the question to a colour caller's terminal, the form feed), the sysop's
// status bar, and what a UTF-8 caller types reaching line input and the chat as code page 437.
#include <gtest/gtest.h>
#include <poll.h>

#include <optional>
#include <string>

#include "door/terminal/hot_keys.h"
#include "door/terminal/input.h"
#include "door/terminal/output.h"
#include "door/terminal/status_bar.h"
#include "tests/door/door_harness.h"

namespace door {
namespace {

using testing::DoorHarness;
using testing::screenRow;

const std::string kProbe = "\r\xC3\xA9\x1b[6n";
const std::string kProbeErased = "\r\x1b[K";

testing::VisitOptions callerWith(bool colour) {
  testing::VisitOptions options;
  options.colour = colour;
  return options;
}

TEST(CallerCharset, EachChoiceAtStartUp) {
  const struct {
    const char* name;
    std::optional<CharsetChoice> choice;
    bool colour;
    std::string answer;  // the terminal's answer to a question, typed before the door starts
    std::string shown;   // on the status bar
    std::string sent;    // the question, and then a clear screen and face
  } cases[] = {
      {"none", std::nullopt, true, "", "", "\x0c\x01"},
      {"cp437", CharsetChoice::Cp437, true, "", "CP437", "\x0c\x01"},
      {"utf8, colour", CharsetChoice::Utf8, true, "", "UTF-8", "\x1b[2J\x1b[H\xE2\x98\xBA"},
      {"utf8, plain", CharsetChoice::Utf8, false, "", "UTF-8", "\x0c\xE2\x98\xBA"},
      {"auto, plain: never asked", CharsetChoice::Auto, false, "", "CP437", "\x0c\x01"},
      {"auto, a UTF-8 terminal", CharsetChoice::Auto, true, "\x1b[5;2R", "UTF-8",
       kProbe + kProbeErased + "\x1b[2J\x1b[H\xE2\x98\xBA"},
      {"auto, a code page 437 terminal", CharsetChoice::Auto, true, "\x1b[5;3R", "CP437",
       kProbe + kProbeErased + "\x0c\x01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.s.charsetChoice = c.choice;
    h.caller.type(c.answer);
    h.startCaller(callerWith(c.colour));
    EXPECT_EQ(h.s.callerCharset, c.shown);
    writeRemote(h.s, "\x0c\x01");
    EXPECT_EQ(h.caller.received(), c.sent);
    statusBar(h.s);
    const std::string legend = "Caller's terminal: " + c.shown;
    EXPECT_EQ(screenRow(h.s, 25).find(legend), c.shown.empty() ? std::string::npos : 29u);
    EXPECT_EQ(screenRow(h.s, 25).find("[F10]=Return to BBS"), 60u);
  }
}

// "José €!" typed on a UTF-8 terminal: the é arrives as code page 437's 130 and goes back to
// the caller as UTF-8; the euro sign, which code page 437 lacks, never arrives.
TEST(CallerCharset, AUtf8CallersLineArrivesInCodePage437) {
  DoorHarness h;
  h.s.charsetChoice = CharsetChoice::Utf8;
  h.startCaller();
  h.caller.type("Jos\xC3\xA9 \xE2\x82\xAC!\r");
  h.caller.clearReceived();
  EXPECT_EQ(ask(h.s), "Jos\x82 !");
  EXPECT_EQ(h.caller.received(), "Jos\xC3\xA9 !\r\n");
  EXPECT_EQ(screenRow(h.s, h.s.console->screen.cursorRow() - 1).substr(0, 6), "Jos\x82 !");
}

TEST(CallerCharset, AUtf8CallerChatsWithAccentsAndDelete) {
  DoorHarness h;
  h.s.charsetChoice = CharsetChoice::Utf8;
  h.startCaller();
  h.caller.clearReceived();
  h.caller.type("\xC3\xA9t\xC3\xA9x\x7f!");
  pollfd line{h.s.line->waitFd(), POLLIN, 0};
  ASSERT_EQ(poll(&line, 1, 2000), 1);
  h.pressKeys("\x1b[19~");  // F8
  sysopChat(h.s);
  const std::string red = "\x1b[1;31;40m";
  EXPECT_NE(h.caller.received().find(red + "\xC3\xA9" + red + "t" + red + "\xC3\xA9" + red + "x" +
                                     "\b \b" + red + "!"),
            std::string::npos);
  int row = 1;
  while (row < 25 && screenRow(h.s, row).find("!") == std::string::npos) ++row;
  EXPECT_EQ(screenRow(h.s, row).substr(0, 4), "\x82t\x82!");
}

}  // namespace
}  // namespace door

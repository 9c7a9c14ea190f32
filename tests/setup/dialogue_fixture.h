// A set-up dialogue on a headless console: keys are written into a pipe up front, the files
// go to a temporary directory, and the screen model is there to read afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "setup/prompt.h"
#include "tests/support/temp_dir.h"

namespace setup {

class DialogueTest : public ::testing::Test {
 protected:
  // Tests that try several runs start afresh between them with TearDown() and SetUp().
  void SetUp() override {
    temp_ = std::make_unique<test_support::TempDir>("skamp_setup_");
    dir_ = temp_->path();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    readFd_ = fds[0];
    writeFd_ = fds[1];
    console_ = platform::Console::headless(readFd_);
    ctx_ = std::make_unique<SetupContext>(SetupContext{*console_, clock_, dir_.string(), {}});
  }
  void TearDown() override {
    if (writeFd_ >= 0) close(writeFd_);
    close(readFd_);
    temp_.reset();
  }

  // Keys as typed; "\r" is Enter. The input ends after them.
  void type(const std::string& keys) {
    ASSERT_EQ(write(writeFd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(writeFd_);
    writeFd_ = -1;
  }

  std::string file(const std::string& name) const { return temp_->read(name); }
  bool exists(const std::string& name) const { return temp_->has(name); }

  platform::Screen& screen() { return console_->screen; }
  // count bytes of the row starting at the column.
  std::string textAt(int row, int col, int count) {
    return screen().rowText(row).substr(col - 1, count);
  }
  // True when every cell of the text at (row, col) has the colour.
  ::testing::AssertionResult shows(int row, int col, const std::string& text, int fg, int bg = 0) {
    std::string found = textAt(row, col, static_cast<int>(text.size()));
    if (found != text)
      return ::testing::AssertionFailure()
             << "at " << row << "," << col << ": [" << found << "] instead of [" << text << "]";
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      const platform::Cell& c = screen().cell(row, col + i);
      if (c.fg != fg || c.bg != bg)
        return ::testing::AssertionFailure()
               << "at " << row << "," << col + i << ": colour " << int(c.fg) << "/" << int(c.bg)
               << " instead of " << fg << "/" << bg;
    }
    return ::testing::AssertionSuccess();
  }
  // A question's line as the dialogue draws it: the label in light green from column 5, the
  // arrow in white at arrowCol, and (when given) the answer in light blue after the arrow.
  ::testing::AssertionResult showsField(int row, const std::string& label, int arrowCol,
                                        const std::string& answer = "") {
    if (auto r = shows(row, 5, label, 10); !r) return r;
    if (auto r = shows(row, arrowCol, "===>", 15); !r || answer.empty()) return r;
    return shows(row, arrowCol + 5, answer, 9);
  }

  std::unique_ptr<test_support::TempDir> temp_;
  std::filesystem::path dir_;
  int readFd_ = -1, writeFd_ = -1;
  platform::SystemClock clock_;
  std::unique_ptr<platform::Console> console_;
  std::unique_ptr<SetupContext> ctx_;
};

}  // namespace setup

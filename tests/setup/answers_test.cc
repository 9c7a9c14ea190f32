// The answer rule: how a typed line becomes an answer, or is refused with "Redo from start".
#include "setup/answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace setup {
namespace {

TEST(AnswerFromLine, Table) {
  const std::optional<std::string> refused;
  struct Case {
    std::string line;
    std::optional<std::string> answer;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"\t \t", ""},
      {"1", "1"},
      {"  1  ", "1"},
      {"\t2\t", "2\t"},  // only blanks are dropped at the end
      {"The Quarry", "The Quarry"},
      {"  The Quarry   ", "The Quarry"},
      {"d:\\wildcat", "d:\\wildcat"},
      {"The, Quarry", refused},
      {"The Quarry,", refused},
      {",", refused},
      {"\"The, Quarry\"", "The, Quarry"},
      {"  \"The, Quarry\"  \t", "The, Quarry"},
      {"\"  padded  \"", "  padded  "},
      {"\"\"", ""},
      {"\"The\" Quarry", refused},
      {"\"The\",", refused},
      {"\"unclosed, quote", "unclosed, quote"},
      {"say \"hi\"", "say \"hi\""},  // a quote inside an answer is an ordinary character
      {"1.", "1."},
  };
  for (const auto& c : cases) EXPECT_EQ(answerFromLine(c.line), c.answer) << "[" << c.line << "]";
}

TEST(BatchName, PrefixThenNumber) {
  SetupAnswers a;
  a.batchPrefix = "LIVE";
  a.doorNumber = '7';
  EXPECT_EQ(batchName(a), "LIVE7");
}

}  // namespace
}  // namespace setup

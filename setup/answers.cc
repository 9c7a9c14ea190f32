// The answer rule for typed lines.
#include "setup/answers.h"

#include "common/text.h"

namespace setup {

namespace {
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
}  // namespace

std::optional<std::string> answerFromLine(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i < line.size() && line[i] == '"') {
    std::size_t close = line.find('"', i + 1);
    if (close == std::string::npos) return line.substr(i + 1);  // unclosed: the rest is the answer
    for (std::size_t j = close + 1; j < line.size(); ++j)
      if (!isBlank(line[j])) return std::nullopt;
    return line.substr(i + 1, close - i - 1);
  }
  std::size_t comma = line.find(',', i);
  if (comma != std::string::npos) return std::nullopt;
  return common::trimBlanks(std::string_view(line).substr(i), common::Ends::Trailing);
}

}  // namespace setup

// Where a program tells the operator about a failure besides its own log file: standard error,
// and the system log. A door's standard error is often the caller's terminal or the terminal
// the console paints, so the program says which it may use; what it may only write once the
// console has let go of the terminal waits until then.
#pragma once

#include <string>
#include <vector>

namespace platform {

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  enum class When { Now, AfterConsole };
  // One line to standard error (the line end is added).
  virtual void toStandardError(const std::string& line, When when) = 0;
  // One record to the system log, at error priority.
  virtual void toSystemLog(const std::string& line) = 0;
};

// Standard error and syslog(3) with the ident given.
class SystemDiagnostics : public Diagnostics {
 public:
  explicit SystemDiagnostics(const char* ident) : ident_(ident) {}
  ~SystemDiagnostics() override;
  void toStandardError(const std::string& line, When when) override;
  void toSystemLog(const std::string& line) override;
  // Writes what waited for the console, once it has given the terminal back.
  void flushDeferred();

 private:
  const char* ident_;
  bool logOpen_ = false;
  std::vector<std::string> deferred_;
};

// True when both descriptors are open on the same file, device or socket.
bool sameOpenFile(int a, int b);

}  // namespace platform

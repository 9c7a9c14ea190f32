// Telnet framing on a caller's socket. Inbound, the filter's state is where it stands in the
// stream: plain data, just after IAC, waiting for an option byte, inside a subnegotiation
// (or at an IAC within it), or just after a carriage return whose NUL or LF partner is still
// to come. Outbound there is no state: byte 255 is doubled.
#pragma once

#include <string>

namespace platform {

namespace telnet {
constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kNop = 241;
constexpr unsigned char kSe = 240;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetFilter {
 public:
  // One byte from the socket: the data byte it gives the door, or -1 when it belongs to a
  // command, a negotiation, or the NUL or LF after a carriage return.
  int take(unsigned char byte);

  // The door's bytes as they go on the wire: 255 becomes IAC IAC.
  static std::string escape(const std::string& bytes);
  // What the door says first: it echoes (so the client must not) and sends no go-ahead (so
  // the client sends each key as it is typed, not a line at a time).
  static std::string offer();

  // Whether the stream stops inside something the caller is still sending: a command or
  // negotiation, or an Enter whose NUL or LF has not come yet.
  bool midSequence() const { return state_ != State::Data || afterCr_; }

 private:
  enum class State { Data, Iac, Option, Sub, SubIac };
  int command(unsigned char byte);

  State state_ = State::Data;
  bool afterCr_ = false;
};

}  // namespace platform

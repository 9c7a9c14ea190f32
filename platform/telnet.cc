// Telnet framing: the inbound state machine that strips commands and negotiations and folds
// CR NUL and CR LF into one carriage return, and the outbound doubling of 255.
#include "platform/telnet.h"

namespace platform {

using namespace telnet;

int TelnetFilter::take(unsigned char byte) {
  switch (state_) {
    case State::Data:
      if (byte == kIac) {
        state_ = State::Iac;
        return -1;
      }
      if (afterCr_) {
        afterCr_ = false;
        // A client in character mode sends Enter as CR NUL or CR LF: one Enter either way.
        if (byte == 0 || byte == '\n') return -1;
      }
      afterCr_ = byte == '\r';
      return byte;
    case State::Iac:
      return command(byte);
    case State::Option:
      // The door answers no negotiation: the board has settled the session already, and
      // whatever the client asks for now, the door's behaviour stays the same.
      state_ = State::Data;
      return -1;
    case State::Sub:
      if (byte == kIac) state_ = State::SubIac;
      return -1;
    case State::SubIac:
      if (byte == kSe) {
        state_ = State::Data;
        return -1;
      }
      if (byte == kIac) {
        state_ = State::Sub;  // an escaped 255 inside the negotiation
        return -1;
      }
      // A subnegotiation broken off by another command: end it there rather than swallow the
      // caller's keys until an IAC SE that may never come.
      return command(byte);
  }
  return -1;
}

int TelnetFilter::command(unsigned char byte) {
  if (byte == kIac) {
    state_ = State::Data;
    afterCr_ = false;
    return kIac;
  }
  if (byte >= kWill) {
    state_ = State::Option;
  } else if (byte == kSb) {
    state_ = State::Sub;
  } else {
    state_ = State::Data;  // NOP, GA, AYT, ... and anything that is not a command at all
  }
  return -1;
}

std::string TelnetFilter::escape(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

std::string TelnetFilter::offer() {
  return {static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kEcho),
          static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kSuppressGoAhead)};
}

}  // namespace platform

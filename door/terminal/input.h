// Line input from the caller and the local keyboard, with echo, editing, type-ahead split on
// ";", the five-minute time-out and the carrier watch.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "door/foundation/session.h"

namespace door {

// Erasing the character before the cursor: the local console's own control characters, and
// backspace, blank, backspace for the caller.
inline constexpr char kLocalErase[] = "\x1d \x1d";
inline constexpr char kRemoteErase[] = "\b \b";

// Writes the prompt (staying on the line), then reads an answer from the caller and the local
// keyboard up to Enter, echoed on both screens: at most 255 characters, control characters left
// out; text after a ";" is kept as the answers to the next questions. Ends the visit after five
// minutes without Enter, or when carrier is lost.
std::string ask(DoorSession& s, std::string_view prompt = {});
// A yes/no question, asked until the answer is Y or N in either case: `question` draws it, and
// after any other answer the bell rings and `afterWrongAnswer` tidies the screen before the
// question is drawn again. True for Y.
bool askYesNo(DoorSession& s, const std::function<void()>& question,
              const std::function<void()>& afterWrongAnswer = {});
void checkCarrier(DoorSession& s);

}  // namespace door

// Chat lines that arrive from the other machines: each is filtered (the
// GUI's marks out, broken UTF-8 replaced, cut to the chat's length) and
// shown in the chat output and the chat log after its sender's name.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

namespace ui {

// The line as shown: "<sender's name>: <filtered text>".
std::string ReceivedChatLine(DWORD sender, const char* text);
void ShowReceivedChat(DWORD sender, const char* text);
// Listens to the network's chat notices while on.
void ListenToChat(bool on);

}  // namespace ui

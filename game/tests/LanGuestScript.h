#pragma once
// The scripted session's lines of a guest copy's way into a host's LAN
// room: from the main menu through "Multiplayer" and "LAN", the host's
// address typed and "Join", until the room's chat shows (passes 1 to 21).
#include <string>

inline std::string LanGuestJoinLines(int hostPort) {
  return "1 key Escape\n"
         "2 key Escape\n"
         "3 key Escape\n"
         "4 wait Multiplayer 2000\n"
         "5 click left 640 740\n"
         "6 wait LanBtn 600\n"
         "10 click left 640 440\n"
         "11 wait JoinBtn 600\n"
         "15 click left 640 693\n"
         "17 text 127.0.0.1:" +
         std::to_string(hostPort) +
         "\n"
         "20 click left 650 780\n"
         "21 wait LanStagingRoom.ChatSendBtn 3000\n";
}

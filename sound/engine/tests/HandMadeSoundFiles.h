// Sound files laid out byte by byte (not by the sound writer), for the
// tests that read a sound's length.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

namespace soundfiletest {

// A PCM WAV file: "RIFF", the size that follows, "WAVE", a 16-byte "fmt "
// chunk (format tag 1, one channel, 8,000 frames a second, 8,000 bytes a
// second, frames of one byte, 8 bits) and a "data" chunk of `bytes` bytes
// of silence (0x80): a length of bytes / 8 ms.
inline std::vector<BYTE> HandMadeWave(DWORD bytes) {
  std::vector<BYTE> out;
  auto text = [&out](const char* four) { out.insert(out.end(), four, four + 4); };
  auto dword = [&out](DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto word = [&out](WORD v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
  };
  text("RIFF");
  dword(4 + 8 + 16 + 8 + bytes);
  text("WAVE");
  text("fmt ");
  dword(16);
  word(1);
  word(1);
  dword(8000);
  dword(8000);
  word(1);
  word(8);
  text("data");
  dword(bytes);
  out.insert(out.end(), bytes, 0x80);
  return out;
}

}  // namespace soundfiletest

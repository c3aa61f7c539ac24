#include "platform/win32/Win32Clipboard.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Thread.h"

namespace {

struct SClipboard {
  std::mutex lock;
  DWORD openedBy = 0;
  std::map<UINT, HGLOBAL> blocks;
};

SClipboard& Board() {
  static SClipboard* board = new SClipboard;  // lives until the process ends
  return *board;
}

bool OpenedByCaller(const SClipboard& board) { return board.openedBy != 0 && board.openedBy == GetCurrentThreadId(); }

std::atomic<bool> g_bSystemClipboard{false};

// Unicode code points of the bytes 0x80 to 0x9F of Windows-1252 (0 where the
// code page has no character); the other bytes are their own code points.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t CodePointOf(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

char ByteOf(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == code) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// The desktop's text as a block of the store (replacing the old one).
HGLOBAL FetchSystemText(SClipboard& board) {
  char* utf8 = SDL_GetClipboardText();
  const std::string text = XxxUtf8ToWindows1252(utf8 != nullptr ? utf8 : "");
  SDL_free(utf8);
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, text.size() + 1);
  if (block == nullptr) return nullptr;
  std::memcpy(block, text.c_str(), text.size() + 1);
  auto it = board.blocks.find(CF_TEXT);
  if (it != board.blocks.end()) GlobalFree(it->second);
  board.blocks[CF_TEXT] = block;
  return block;
}

void FreeBlocks(SClipboard& board) {
  for (auto& entry : board.blocks) GlobalFree(entry.second);
  board.blocks.clear();
}

}  // namespace

BOOL OpenClipboard(HWND) {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
  if (board.openedBy != 0 && board.openedBy != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  board.openedBy = GetCurrentThreadId();
  return TRUE;
}

BOOL CloseClipboard() {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
  if (!OpenedByCaller(board)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  board.openedBy = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
  if (!OpenedByCaller(board)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  FreeBlocks(board);
  if (g_bSystemClipboard.load()) SDL_SetClipboardText("");
  return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
  if (format == CF_TEXT && g_bSystemClipboard.load()) return SDL_HasClipboardText() ? TRUE : FALSE;
  return board.blocks.count(format) != 0 ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT format) {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
  if (OpenedByCaller(board) && format == CF_TEXT && g_bSystemClipboard.load()) {
    if (!SDL_HasClipboardText()) return nullptr;
    return FetchSystemText(board);
  }
  auto it = board.blocks.find(format);
  if (!OpenedByCaller(board) || it == board.blocks.end()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return it->second;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
  if (!OpenedByCaller(board) || data == nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto it = board.blocks.find(format);
  if (it != board.blocks.end() && it->second != data) GlobalFree(it->second);
  board.blocks[format] = data;
  if (format == CF_TEXT && g_bSystemClipboard.load()) {
    SDL_SetClipboardText(XxxWindows1252ToUtf8(static_cast<const char*>(data)).c_str());
  }
  return data;
}

void XxxUseSystemClipboard(bool system) { g_bSystemClipboard.store(system); }

bool XxxSystemClipboardInUse() { return g_bSystemClipboard.load(); }

std::string XxxWindows1252ToUtf8(const char* text) {
  std::string out;
  for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
    const char32_t code = CodePointOf(static_cast<unsigned char>(*p));
    if (code == 0) {
      out += '?';
    } else if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string XxxUtf8ToWindows1252(const char* text) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  while (*p != 0) {
    const unsigned char lead = *p;
    int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0) {  // a stray continuation byte or an invalid lead
      out += '?';
      ++p;
      continue;
    }
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    int i = 1;
    for (; i < length && (p[i] & 0xC0) == 0x80; ++i) code = (code << 6) | (p[i] & 0x3F);
    if (i < length) {  // cut short: the bytes read so far stand for one '?'
      out += '?';
      p += i;
      continue;
    }
    out += ByteOf(code);
    p += length;
  }
  return out;
}

#include "platform/win32/Win32Clipboard.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Unicode.h"

namespace {

struct SClipboard {
  std::mutex lock;
  DWORD openedBy = 0;
  std::map<UINT, HGLOBAL> blocks;
  // A text format made from the other one (headless), dropped when the
  // program sets the other again.
  UINT derived = 0;
};

std::atomic<unsigned long long> g_nConversions{0};

bool IsTextFormat(UINT format) { return format == CF_TEXT || format == CF_UNICODETEXT; }

// A zero-terminated copy of the text in a new block; null when the system
// refuses.
HGLOBAL NewTextBlock(const void* text, std::size_t bytesWithoutZero, std::size_t zeroBytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytesWithoutZero + zeroBytes);
  if (block == nullptr) return nullptr;
  if (bytesWithoutZero != 0) std::memcpy(block, text, bytesWithoutZero);
  std::memset(static_cast<BYTE*>(block) + bytesWithoutZero, 0, zeroBytes);
  return block;
}

// Puts a block in the store as the block of format (freeing the old one).
void Store(SClipboard& board, UINT format, HGLOBAL block) {
  auto it = board.blocks.find(format);
  if (it != board.blocks.end() && it->second != block) GlobalFree(it->second);
  board.blocks[format] = block;
}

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

// Windows-1252 and UTF-16 directly, in one pass each ('?' for what the
// other side lacks). The UTF-16 text is written straight into a new block.
HGLOBAL Windows1252ToUtf16Block(const char* text) {
  const std::size_t length = std::strlen(text);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(char16_t));
  if (block == nullptr) return nullptr;
  auto* out = static_cast<char16_t*>(block);
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t code = CodePointOf(static_cast<unsigned char>(text[i]));
    out[i] = code != 0 ? static_cast<char16_t>(code) : u'?';
  }
  out[length] = 0;
  return block;
}

HGLOBAL Utf8ToUtf16Block(const char* text) {
  const std::size_t length = std::strlen(text);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(char16_t));
  if (block == nullptr) return nullptr;
  auto* out = static_cast<char16_t*>(block);
  out[XxxUtf8ToUtf16Into(text, length, out)] = 0;
  return block;
}

std::string Utf16ToWindows1252(const char16_t* text) {
  const std::size_t length = XxxUtf16Length(text);
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t unit = text[i];
    // A valid pair is one character, which Windows-1252 lacks.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    out.push_back(unit >= 0xD800 && unit <= 0xDFFF ? '?' : ByteOf(unit));
  }
  return out;
}

// The desktop's text in a text format as a block of the store (replacing
// the old one).
HGLOBAL FetchSystemText(SClipboard& board, UINT format) {
  char* utf8 = SDL_GetClipboardText();
  const char* text = utf8 != nullptr ? utf8 : "";
  HGLOBAL block;
  if (format == CF_UNICODETEXT) {
    block = Utf8ToUtf16Block(text);
  } else {
    const std::string narrow = XxxUtf8ToWindows1252(text);
    block = NewTextBlock(narrow.data(), narrow.size(), 1);
  }
  SDL_free(utf8);
  ++g_nConversions;
  if (block != nullptr) Store(board, format, block);
  return block;
}

// The program's text of a text format as the desktop's UTF-8.
std::string SystemTextOf(UINT format, HANDLE data) {
  ++g_nConversions;
  if (format == CF_UNICODETEXT) return XxxUtf16ToUtf8Replacing(static_cast<const char16_t*>(data));
  return XxxWindows1252ToUtf8(static_cast<const char*>(data));
}

// Headless: the block of a text format made from the other text format's
// block, kept in the store so that it is made once.
HGLOBAL DeriveText(SClipboard& board, UINT format) {
  const UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
  auto it = board.blocks.find(other);
  if (it == board.blocks.end()) return nullptr;
  HGLOBAL block;
  ++g_nConversions;
  if (format == CF_UNICODETEXT) {
    block = Windows1252ToUtf16Block(static_cast<const char*>(it->second));
  } else {
    const std::string narrow = Utf16ToWindows1252(static_cast<const char16_t*>(it->second));
    block = NewTextBlock(narrow.data(), narrow.size(), 1);
  }
  if (block == nullptr) return nullptr;
  Store(board, format, block);
  board.derived = format;
  return block;
}

void FreeBlocks(SClipboard& board) {
  for (auto& entry : board.blocks) GlobalFree(entry.second);
  board.blocks.clear();
  board.derived = 0;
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
  if (IsTextFormat(format) && g_bSystemClipboard.load()) return SDL_HasClipboardText() ? TRUE : FALSE;
  if (IsTextFormat(format)) {
    return board.blocks.count(CF_TEXT) != 0 || board.blocks.count(CF_UNICODETEXT) != 0 ? TRUE : FALSE;
  }
  return board.blocks.count(format) != 0 ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT format) {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
  if (OpenedByCaller(board) && IsTextFormat(format) && g_bSystemClipboard.load()) {
    if (!SDL_HasClipboardText()) return nullptr;
    return FetchSystemText(board, format);
  }
  if (!OpenedByCaller(board)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto it = board.blocks.find(format);
  if (it != board.blocks.end()) return it->second;
  if (IsTextFormat(format)) {
    if (HGLOBAL derived = DeriveText(board, format)) return derived;
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
  if (!OpenedByCaller(board) || data == nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  Store(board, format, data);
  if (IsTextFormat(format)) {
    // The other text format no longer stands for this text.
    const UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
    if (board.derived == other) {
      auto it = board.blocks.find(other);
      if (it != board.blocks.end()) {
        GlobalFree(it->second);
        board.blocks.erase(it);
      }
    }
    board.derived = 0;
    if (g_bSystemClipboard.load()) SDL_SetClipboardText(SystemTextOf(format, data).c_str());
  }
  return data;
}

void XxxUseSystemClipboard(bool system) { g_bSystemClipboard.store(system); }

unsigned long long XxxClipboardConversionCount() { return g_nConversions.load(); }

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

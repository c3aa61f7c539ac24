#include "platform/win32/Win32Clipboard.h"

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
  return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
  return board.blocks.count(format) != 0 ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT format) {
  SClipboard& board = Board();
  std::lock_guard<std::mutex> guard(board.lock);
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
  return data;
}

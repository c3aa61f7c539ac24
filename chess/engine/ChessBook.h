// The opening book: position records with weighted candidate moves, read
// from the scrambled binary book "Game Data\AI\ai.001".
//
// Record: 40 key bytes (8 occupancy bytes, one per rank, bit f for file f;
// then the pieces of the occupied squares, rank 0..7 and file 0..7, with
// their index bits cleared, the rest 0), a move count byte, and count
// entries of from square, to square and a little-endian 16-bit weight.
// File: a 32-bit data size, 4 ignored bytes, then the data with each whole
// 32-bit word stored minus word (i mod N) of the synchronised random table;
// the last size mod 4 bytes are stored as they are.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

struct CChessPosition;
class CSyncRand;
class CResourceSource;
class CMemoryControl;

inline constexpr DWORD kChessBookKeySize = 40;
inline constexpr DWORD kChessBookHeaderSize = 8;

// The key of a position (40 bytes).
void ChessBookKey(const CChessPosition& position, BYTE* key);
// The square root of a weight: the processor's correctly rounded
// single-precision root.
float ChessBookRoot(float value);

class CChessBook {
 public:
  static constexpr const char* kFileName = "Game Data\\AI\\ai.001";

  CChessBook() = default;
  CChessBook(const CChessBook&) = delete;
  CChessBook& operator=(const CChessBook&) = delete;
  ~CChessBook() { Free(); }

  // Reads kFileName through the source (null: the game data's root) and
  // unscrambles it with the table of count values (null: the loaded
  // synchronised random table). 0 on success;
  // XXX_E_OPENFAILED without the file, XXX_E_BADFORMAT for a short header,
  // a size beyond the file or no random table, XXX_E_OUTOFMEMORY. On any
  // failure the book is empty.
  DWORD LoadBinary(CResourceSource* source = nullptr, const DWORD* table = nullptr, DWORD count = 0);
  // The same from the bytes of a book file and a table of count values.
  DWORD LoadFromBytes(const BYTE* bytes, std::size_t size, const DWORD* table, DWORD count,
                      CMemoryControl* control = nullptr);
  void Free();
  bool IsLoaded() const { return m_pData != nullptr; }

  // The move of the first record whose key is the position's, chosen by
  // the square roots of the weights with a draw from the stream; false for
  // no record, a record without moves or an empty book. A record whose
  // moves would run past the data's end ends the walk unread.
  bool Probe(const CChessPosition& position, BYTE* move, CSyncRand* random) const;

  DWORD m_dwSize = 0;
  BYTE* m_pData = nullptr;
};

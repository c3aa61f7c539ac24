/*
 * Holds an opening book in memory as one block of records and picks a weighted move for a position
 * from it. LoadBinary fetches the file and hands its bytes to LoadFromBytes, which checks the
 * header, unscrambles a copy and keeps it as m_pData. Probe then builds the position's key and
 * walks the records from the start, as their lengths vary. Probe takes no lock, so the book must
 * not be freed or loaded again while an engine thread may probe it.
 */
#include "chess/engine/ChessBook.h"

#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#else
#include <cmath>
#endif

#include "chess/engine/ChessPosition.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/memory/MemoryControl.h"
#include "core/objects/XxxDataFile.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/SyncRand.h"

// The side to move is not part of the key, so the same placement finds the same record for both
// colours. Pieces on files 0 and 4 of rank 0 give key[0] = 0x11.
void ChessBookKey(const CChessPosition& position, BYTE* key) {
  std::memset(key, 0, kChessBookKeySize);
  DWORD next = 8;
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      const BYTE piece = position.At(file, rank);
      if (ChessIsEmpty(piece)) continue;
      key[rank] = static_cast<BYTE>(key[rank] | (1u << file));
      // There is room for 32 pieces; a further one would still set its occupancy bit but add no
      // byte.
      if (next < kChessBookKeySize) key[next++] = static_cast<BYTE>(piece & 0xF8);
    }
  }
}

float ChessBookRoot(float value) {
#if defined(__SSE__) || defined(__x86_64__)
  return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(value)));
#else
  return std::sqrt(value);
#endif
}

DWORD CChessBook::LoadFromBytes(const BYTE* bytes, std::size_t size, const DWORD* table, DWORD count,
                                CMemoryControl* control) {
  Free();
  if (bytes == nullptr || size < kChessBookHeaderSize) return XXX_E_BADFORMAT;
  CXxxDataFile file;
  file.OpenReadBuffer(bytes, size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(size));
  DWORD dataSize = 0;
  BYTE ignored[4];
  if (!file.Read(&dataSize, 4) || !file.Read(ignored, 4)) return XXX_E_BADFORMAT;
  // The subtraction cannot wrap, since a size below the header's was refused above.
  if (dataSize > size - kChessBookHeaderSize) return XXX_E_BADFORMAT;
  // Without a whole word the table is not used, so it may then be null; otherwise a count of 0
  // would divide by zero in i % count.
  if (dataSize >= 4 && (table == nullptr || count == 0)) return XXX_E_BADFORMAT;
  if (dataSize == 0) return 0;
  BYTE* data = nullptr;
  try {
    data = static_cast<BYTE*>(XxxAlloc(dataSize, 0, "CChessBook", 0, control, nullptr));
  } catch (CXxxCException&) {
    return XXX_E_OUTOFMEMORY;
  }
  if (data == nullptr) return XXX_E_OUTOFMEMORY;
  if (!file.Read(data, dataSize)) {
    XxxFree(data);
    return XXX_E_BADFORMAT;
  }
  // With 10 data bytes, words 0 and 1 are restored and the last 2 bytes stay as read. The sum
  // wraps at 32 bits, which undoes the stored subtraction.
  for (DWORD i = 0; i < dataSize / 4; ++i) {
    DWORD word;
    std::memcpy(&word, data + 4 * i, 4);
    word += table[i % count];
    std::memcpy(data + 4 * i, &word, 4);
  }
  m_pData = data;
  m_dwSize = dataSize;
  return 0;
}

DWORD CChessBook::LoadBinary(CResourceSource* source, const DWORD* table, DWORD count) {
  Free();
  if (source == nullptr) source = g_GameData.m_pRoot;
  SResourceData* file = source != nullptr ? source->Open(kFileName) : nullptr;
  if (file == nullptr || file->data == nullptr) {
    if (file != nullptr) file->Release();
    XxxLog("CChessBook::LoadBinary(): no opening book: %s", kFileName);
    return XXX_E_OPENFAILED;
  }
  // A null table replaces the caller's count as well.
  if (table == nullptr) {
    table = CSyncRand::st_GetTable().pValues;
    count = CSyncRand::st_GetTable().dwCount;
  }
  const DWORD result = LoadFromBytes(file->data, file->size > 0 ? std::size_t(file->size) : 0, table, count);
  file->Release();
  if (result != 0) XxxLog("ERROR: CChessBook::LoadBinary(): bad opening book: %s", kFileName);
  return result;
}

void CChessBook::Free() {
  if (m_pData != nullptr) XxxFree(m_pData);
  m_pData = nullptr;
  m_dwSize = 0;
}

bool CChessBook::Probe(const CChessPosition& position, BYTE* move, CSyncRand* random) const {
  if (m_pData == nullptr) return false;
  BYTE key[kChessBookKeySize];
  ChessBookKey(position, key);
  const std::size_t size = m_dwSize;
  std::size_t current = 0;
  // Guarantees that the key and the count byte can be read; a record with 2 moves then takes 41 +
  // 8 = 49 bytes.
  while (current + kChessBookKeySize + 1 <= size) {
    const DWORD count = m_pData[current + kChessBookKeySize];
    const std::size_t end = current + kChessBookKeySize + 1 + 4 * std::size_t(count);
    if (end > size) return false;
    if (std::memcmp(m_pData + current, key, kChessBookKeySize) != 0) {
      current = end;
      continue;
    }
    if (count == 0) return false;
    const BYTE* moves = m_pData + current + kChessBookKeySize + 1;
    float sum = 0.0f;
    for (DWORD i = 0; i < count; ++i) {
      const WORD weight = static_cast<WORD>(moves[4 * i + 2] | (moves[4 * i + 3] << 8));
      sum += ChessBookRoot(static_cast<float>(weight));
    }
    // One draw is taken for a matching record even if it has a single move, which advances the
    // stream for the search too. Without a stream u is 0 and the first move is chosen.
    const float u = random != nullptr ? static_cast<float>(random->Next()) * random->m_fRecScale : 0.0f;
    const float r = sum * u;
    float running = 0.0f;
    DWORD chosen = count - 1;
    // Weights 100 and 25 have roots 10 and 5, sum 15: u = 0.5 gives r = 7.5 and the first move, u
    // = 0.8 gives r = 12 and the second.
    for (DWORD i = 0; i < count; ++i) {
      const WORD weight = static_cast<WORD>(moves[4 * i + 2] | (moves[4 * i + 3] << 8));
      running += ChessBookRoot(static_cast<float>(weight));
      if (running >= r) {
        chosen = i;
        break;
      }
    }
    move[0] = moves[4 * chosen];
    move[1] = moves[4 * chosen + 1];
    return true;
  }
  return false;
}

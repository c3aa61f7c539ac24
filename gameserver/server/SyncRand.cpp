/*
 * Loads a table of numbers and draws from it by stepping a pointer round it in fixed strides, so
 * streams with equal table, pointer and increment give equal sequences. Ini prepares a game: it
 * clears the global stream, loads the table, writes or reads the start pair and publishes the
 * finished stream last. IniMode sets up further streams over the same table, which they share
 * without owning, so the table must outlive them. Next and GetRandom check for a table before they
 * call Advance, which relies on one.
 */
#include "gameserver/server/SyncRand.h"

#include <cstring>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/entities/VisualSet.h"
#include "platform/win32/Win32Time.h"

CSyncRand CSyncRand::st_Global;
BYTE CSyncRand::st_bDisabled = 0;
SSyncRandTable CSyncRand::st_Table;
CResourceSource* CSyncRand::st_pSource = nullptr;
bool CSyncRand::st_bFixedStartSeed = false;
DWORD CSyncRand::st_dwFixedStartSeed = 0;
DWORD CSyncRand::st_dwStartPointer = 0;

int XxxRand() { return VisualSetDefaultRandom(); }
void XxxSrand(DWORD seed) { SeedVisualSetRandom(seed); }

// Takes its twenty draws in order before any arithmetic, so the result depends only on the
// generator's state. Products wrap at 32 bits.
DWORD SyncRandMix() {
  DWORD t[20];
  for (DWORD& value : t) value = 2u * static_cast<DWORD>(XxxRand());
  DWORD mix = (t[0] + t[1] + t[2]) * t[3] + t[4];
  mix *= (t[5] + t[6]) * t[7] + t[8];
  mix *= t[9] + t[10] + t[11] + t[12];
  mix *= t[13] + t[14] + t[15];
  mix *= t[16] + t[17];
  mix *= t[18] + t[19];
  return mix;
}

DWORD CSyncRand::st_LoadFromBytes(const BYTE* data, std::size_t size) {
  st_Free();
  // Layout: a 4-byte count, a 4-byte scale, then the values at 4 bytes each, so the shortest table
  // of 25 values takes 108 bytes.
  if (data == nullptr || size < 8) return XXX_E_BADFORMAT;
  DWORD count = 0;
  DWORD scale = 0;
  std::memcpy(&count, data, 4);
  std::memcpy(&scale, data + 4, 4);
  // The file must hold exactly its N values; a walk needs N of at least the
  // largest increment and a scale to divide by.
  if (count < kMinCount || scale == 0 || (size - 8) / 4 != count || (size - 8) % 4 != 0) return XXX_E_BADFORMAT;
  DWORD* values = new (std::nothrow) DWORD[count];
  if (values == nullptr) return XXX_E_OUTOFMEMORY;
  std::memcpy(values, data + 8, std::size_t(count) * 4);
  for (DWORD i = 0; i < count; ++i) {
    if (values[i] >= scale) {
      // st_Table does not own the array yet, so it has to be freed here.
      delete[] values;
      return XXX_E_BADFORMAT;
    }
  }
  st_Table.pValues = values;
  st_Table.dwCount = count;
  st_Table.dwScale = scale;
  return 0;
}

DWORD CSyncRand::st_Load() {
  CResourceSource* source = st_pSource != nullptr ? st_pSource : g_GameData.m_pRoot;
  SResourceData* file = source != nullptr ? source->Open(kFileName) : nullptr;
  if (file == nullptr || file->data == nullptr) {
    if (file != nullptr) file->Release();
    st_Free();
    XxxLog("ERROR: CSyncRand::st_Load(): Error loading file: %s", kFileName);
    return XXX_E_OPENFAILED;
  }
  // The values are copied out, so the file can be released right after. A size of 0 or less is
  // passed as 0 and refused as a bad table.
  const DWORD result = st_LoadFromBytes(file->data, file->size > 0 ? std::size_t(file->size) : 0);
  file->Release();
  if (result == XXX_E_BADFORMAT) XxxLog("ERROR: CSyncRand::st_Load(): Bad table in file: %s", kFileName);
  return result;
}

// Leaves st_Global alone: its table pointer dangles after this unless the caller resets it, as Ini
// does beforehand.
void CSyncRand::st_Free() {
  delete[] st_Table.pValues;
  st_Table = SSyncRandTable{};
}

DWORD CSyncRand::Ini(CXxxMemStream& stream) {
  st_Global = CSyncRand{};
  XxxSrand(st_bFixedStartSeed ? st_dwFixedStartSeed : GetTickCount() / 1000);
  const DWORD result = st_Load();
  if (result != 0) return result;
  CSyncRand stream_state;
  stream_state.m_pTable = st_Table.pValues;
  stream_state.m_dwCount = st_Table.dwCount;
  stream_state.m_dwScale = st_Table.dwScale;
  stream_state.m_fRecScale = 1.0f / static_cast<float>(st_Table.dwScale);
  const bool writing = stream.IsSaving();
  if (writing) {
    // The pointer uses the first twenty draws and the increment the next twenty; with a fixed
    // seed, swapping these lines would change the start.
    stream_state.m_dwPointer = SyncRandMix() % st_Table.dwCount;
    stream_state.m_dwIncrement = SyncRandMix() % kMaxIncrement + 1;
    XxxWriteDword(stream, stream_state.m_dwPointer);
    XxxWriteDword(stream, stream_state.m_dwIncrement);
  } else {
    stream_state.m_dwPointer = XxxReadDword(stream);
    stream_state.m_dwIncrement = XxxReadDword(stream);
    // A start the table cannot be walked from is refused before it is used.
    if (stream_state.m_dwPointer >= st_Table.dwCount || stream_state.m_dwIncrement == 0 ||
        stream_state.m_dwIncrement > kMaxIncrement) {
      st_Free();
      return XXX_E_BADFORMAT;
    }
  }
  // Published only after every check, so a refused or throwing read leaves the global stream
  // without a table.
  st_Global = stream_state;
  st_dwStartPointer = stream_state.m_dwPointer;
  XxxLog(writing ? "Master CSyncRand::Ini" : "Slave CSyncRand::Ini");
  XxxLog("Start Pointer  : %d", static_cast<int>(st_Global.m_dwPointer));
  XxxLog("Incremental    : %d", static_cast<int>(st_Global.m_dwIncrement));
  return 0;
}

void CSyncRand::st_ReturnToStartPointer() {
  // The start pointer outlives st_Free, so it is checked against the count of the present table.
  if (st_Global.HasTable() && st_dwStartPointer < st_Global.m_dwCount) st_Global.m_dwPointer = st_dwStartPointer;
}

DWORD CSyncRand::Advance() {
  // Moves first, then reads. With 100 values, pointer 95 and increment 10, the sum 105 wraps to
  // entry 5. One subtraction is enough while the pointer is inside the table and the increment is
  // no larger than the count.
  m_dwPointer += m_dwIncrement;
  if (m_dwPointer >= m_dwCount) m_dwPointer -= m_dwCount;
  // Only a local stream set up with a start or increment past the table
  // gets here; keep it inside rather than read past the end.
  if (m_dwPointer >= m_dwCount) m_dwPointer %= m_dwCount;
  return m_pTable[m_dwPointer];
}

namespace {

// Looks up st_Global on each call, so a source handed out earlier follows a later Ini. Without a
// table both answers are 0.
class CGlobalSyncRandSource final : public ISyncRandSource {
 public:
  DWORD Next() override { return CSyncRand::st_Global.Next(); }
  float GetScale() const override { return CSyncRand::st_Global.m_fRecScale; }
};

}  // namespace

ISyncRandSource* CSyncRand::st_GetGlobalSource() {
  static CGlobalSyncRandSource source;
  return &source;
}

DWORD CSyncRand::Next() {
  if (st_bDisabled != 0 || !HasTable()) return 0;
  return Advance();
}

DWORD CSyncRand::GetRandom(DWORD range) {
  if (range == 0 || st_bDisabled != 0 || !HasTable()) return 0;
  // Drops the low seven bits before the remainder: a raw value of 1000 becomes 7, and range 5 then
  // gives 2. A range of 0 is answered above without moving the pointer.
  return (Advance() >> 7) % range;
}

// Modes 0 and 1 take fixed or given starts, mode 2 uses the runtime generator and leaves the
// global stream untouched, and mode 3 draws from the global stream. Another mode renews the table
// fields but keeps pointer and increment.
void CSyncRand::IniMode(BYTE mode, DWORD start, DWORD increment) {
  m_pTable = st_Table.pValues;
  m_dwCount = st_Table.dwCount;
  m_dwScale = st_Table.dwScale;
  m_fRecScale = st_Table.dwScale != 0 ? 1.0f / static_cast<float>(st_Table.dwScale) : 0.0f;
  switch (mode) {
    case 0:
      // The first draw reads entry 1, because Advance moves before it reads.
      m_dwPointer = 0;
      m_dwIncrement = 1;
      break;
    case 1:
      m_dwPointer = start;
      m_dwIncrement = increment;
      break;
    case 2:
      m_dwPointer = m_dwCount != 0 ? (2u * static_cast<DWORD>(XxxRand())) % m_dwCount : 0;
      m_dwIncrement = (2u * static_cast<DWORD>(XxxRand())) % kMaxIncrement + 1;
      break;
    case 3:
      // Moves the global stream by two draws, so peers stay in step only if each makes this call
      // at the same point.
      m_dwPointer = st_Global.HasTable() ? st_Global.GetRandom(m_dwCount) : 0;
      m_dwIncrement = st_Global.HasTable() ? (st_Global.Next() >> 7) % kMaxIncrement + 1 : 1;
      break;
    default:
      break;
  }
}

/*
 * Digs a hit-point change out of an action chain, looking at the chain itself first and then at
 * most one area call deep, and writes chunks only for values that differ from their defaults.
 */
#include "gamedata/tables/GameDataUtil.h"

#include <cstring>

bool GetHpModify(const IHpModifyChain* pChain, DWORD dwTime1, DWORD dwTime2, LONG* pKind, float* pMin, float* pMax,
                 float* pAverage, float* pPerSecond, float* pAreaFactor) {
  if (pAreaFactor != nullptr) *pAreaFactor = 1.0f;
  if (pChain == nullptr) return false;
  const IHpModifyElement* element = pChain->FindElement(kHpModifyClass);
  if (element == nullptr) {
    const IHpModifyChain* called = pChain->FindCalledChain(kAreaCallClass);
    if (called == nullptr) return false;
    // Set before the inner lookup, so the factor can be 2 even when the result is false.
    if (pAreaFactor != nullptr) *pAreaFactor = 2.0f;
    element = called->FindElement(kHpModifyClass);
    if (element == nullptr) return false;
  }
  const float min = element->GetMin();
  const float max = element->GetMax();
  if (pKind != nullptr) *pKind = element->GetKind();
  if (pMin != nullptr) *pMin = min;
  if (pMax != nullptr) *pMax = max;
  if (pAverage != nullptr) *pAverage = (min + max) * 0.5f;
  if (pPerSecond != nullptr) {
    // Widening before the addition keeps two large DWORD times from wrapping. Times 1500 and 500
    // with 10 to 30 points give 0.5 * 40 * 0.5 = 10 per second.
    const double time = static_cast<double>(dwTime1) + static_cast<double>(dwTime2);
    *pPerSecond = time > 0 ? static_cast<float>(1000.0 / time) * (min + max) * 0.5f : 0.0f;
  }
  return true;
}

void WriteChunkIfChanged(CChunkArchive& archive, DWORD dwId, BYTE value, BYTE def) {
  if (value != def) archive.WriteChunk(dwId, &value, 1);
}

void WriteChunkIfChanged(CChunkArchive& archive, DWORD dwId, LONG value, LONG def) {
  if (value == def) return;
  const DWORD v = static_cast<DWORD>(value);
  // Low byte first on any host: 0x01020304 is stored as 04 03 02 01.
  const BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                         static_cast<BYTE>(v >> 24)};
  archive.WriteChunk(dwId, bytes, 4);
}

void WriteChunkIfChanged(CChunkArchive& archive, DWORD dwId, float value, float def) {
  if (value == def) return;
  LONG bits = 0;
  std::memcpy(&bits, &value, 4);
  // ~bits can never equal bits, so the LONG overload is certain to write.
  WriteChunkIfChanged(archive, dwId, bits, ~bits);
}

void WriteChunkIfChanged(CChunkArchive& archive, DWORD dwId, const CXxxString& value, const char* def) {
  if (std::strcmp(value.GetText(), def != nullptr ? def : "") == 0) return;
  archive.WriteChunk(dwId, value.GetText(), static_cast<DWORD>(value.GetLength()) + 1);
}

// Visual sets: what a unit or effect looks like in one situation, a
// weighted list of 3D objects with animations from which one is shown.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "gamedata/entities/ShellArchive.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;

// An object shown together with an item.
struct SVisualSubItem {
  LONG iAnimIndex = 0;
  CXxxString strAnimName;
  CW3ObjectInstance* pObject = nullptr;  // loaded, not stored
  LONG iW3ObjectIndex = 0;               // 1-based 3D-object name position

  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

// One candidate of a set.
struct SVisualItem {
  LONG iAnimIndex = 0;
  CXxxString strAnimName;
  CW3ObjectInstance* pObject = nullptr;
  LONG iW3ObjectIndex = 0;
  BYTE ucFlags = 0;
  float fChance = 1.0f;
  DWORD dwUniqueId = 0;
  std::vector<SVisualSubItem> subItems;

  void ResizeSubItems(int n, bool bKeep);
  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

// The process-wide random source of the random choices of visual sets: a
// value from 0 to 32767 per call, in the manner of the C runtime's rand.
using PFN_VisualSetRandom = int (*)();
// Installs a source (null restores the default) and answers the old one.
PFN_VisualSetRandom SetVisualSetRandom(PFN_VisualSetRandom pfnRandom);
// The default source and its seed.
int VisualSetDefaultRandom();
void SeedVisualSetRandom(DWORD dwSeed);

// The game data whose 3D-object list the memory-stream form names objects
// by, and which loads them (null: names are written empty and nothing is
// loaded).
void SetVisualSetTables(IShellTables* pTables);
IShellTables* GetVisualSetTables();

struct SVisualSet {
  // Flag bit: show an item chosen at random.
  static constexpr DWORD kRandomItem = 2;

  LONG iLightSource = 0;
  DWORD dwFlags = 0;
  std::vector<SVisualItem> items;

  int GetCount() const { return static_cast<int>(items.size()); }
  void Release() { items.clear(); }
  void ResizeItems(int n, bool bKeep);

  CW3ObjectInstance* GetFirst() const { return items.empty() ? nullptr : items[0].pObject; }
  CW3ObjectInstance* GetItem(int i) const;
  int FindItemByUniqueId(DWORD dwId) const;
  int FindItemByAnimIndex(LONG n) const;
  // A chance-weighted item from a 15-bit draw of the generator (the visual
  // one without an argument; the simulation passes the synchronised one).
  int PickRandom() const;
  int PickRandom(PFN_VisualSetRandom generator) const;
  int ChooseIndex(int i) const { return (dwFlags & kRandomItem) != 0 ? PickRandom() : i; }

  // One item for a text-defined visual; nothing for an empty object name.
  void SetSingle(IShellTables& tables, const char* pszObjectName, LONG iAnimIndex, const char* pszAnimName);
  void CopyTo(SVisualSet& target, IShellTables* pTables) const;

  // Keyed form, into the block that the caller opened / entered.
  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
  // The whole block (id, key).
  void WriteBlock(SShellArchive& ar, DWORD dwId, const char* pszKey) const;

  // Memory-stream form: saving modes write, the others read.
  void Serialize(CXxxMemStream& stream);
};

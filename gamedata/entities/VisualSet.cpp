/*
 * Stores, copies and draws from chance-weighted sets of 3D objects. A set nests items and an item
 * nests sub-items; in the keyed form each level handles its own fields while the level above opens
 * the blocks. The memory-stream form runs through Serialize instead and turns list positions into
 * names and names into loaded objects, so SetVisualSetTables has to be called first for either to
 * happen. That tables pointer, the random source and its seed are process-wide and shared by all
 * sets.
 */
#include "gamedata/entities/VisualSet.h"

#include <algorithm>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/BuildVariant.h"

namespace {

DWORD g_dwVisualSetSeed = 1;
PFN_VisualSetRandom g_pfnVisualSetRandom = &VisualSetDefaultRandom;
IShellTables* g_pVisualSetTables = nullptr;

// Smallest stored sizes, which bound the counts a stream can hold.
constexpr DWORD kMinObjectRefBytes = 8;
// An item with an empty name and no sub-items: 8 bytes of object reference, 4 of chance, 1 of
// flags and 4 of sub-item count, 17 in all. It must follow the layout in Serialize, or valid
// streams would be refused.
constexpr DWORD kMinItemBytes = kMinObjectRefBytes + 4 + 1 + 4;

// Builds the new array aside and swaps it in. With bKeep the leading items that fit are copied
// over; everything else is default-constructed, and a negative n counts as 0.
template <class T>
void ResizeKeeping(std::vector<T>& items, int n, bool bKeep) {
  std::vector<T> fresh(static_cast<size_t>(n > 0 ? n : 0));
  if (bKeep) {
    const size_t keep = std::min(fresh.size(), items.size());
    std::copy(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(keep), fresh.begin());
  }
  items.swap(fresh);
}

// A count read from a stream that must leave room for its records.
int ReadStreamCount(CXxxMemStream& stream, DWORD dwMinRecordBytes) {
  const DWORD n = XxxReadDword(stream);
  // Dividing the remaining bytes avoids the overflow that multiplying the count could cause, and
  // stops a corrupt count before anything is allocated. With 100 bytes left and 17 per record, 5
  // passes and 6 throws.
  if (n > stream.GetRemaining() / dwMinRecordBytes) throw CXxxException(XXX_E_STREAMREAD);
  return static_cast<int>(n);
}

// The object reference of an item or sub-item: animation, then the name
// as a length and its characters.
template <class T>
void SerializeObjectRef(CXxxMemStream& stream, T& ref) {
  if (stream.IsSaving()) {
    XxxWriteDword(stream, static_cast<DWORD>(ref.iAnimIndex));
    const char* name = nullptr;
    if (ref.iW3ObjectIndex >= 1 && g_pVisualSetTables != nullptr) {
      name = g_pVisualSetTables->GetObjectName(ref.iW3ObjectIndex);
    }
    const DWORD length = name != nullptr ? static_cast<DWORD>(std::strlen(name)) : 0;
    XxxWriteDword(stream, length);
    if (length > 0) stream.Write(name, length);
    return;
  }
  ref.iAnimIndex = static_cast<LONG>(XxxReadDword(stream));
  const DWORD length = XxxReadDword(stream);
  // The characters are consumed even when no tables are set, so the stream stays in step for the
  // next field. They carry no terminating zero, hence the explicit length below.
  const BYTE* chars = stream.ReadPointer(length);
  ref.pObject = nullptr;
  if (length > 0 && g_pVisualSetTables != nullptr) {
    CXxxString name(reinterpret_cast<const char*>(chars), static_cast<int>(length));
    ref.pObject = g_pVisualSetTables->LoadObjectInstance(name, ref.iAnimIndex);
  }
}

}  // namespace

int VisualSetDefaultRandom() {
  // The arithmetic wraps modulo 2^32, and bits 16 to 30 form the result. From seed 1 the state
  // becomes 2745024 and the first value is 41.
  g_dwVisualSetSeed = g_dwVisualSetSeed * 214013u + 2531011u;
  return static_cast<int>((g_dwVisualSetSeed >> 16) & 0x7FFF);
}

void SeedVisualSetRandom(DWORD dwSeed) { g_dwVisualSetSeed = dwSeed; }

PFN_VisualSetRandom SetVisualSetRandom(PFN_VisualSetRandom pfnRandom) {
  PFN_VisualSetRandom old = g_pfnVisualSetRandom;
  // Replacing null here keeps the pointer callable at all times, which PickRandom relies on.
  g_pfnVisualSetRandom = pfnRandom != nullptr ? pfnRandom : &VisualSetDefaultRandom;
  return old;
}

void SetVisualSetTables(IShellTables* pTables) { g_pVisualSetTables = pTables; }
IShellTables* GetVisualSetTables() { return g_pVisualSetTables; }

// Sub-items and items.

void SVisualSubItem::WriteKeyed(SShellArchive& ar) const {
  WriteObjectName(ar, 10, "iW3ObjectIndex", iW3ObjectIndex);
  WriteInt32If(ar.Ar(), 20, "iAnimIndex", iAnimIndex);
  WriteStringIf(ar.Ar(), 30, "strAnimName", strAnimName);
}

void SVisualSubItem::ReadKeyed(SShellArchive& ar) {
  // Values equal to their default are not written, so a field missing from the block keeps what
  // the record held before the read.
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 10: iW3ObjectIndex = ReadObjectName(ar); return true;
      case 20: iAnimIndex = ar.Ar().ReadInt32(); return true;
      case 30: ar.Ar().ReadString(strAnimName); return true;
      default: return false;
    }
  });
}

void SVisualItem::ResizeSubItems(int n, bool bKeep) { ResizeKeeping(subItems, n, bKeep); }

void SVisualItem::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 5, "ucFlags", ucFlags);
  // The default is 1, not 0, so an item with chance 0 is stored explicitly.
  WriteFloatIf(a, 10, "fChance", fChance, 1.0f);
  a.WriteUInt32(20, "dwUniqueId", dwUniqueId);
  WriteObjectName(ar, 30, "iW3ObjectIndex", iW3ObjectIndex);
  WriteInt32If(a, 40, "iAnimIndex", iAnimIndex);
  WriteStringIf(a, 50, "strAnimName", strAnimName);
  if (!subItems.empty()) {
    // The count has to precede the blocks: the reader sizes its array from it and skips blocks
    // that find no free slot.
    a.WriteInt32(60, "iNumSubItems", static_cast<LONG>(subItems.size()));
    for (const SVisualSubItem& sub : subItems) {
      a.BeginBlock(70, "SubItem");
      sub.WriteKeyed(ar);
      a.EndBlock();
    }
  }
}

void SVisualItem::ReadKeyed(SShellArchive& ar) {
  size_t next = 0;
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 5: ucFlags = ar.Ar().ReadUInt8(); return true;
      case 10: fChance = ar.Ar().ReadFloat(); return true;
      case 20: dwUniqueId = ar.Ar().ReadUInt32(); return true;
      case 30: iW3ObjectIndex = ReadObjectName(ar); return true;
      case 40: iAnimIndex = ar.Ar().ReadInt32(); return true;
      case 50: ar.Ar().ReadString(strAnimName); return true;
      case 60:
        ResizeForCount(ar, subItems, ar.Ar().ReadInt32());
        // Filling restarts with the fresh array. With a count of 2, a third block is skipped; with
        // a count of 3 and two blocks, the last sub-item stays default.
        next = 0;
        return true;
      case 70: ReadNextItem(ar, subItems, next, [&](SVisualSubItem& sub) { sub.ReadKeyed(ar); }); return true;
      default: return false;
    }
  });
}

// Sets.

void SVisualSet::ResizeItems(int n, bool bKeep) { ResizeKeeping(items, n, bKeep); }

CW3ObjectInstance* SVisualSet::GetItem(int i) const {
  if (items.empty()) return nullptr;
  // An index out of range falls back to the first item. The result can still be null when that
  // item has no object loaded.
  if (i < 0 || i >= GetCount()) i = 0;
  return items[static_cast<size_t>(i)].pObject;
}

int SVisualSet::FindItemByUniqueId(DWORD dwId) const {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].dwUniqueId == dwId) return static_cast<int>(i);
  }
  return -1;
}

int SVisualSet::FindItemByAnimIndex(LONG n) const {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].iAnimIndex == n) return static_cast<int>(i);
  }
  return -1;
}

int SVisualSet::PickRandom() const { return PickRandom(g_pfnVisualSetRandom); }

// Walks the running sum of chances until it reaches the drawn share of the total. A non-empty set
// takes exactly one draw, even with a single item, and an empty one takes none; changing that
// would shift the sequence of a shared generator.
int SVisualSet::PickRandom(PFN_VisualSetRandom generator) const {
  if (items.empty()) return -1;
  if (generator == nullptr) generator = g_pfnVisualSetRandom;
  // The editor's build draws only among the items that have a unique id.
  const auto takesPart = [](const SVisualItem& item) { return !kXxxEditorBuild || item.dwUniqueId != 0; };
  float total = 0.0f;
  for (const SVisualItem& item : items) {
    if (takesPart(item)) total += item.fChance;
  }
  // About 1/32767, which maps a draw of 0 to 32767 onto 0 to 1. With chances 1 and 3 the total is
  // 4: draw 8191 gives a threshold just under 1 and picks item 0, draw 8192 just over 1 and picks
  // item 1.
  const float kScale = 3.0518509e-05f;
  const float threshold = static_cast<float>(generator()) * kScale * total;
  float sum = 0.0f;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!takesPart(items[i])) continue;
    sum += items[i].fChance;
    if (sum >= threshold) return static_cast<int>(i);
  }
  // Reached when no item takes part, or when rounding puts the threshold just above the final sum.
  return 0;
}

void SVisualSet::SetSingle(IShellTables& tables, const char* pszObjectName, LONG iAnimIndex, const char* pszAnimName) {
  if (pszObjectName == nullptr || pszObjectName[0] == '\0') return;
  // Discards the old items, so the new one starts with chance 1, no unique id and no sub-items.
  // The set's flags and light source stay as they were.
  ResizeItems(1, false);
  SVisualItem& item = items[0];
  item.iAnimIndex = iAnimIndex;
  item.strAnimName = pszAnimName != nullptr ? pszAnimName : "";
  item.iW3ObjectIndex = tables.AddObjectName(CutObjectName(pszObjectName));
  tables.AddPendingVisualSet(this);
}

void SVisualSet::CopyTo(SVisualSet& target, IShellTables* pTables) const {
  if (&target == this) return;
  target.iLightSource = iLightSource;
  target.dwFlags = dwFlags;
  target.items = items;
  // The item copy takes over the object pointers as they are, so both sets refer to the same
  // instances. While objects are still unloaded, the target has to be listed itself to get its
  // own.
  if (pTables != nullptr && !pTables->AreObjectsLoaded()) pTables->AddPendingVisualSet(&target);
}

void SVisualSet::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteInt32If(a, 20, "iLightSource", iLightSource);
  WriteUInt32If(a, 25, "dwFlags", dwFlags);
  if (items.empty()) return;
  a.WriteInt32(30, "iNumItems", GetCount());
  for (const SVisualItem& item : items) {
    a.BeginBlock(40, "Animation");
    item.WriteKeyed(ar);
    a.EndBlock();
  }
}

void SVisualSet::ReadKeyed(SShellArchive& ar) {
  size_t next = 0;
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 20: iLightSource = ar.Ar().ReadInt32(); return true;
      case 25: dwFlags = ar.Ar().ReadUInt32(); return true;
      case 30:
        ResizeForCount(ar, items, ar.Ar().ReadInt32());
        next = 0;
        return true;
      case 40: ReadNextItem(ar, items, next, [&](SVisualItem& item) { item.ReadKeyed(ar); }); return true;
      default: return false;
    }
  });
}

void SVisualSet::WriteBlock(SShellArchive& ar, DWORD dwId, const char* pszKey) const {
  ar.Ar().BeginBlock(dwId, pszKey);
  WriteKeyed(ar);
  ar.Ar().EndBlock();
}

// Both branches must keep the same field order and sizes, since the stream has no ids to
// resynchronise on. Unique ids and animation names are not part of this form, and items read back
// have them at their defaults.
void SVisualSet::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    XxxWriteDword(stream, static_cast<DWORD>(iLightSource));
    XxxWriteDword(stream, dwFlags);
    XxxWriteDword(stream, static_cast<DWORD>(items.size()));
    for (SVisualItem& item : items) {
      SerializeObjectRef(stream, item);
      stream.Write(&item.fChance, 4);
      stream.Write(&item.ucFlags, 1);
      XxxWriteDword(stream, static_cast<DWORD>(item.subItems.size()));
      for (SVisualSubItem& sub : item.subItems) SerializeObjectRef(stream, sub);
    }
    return;
  }
  iLightSource = static_cast<LONG>(XxxReadDword(stream));
  dwFlags = XxxReadDword(stream);
  ResizeItems(ReadStreamCount(stream, kMinItemBytes), false);
  for (SVisualItem& item : items) {
    SerializeObjectRef(stream, item);
    stream.Read(&item.fChance, 4);
    stream.Read(&item.ucFlags, 1);
    item.ResizeSubItems(ReadStreamCount(stream, kMinObjectRefBytes), false);
    for (SVisualSubItem& sub : item.subItems) SerializeObjectRef(stream, sub);
  }
}

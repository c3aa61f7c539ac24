/*
 * Supplies the shared pieces with which entity shells are stored: references to entity types and
 * action chains, names, vectors, resource values and single values with a default. Positions in
 * run-time tables are turned into names or texts on writing and are registered again on reading,
 * so they may differ from one load to the next. Blocks are framed by the writer, while a ReadKeyed
 * method handles just the content, after its caller has matched the block's id. Position 0 stands
 * for no entry throughout.
 */
#include "gamedata/entities/ShellArchive.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityTypeTable.h"

// The one place that raises the bad-format error for shell data; it does not return.
void ThrowBadShellData() { throw CVrnException(XXX_E_BADFORMAT); }

namespace {

// The cast relies on the clone of a chain being a chain itself.
_TgActionChain* CloneChain(const _TgActionChain* pChain) {
  return pChain != nullptr ? static_cast<_TgActionChain*>(pChain->Clone()) : nullptr;
}

// The chain of a definition text: a chain as built, a single element inside
// a new chain, null when the builder makes nothing.
_TgActionChain* BuildChainFromText(CActionTreeBuilder& builder, const char* pszText) {
  // The element belongs to this function until it is returned or added to a chain.
  _TgActElement* built = builder.BuildFromText(pszText);
  if (built == nullptr) return nullptr;
  if (auto* chain = dynamic_cast<_TgActionChain*>(built)) return chain;
  _TgActionChain* chain = nullptr;
  try {
    chain = XxxNewStruct<_TgActionChain>(0);
  } catch (...) {
    // Without the new chain nothing else holds the element, so it is deleted before the exception
    // goes on.
    built->Delete();
    throw;
  }
  chain->AddElement(built);
  return chain;
}

}  // namespace

// The count after adding is the new entry's position counted from 1: with three names held, the
// next gets 4 and sits at list[3]. A null name is stored as an empty text and still takes a
// position.
int CShellNameLists::AddTo(CXxxStringArray& list, const char* pszName) {
  list.Add(CXxxString(pszName != nullptr ? pszName : ""));
  return list.GetCount();
}

// Takes positions from 1 to the count. Position 0 and those outside the list give null, which
// callers must expect.
const char* CShellNameLists::GetFrom(const CXxxStringArray& list, int iPosition) {
  if (iPosition < 1 || iPosition > list.GetCount()) return nullptr;
  return list[iPosition - 1].GetText();
}

// Limits the tables' count to 0 through kMaxResourceTypes, since WriteBlock of the resource values
// uses it as its loop bound. Without tables it is 0.
int SShellArchive::NumResourceTypes() const {
  int n = pTables != nullptr ? pTables->GetNumResourceTypes() : 0;
  if (n < 0) return 0;
  return n < kMaxResourceTypes ? n : kMaxResourceTypes;
}

// Entity-type references.

void SEntityTypeRef::WriteKeyed(SShellArchive& ar, DWORD dwId, const char* pszKey) const {
  // Just the unique id is stored; the index is not written, although ReadKeyed accepts one under
  // 2000.
  ar.Ar().BeginBlock(dwId, pszKey);
  ar.Ar().WriteUInt32(1000, "dwUniqueId", dwUniqueId);
  ar.Ar().EndBlock();
}

void SEntityTypeRef::WriteKeyedUnlessNone(SShellArchive& ar, DWORD dwId, const char* pszKey) const {
  if (dwUniqueId != kNoEntityTypeId) WriteKeyed(ar, dwId, pszKey);
}

void SEntityTypeRef::ReadKeyed(SShellArchive& ar) {
  ReadElements(ar, [&](DWORD id) {
    if (id == 1000) {
      dwUniqueId = ar.Ar().ReadUInt32();
    } else if (id == 2000) {
      index = static_cast<LONG>(ar.Ar().ReadUInt32());
    } else {
      return false;
    }
    return true;
  });
  // Done after all elements are read because they may come in either order. A block with an index
  // but the id for no type ends as a plain empty reference.
  if (dwUniqueId == kNoEntityTypeId) *this = SEntityTypeRef();
}

// Action-chain references.

void SActionTreeRef::WriteKeyed(SShellArchive& ar, DWORD dwId, const char* pszKey) const {
  // The index alone decides: a chain held with index 0 is not stored. What is written is the
  // definition text, not the chain.
  if (iIndex == 0) return;
  const char* text = ar.pEntityTypes != nullptr ? ar.pEntityTypes->GetActionChainText(iIndex) : nullptr;
  ar.Ar().WriteString(dwId, pszKey, text != nullptr ? text : "");
}

void SActionTreeRef::ReadKeyed(SShellArchive& ar) {
  // The element still has to be skipped when chains are not wanted, so that reading can go on with
  // the next one. The reference keeps what it held.
  if ((ar.LoadFlags() & kLoadActionChains) == 0 || ar.pEntityTypes == nullptr) {
    ar.Ar().Skip();
    return;
  }
  CXxxString text;
  ar.Ar().ReadString(text);
  ReleaseChain();
  // Cleared before the build, so an exception there does not leave the index of the old text
  // behind.
  iIndex = 0;
  if (ar.pBuilder != nullptr) pChain = BuildChainFromText(*ar.pBuilder, text.GetText());
  // The text is recorded even when there is no builder or it made nothing, so the reference can be
  // written again. A build that throws records no text.
  iIndex = ar.pEntityTypes->AddActionChainText(text);
}

// The chain is cloned because each reference deletes its own in the destructor. The index is
// shared, since both copies come from the same text.
SActionTreeRef::SActionTreeRef(const SActionTreeRef& other) : pChain(CloneChain(other.pChain)), iIndex(other.iIndex) {}

SActionTreeRef::SActionTreeRef(SActionTreeRef&& other) noexcept : pChain(other.pChain), iIndex(other.iIndex) {
  // Without this both references would delete the same chain.
  other.pChain = nullptr;
}

SActionTreeRef& SActionTreeRef::operator=(const SActionTreeRef& other) {
  if (this != &other) {
    // Cloned before the old chain is released, so a clone that throws leaves this reference
    // unchanged.
    _TgActionChain* copy = CloneChain(other.pChain);
    ReleaseChain();
    pChain = copy;
    iIndex = other.iIndex;
  }
  return *this;
}

SActionTreeRef& SActionTreeRef::operator=(SActionTreeRef&& other) noexcept {
  if (this != &other) {
    ReleaseChain();
    pChain = other.pChain;
    iIndex = other.iIndex;
    other.pChain = nullptr;
  }
  return *this;
}

SActionTreeRef::~SActionTreeRef() { ReleaseChain(); }

void SActionTreeRef::ReleaseChain() { DeleteActionChain(&pChain); }

// Command buttons.

void SEntityCommandButton::WriteKeyed(SShellArchive& ar) const {
  // An image position of 0 leaves out the first element, while the other two are written whatever
  // their value.
  WriteTextureName(ar, 1000, "iImageIndexNormal", iImageIndexNormal);
  ar.Ar().WriteInt32(4000, "iPosition", iPosition);
  ar.Ar().WriteUInt32(30, "dwUniqueId", dwUniqueId);
}

void SEntityCommandButton::ReadKeyed(SShellArchive& ar) {
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: iImageIndexNormal = ReadTextureName(ar); return true;
      case 4000: iPosition = ar.Ar().ReadInt32(); return true;
      case 30: dwUniqueId = ar.Ar().ReadUInt32(); return true;
      default: return false;
    }
  });
}

void SEntityCommandButton::WriteBlock(SShellArchive& ar, DWORD dwId, const char* pszKey) const {
  ar.Ar().BeginBlock(dwId, pszKey);
  WriteKeyed(ar);
  ar.Ar().EndBlock();
}

// Resource values.

void SResourceValues::WriteBlock(SShellArchive& ar, DWORD dwId, const char* pszKey, DWORD dwItemId) const {
  ar.Ar().BeginBlock(dwId, pszKey);
  const int n = ar.NumResourceTypes();
  // All items share one id, so their order tells which resource they belong to. Zeros must be
  // written too: if the 0 of the costs 0 and 50 were left out, the 50 would be read into af[0].
  for (int i = 0; i < n; ++i) ar.Ar().WriteFloat(dwItemId, "fResourceCost_Item", af[i]);
  ar.Ar().EndBlock();
}

void SResourceValues::ReadKeyed(SShellArchive& ar, DWORD dwItemId) {
  int next = 0;
  ReadElements(ar, [&](DWORD id) {
    // The n-th matching element fills af[n - 1]. Items beyond kMaxResourceTypes are refused before
    // they could be stored past the last entry.
    if (id != dwItemId || next >= kMaxResourceTypes) return false;
    af[next++] = ar.Ar().ReadFloat();
    return true;
  });
}

// Vector blocks.

namespace {

// Component stored under the first, second and third id of a numbering.
constexpr int kComponentOfSlot[2][3] = {{0, 2, 1}, {0, 1, 2}};
// Row and column match kComponentOfSlot. In the first numbering the vector {1, 5, 9} is stored as
// 1000 = 1, 2000 = 9 and 3000 = 5, so the key "y" goes with v[2]. The second numbering keeps the
// array order.
constexpr DWORD kSlotIds[2][3] = {{1000, 2000, 3000}, {10, 20, 30}};
constexpr const char* kSlotKeys[3] = {"x", "y", "z"};

}  // namespace

void WriteVectorBlock(SShellArchive& ar, DWORD dwId, const char* pszKey, const float* v, EVectorNumbering numbering) {
  ar.Ar().BeginBlock(dwId, pszKey);
  for (int slot = 0; slot < 3; ++slot) {
    WriteFloatIf(ar.Ar(), kSlotIds[numbering][slot], kSlotKeys[slot], v[kComponentOfSlot[numbering][slot]]);
  }
  ar.Ar().EndBlock();
}

void ReadVectorBlock(SShellArchive& ar, float* v, EVectorNumbering numbering) {
  ReadElements(ar, [&](DWORD id) {
    for (int slot = 0; slot < 3; ++slot) {
      if (id == kSlotIds[numbering][slot]) {
        v[kComponentOfSlot[numbering][slot]] = ar.Ar().ReadFloat();
        return true;
      }
    }
    return false;
  });
}

// Names.

namespace {

const char kShellSeasonObjects[] = "SEASON OBJECTS\\";
const char kShellSeasonTextures[] = "SEASON TEXTURES\\";

const char* DropPrefix(const char* pszName, const char* pszPrefix) {
  // The comparison is case-sensitive and the prefix is dropped once, at the start only. The result
  // points into pszName and lives no longer than it does.
  const size_t n = std::strlen(pszPrefix);
  return std::strncmp(pszName, pszPrefix, n) == 0 ? pszName + n : pszName;
}

void ReadNameText(SShellArchive& ar, char (&buffer)[kShellNameBufferSize]) {
  // The first byte makes the buffer an empty string if nothing is read into it, and the last one
  // ends a text that fills it.
  buffer[0] = '\0';
  ar.Ar().ReadText(buffer, kShellNameBufferSize);
  buffer[kShellNameBufferSize - 1] = '\0';
}

void WriteListName(SShellArchive& ar, DWORD dwId, const char* pszKey, const char* pszName) {
  ar.Ar().WriteString(dwId, pszKey, pszName != nullptr ? pszName : "");
}

}  // namespace

CXxxString CutObjectName(const char* pszName) {
  const char* name = DropPrefix(pszName, kShellSeasonObjects);
  // A particle name loses its whole path: "particle\fire\a.x" becomes "a.x". The match itself
  // contains a backslash, so strrchr cannot return null here.
  if (std::strstr(name, "particle\\") != nullptr) name = std::strrchr(name, '\\') + 1;
  return CXxxString(name);
}

CXxxString CutTextureName(const char* pszName) { return CXxxString(DropPrefix(pszName, kShellSeasonTextures)); }

namespace {

using PFN_GetName = const char* (IShellTables::*)(int) const;
using PFN_AddName = int (IShellTables::*)(const char*);
using PFN_CutName = CXxxString (*)(const char*);

void WriteNameAt(SShellArchive& ar, DWORD dwId, const char* pszKey, LONG iPosition, PFN_GetName pfnGet) {
  // A position other than 0 without a name still writes an element, with an empty text.
  if (iPosition == 0) return;
  WriteListName(ar, dwId, pszKey, ar.pTables != nullptr ? (ar.pTables->*pfnGet)(iPosition) : nullptr);
}

LONG ReadNameInto(SShellArchive& ar, PFN_AddName pfnAdd, PFN_CutName pfnCut) {
  char buffer[kShellNameBufferSize];
  // The text is read before the tables are checked, so the element is consumed even when there is
  // nowhere to add the name.
  ReadNameText(ar, buffer);
  if (ar.pTables == nullptr) return 0;
  return (ar.pTables->*pfnAdd)(pfnCut(buffer));
}

}  // namespace

void WriteObjectName(SShellArchive& ar, DWORD dwId, const char* pszKey, LONG iPosition) {
  WriteNameAt(ar, dwId, pszKey, iPosition, &IShellTables::GetObjectName);
}

LONG ReadObjectName(SShellArchive& ar) { return ReadNameInto(ar, &IShellTables::AddObjectName, &CutObjectName); }

void WriteTextureName(SShellArchive& ar, DWORD dwId, const char* pszKey, LONG iPosition) {
  WriteNameAt(ar, dwId, pszKey, iPosition, &IShellTables::GetTextureName);
}

LONG ReadTextureName(SShellArchive& ar) { return ReadNameInto(ar, &IShellTables::AddTextureName, &CutTextureName); }

void WriteImageName(SShellArchive& ar, DWORD dwId, const char* pszKey, LONG iPosition) {
  WriteNameAt(ar, dwId, pszKey, iPosition, &IShellTables::GetImageName);
}

// Image names lose the same season prefix as textures but go into a list of their own.
LONG ReadImageName(SShellArchive& ar) { return ReadNameInto(ar, &IShellTables::AddImageName, &CutTextureName); }

// Values written when they differ from their default.

void WriteUInt8If(IPropertyArchive& a, DWORD dwId, const char* pszKey, BYTE value, BYTE def) {
  if (value != def) a.WriteUInt8(dwId, pszKey, value);
}

void WriteInt8If(IPropertyArchive& a, DWORD dwId, const char* pszKey, signed char value, signed char def) {
  if (value != def) a.WriteInt8(dwId, pszKey, value);
}

void WriteUInt16If(IPropertyArchive& a, DWORD dwId, const char* pszKey, WORD value, WORD def) {
  if (value != def) a.WriteUInt16(dwId, pszKey, value);
}

void WriteUInt32If(IPropertyArchive& a, DWORD dwId, const char* pszKey, DWORD value, DWORD def) {
  if (value != def) a.WriteUInt32(dwId, pszKey, value);
}

void WriteInt32If(IPropertyArchive& a, DWORD dwId, const char* pszKey, LONG value, LONG def) {
  if (value != def) a.WriteInt32(dwId, pszKey, value);
}

void WriteFloatIf(IPropertyArchive& a, DWORD dwId, const char* pszKey, float value, float def) {
  // The comparison is exact, so a value close to the default is still written. A NaN differs from
  // everything and is written too, while -0 equals 0 and is left out when the default is 0.
  if (value != def) a.WriteFloat(dwId, pszKey, value);
}

void WriteStringIf(IPropertyArchive& a, DWORD dwId, const char* pszKey, const CXxxString& value) {
  if (!value.IsEmpty()) a.WriteString(dwId, pszKey, value);
}

void WriteSoundBlock(SShellArchive& ar, DWORD dwId, const char* pszKey, DWORD dwSoundId, const char* pszSoundKey,
                     WORD wSound) {
  // The block is written even when the sound inside it is left out.
  ar.Ar().BeginBlock(dwId, pszKey);
  WriteUInt16If(ar.Ar(), dwSoundId, pszSoundKey, wSound);
  ar.Ar().EndBlock();
}

void ReadSoundBlock(SShellArchive& ar, DWORD dwSoundId, WORD& wSound) {
  ReadElements(ar, [&](DWORD id) {
    if (id != dwSoundId) return false;
    wSound = ar.Ar().ReadUInt16();
    return true;
  });
}

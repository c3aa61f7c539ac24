// The one protocol by which the shells of an entity type, the weapon shells
// and every record nested in them are written to and read from the game
// data: the keyed property archive (binary "Game.orc" or its XML form), the
// game-data lists the records refer into, and the small sub-records that
// many shells share (type and chain references, object and texture names,
// command buttons, resource values, vector blocks).
#pragma once

#include <vector>

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "files/PropertyArchive.h"
#include "platform/win32/Win32Types.h"

class CActionTreeBuilder;
class CEntityTypeTable;
struct CW3ObjectInstance;
class CW3Texture;
struct SBuildPhase;
struct SSlotObjectList;
struct SVisualSet;
class _TgActionChain;

// Load flags of the game-data tables.
inline constexpr DWORD kLoadEntityTypes = 0x2000;
inline constexpr DWORD kLoadActionChains = 0x20000;

// The unique id that data uses for "no entity type".
inline constexpr DWORD kNoEntityTypeId = 9999;
// The buffer that every stored object, texture or image name is read into.
inline constexpr int kShellNameBufferSize = 520;
// The resource values of a cost block.
inline constexpr int kMaxResourceTypes = 4;

// What the shell readers and writers need of the game data being read or
// written. The lists hold names by 1-based position; 0 means none.
class IShellTables {
 public:
  virtual ~IShellTables() = default;

  virtual DWORD GetLoadFlags() const = 0;
  // Entries of the first R_Dr_Fp list: the resource values of a cost block.
  virtual int GetNumResourceTypes() const = 0;

  // Appends a name (already cut to the stored form) and answers its 1-based
  // position; the Get... answer null for a position outside the list.
  virtual int AddObjectName(const char* pszName) = 0;
  virtual const char* GetObjectName(int iPosition) const = 0;
  virtual int AddTextureName(const char* pszName) = 0;
  virtual const char* GetTextureName(int iPosition) const = 0;
  virtual int AddImageName(const char* pszName) = 0;
  virtual const char* GetImageName(int iPosition) const = 0;

  // Build phases (section 4750), by identifier; null when none.
  virtual const SBuildPhase* FindBuildPhase(DWORD dwId) const { return nullptr; }
  virtual DWORD GetBuildPhaseId(const SBuildPhase* pPhase) const { return 0; }
  // Slot object lists (section 4800), by unique id; null when none.
  virtual SSlotObjectList* FindSlotObjectList(DWORD dwUniqueId) const { return nullptr; }
  // The sound-description table: the id of the description at a 1-based
  // position and back (0 for none).
  virtual DWORD GetSoundId(WORD wPosition) const { return 0; }
  virtual WORD GetSoundPosition(DWORD dwId) const { return 0; }
  // 3D objects: an instance of the named object with that animation (the
  // default object when the name does not load).
  virtual CW3ObjectInstance* LoadObjectInstance(const char* pszName, LONG iAnimIndex) { return nullptr; }
  // The pending-load list of visual sets and whether the objects of the
  // listed sets have been loaded yet.
  virtual void AddPendingVisualSet(SVisualSet* pSet) {}
  virtual bool AreObjectsLoaded() const { return true; }
};

// Name lists held in memory: the plain implementation of the lists of
// IShellTables, for the game-data tables and for tools and tests.
class CShellNameLists : public IShellTables {
 public:
  DWORD GetLoadFlags() const override { return m_dwLoadFlags; }
  int GetNumResourceTypes() const override { return m_iNumResourceTypes; }
  int AddObjectName(const char* pszName) override { return AddTo(m_ObjectNames, pszName); }
  const char* GetObjectName(int iPosition) const override { return GetFrom(m_ObjectNames, iPosition); }
  int AddTextureName(const char* pszName) override { return AddTo(m_TextureNames, pszName); }
  const char* GetTextureName(int iPosition) const override { return GetFrom(m_TextureNames, iPosition); }
  int AddImageName(const char* pszName) override { return AddTo(m_ImageNames, pszName); }
  const char* GetImageName(int iPosition) const override { return GetFrom(m_ImageNames, iPosition); }

  DWORD m_dwLoadFlags = kLoadEntityTypes;
  int m_iNumResourceTypes = kMaxResourceTypes;
  CXxxStringArray m_ObjectNames;
  CXxxStringArray m_TextureNames;
  CXxxStringArray m_ImageNames;

 private:
  static int AddTo(CXxxStringArray& list, const char* pszName);
  static const char* GetFrom(const CXxxStringArray& list, int iPosition);
};

// The context of every keyed read and write of the entity types.
struct SShellArchive {
  IPropertyArchive* pArchive = nullptr;
  CActionTreeBuilder* pBuilder = nullptr;
  IShellTables* pTables = nullptr;
  // The table being read or written: its weapon list, its action-chain
  // texts and its indexes.
  CEntityTypeTable* pEntityTypes = nullptr;
  // How many items the counts of one read may still make: a writer writes
  // a block of at least three bytes per item, so all the counts of a file
  // together never exceed its size.
  long long llItemBudget = 0x7FFFFFFFFFFFFFFFll;

  IPropertyArchive& Ar() const { return *pArchive; }
  DWORD LoadFlags() const { return pTables != nullptr ? pTables->GetLoadFlags() : 0; }
  int NumResourceTypes() const;
};

// A reference to an entity type: its position in the table and its unique
// id; 0 = none.
struct SEntityTypeRef {
  LONG index = 0;
  DWORD dwUniqueId = 0;

  bool operator==(const SEntityTypeRef&) const = default;
  bool IsNone() const { return dwUniqueId == 0; }
  // Writes the block (id, key) with its unique id.
  void WriteKeyed(SShellArchive& ar, DWORD dwId, const char* pszKey) const;
  // The same, but nothing for the unique id 9999.
  void WriteKeyedUnlessNone(SShellArchive& ar, DWORD dwId, const char* pszKey) const;
  // Reads the contents of the entered block; 9999 becomes none.
  void ReadKeyed(SShellArchive& ar);
};

// A reference to an action chain: the built chain (when a builder made one)
// and the position of its name in the table's action-chain texts; 0 = none.
// The reference owns its chain: destroying it deletes the chain, a copy
// holds a clone of it, and a chain stored into pChain belongs to it.
struct SActionTreeRef {
  _TgActionChain* pChain = nullptr;
  LONG iIndex = 0;

  SActionTreeRef() = default;
  SActionTreeRef(const SActionTreeRef& other);
  SActionTreeRef(SActionTreeRef&& other) noexcept;
  SActionTreeRef& operator=(const SActionTreeRef& other);
  SActionTreeRef& operator=(SActionTreeRef&& other) noexcept;
  ~SActionTreeRef();

  bool operator==(const SActionTreeRef& other) const { return iIndex == other.iIndex; }
  bool IsSet() const { return iIndex != 0; }
  // Deletes the chain; the index is kept.
  void ReleaseChain();
  // Writes the chain's name as a text value when the reference is set.
  void WriteKeyed(SShellArchive& ar, DWORD dwId, const char* pszKey) const;
  // Reads the current value (taken only with load flag 0x20000, else
  // skipped); with a builder in the context the chain is built from the
  // text, a single element being wrapped into a chain of its own. A text
  // the builder rejects throws 0x80048811 and leaves the reference as none.
  void ReadKeyed(SShellArchive& ar);
};

// A command-card button.
struct SEntityCommandButton {
  DWORD dwSpare = 0;
  LONG iPosition = 0;
  LONG iImageIndexNormal = 0;  // texture position
  DWORD dwUniqueId = 0;
  // The image of iImageIndexNormal once a game's resources are loaded (not
  // stored, not compared).
  CW3Texture* pLoadedImage = nullptr;

  bool operator==(const SEntityCommandButton& other) const {
    return dwSpare == other.dwSpare && iPosition == other.iPosition &&
           iImageIndexNormal == other.iImageIndexNormal && dwUniqueId == other.dwUniqueId;
  }
  // Writes the contents of the block that the caller opened.
  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
  // The whole block (id, key).
  void WriteBlock(SShellArchive& ar, DWORD dwId, const char* pszKey) const;
};

// The cost of something, one value per resource type (Gold, Wood, Stone,
// Mana).
struct SResourceValues {
  float af[kMaxResourceTypes] = {0, 0, 0, 0};

  bool operator==(const SResourceValues&) const = default;
  // The whole block (id, key): one value (itemId, "fResourceCost_Item") per
  // resource type of the game data, zeros included.
  void WriteBlock(SShellArchive& ar, DWORD dwId, const char* pszKey, DWORD dwItemId) const;
  // Fills the slots in order from the values itemId of the entered block;
  // values beyond the fourth and other ids are skipped.
  void ReadKeyed(SShellArchive& ar, DWORD dwItemId);
};

// Three floats stored as a vector block: ids 1000/2000/3000 hold the
// components 0, 2, 1; ids 10/20/30 hold them in order.
enum EVectorNumbering { kVectorIds1000, kVectorIds10 };
void WriteVectorBlock(SShellArchive& ar, DWORD dwId, const char* pszKey, const float* v, EVectorNumbering numbering);
void ReadVectorBlock(SShellArchive& ar, float* v, EVectorNumbering numbering);

// Object and texture names: the value holds the name; in memory the record
// keeps the name's 1-based list position.
void WriteObjectName(SShellArchive& ar, DWORD dwId, const char* pszKey, LONG iPosition);
LONG ReadObjectName(SShellArchive& ar);
void WriteTextureName(SShellArchive& ar, DWORD dwId, const char* pszKey, LONG iPosition);
LONG ReadTextureName(SShellArchive& ar);
void WriteImageName(SShellArchive& ar, DWORD dwId, const char* pszKey, LONG iPosition);
LONG ReadImageName(SShellArchive& ar);
// The stored forms of names: a leading "SEASON OBJECTS\" dropped and, for
// particle objects, only what follows the last backslash; a leading
// "SEASON TEXTURES\" dropped.
CXxxString CutObjectName(const char* pszName);
CXxxString CutTextureName(const char* pszName);

// Values written only when they differ from their default.
void WriteUInt8If(IPropertyArchive& a, DWORD dwId, const char* pszKey, BYTE value, BYTE def = 0);
void WriteInt8If(IPropertyArchive& a, DWORD dwId, const char* pszKey, signed char value, signed char def = 0);
void WriteUInt16If(IPropertyArchive& a, DWORD dwId, const char* pszKey, WORD value, WORD def = 0);
void WriteUInt32If(IPropertyArchive& a, DWORD dwId, const char* pszKey, DWORD value, DWORD def = 0);
void WriteInt32If(IPropertyArchive& a, DWORD dwId, const char* pszKey, LONG value, LONG def = 0);
void WriteFloatIf(IPropertyArchive& a, DWORD dwId, const char* pszKey, float value, float def = 0.0f);
void WriteStringIf(IPropertyArchive& a, DWORD dwId, const char* pszKey, const CXxxString& value);

// A block holding one uint16 sound value (the "Client" blocks of the shells).
void WriteSoundBlock(SShellArchive& ar, DWORD dwId, const char* pszKey, DWORD dwSoundId, const char* pszSoundKey,
                     WORD wSound);
// Reads such a block: the value dwSoundId into wSound, others skipped.
void ReadSoundBlock(SShellArchive& ar, DWORD dwSoundId, WORD& wSound);

// Throws CVrnException 0x80048811: the data cannot be what a writer made.
[[noreturn]] void ThrowBadShellData();

// Resizes an item array for a stored count: the old items are discarded
// and count default items take their place. A negative count, one beyond
// the limit, or one beyond what is left of the read's item budget throws
// CVrnException 0x80048811.
template <class T>
void ResizeForCount(SShellArchive& ar, std::vector<T>& items, LONG count, LONG limit = 0xFFFF) {
  if (count < 0 || count > limit || count > ar.llItemBudget) ThrowBadShellData();
  ar.llItemBudget -= count;
  std::vector<T> fresh(static_cast<size_t>(count));
  items.swap(fresh);
}

// Reads the next item block of an array filled in turn; a block beyond
// the last item is skipped.
template <class T, class ReadItem>
void ReadNextItem(SShellArchive& ar, std::vector<T>& items, size_t& next, ReadItem readItem) {
  if (next >= items.size()) {
    ar.Ar().Skip();
    return;
  }
  readItem(items[next++]);
}

// Walks the elements of the entered block: handle(id) reads the element and
// answers true, or answers false and the element is skipped.
template <class Handle>
void ReadElements(SShellArchive& ar, Handle handle) {
  IPropertyArchive& a = ar.Ar();
  for (DWORD id = a.ReadNextId(); id != 0; id = a.ReadNextId()) {
    if (!handle(id)) a.Skip();
  }
}

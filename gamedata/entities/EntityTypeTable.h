// The entity-type table: section 0x1080000 "EntityTypes" of "Game.orc"
// with its weapon shells, its entity types and the editor's list values.
//
// The record array always starts with three records that no file fills
// (record 1 becomes the world and record 2 the ground dimension once the
// game server takes the array; record 0 refers to no type). The file holds
// the count without them and the records from record 3 on, so a table read
// and written again is the same table.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxDArray.h"
#include "core/system/BuildVariant.h"
#include "gamedata/tables/CommandButtonRegistry.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameDataTables.h"
#include "gamedata/entities/ShellArchive.h"
#include "gamedata/tables/WeaponAnimRegistry.h"
#include "gamedata/entities/WeaponShell.h"

inline constexpr DWORD kEntityTypesSectionId = 0x1080000u;
// Records before the first one the file fills.
inline constexpr int kReservedEntityTypes = 3;
// The most entity types a section may announce.
inline constexpr int kMaxEntityTypes = 0xFFFF - kReservedEntityTypes;
// The placeholder text of action-chain index 0.
inline constexpr const char* kNoActionChainText = "#10000";

class CEntityTypeTable : public IGameDataSection {
 public:
  CEntityTypeTable();
  ~CEntityTypeTable() override;

  // Reads the body of the section (the caller has entered the block).
  // XXX_OK, or the code of a damaged section (truncated data, a count out
  // of range, entity types beyond the count); what was read stays.
  DWORD Read(SShellArchive& ar, int iNumDamageTypes);
  // Writes the whole section as block (dwSectionId, "EntityTypes").
  void WriteKeyed(SShellArchive& ar, DWORD dwSectionId, int iNumDamageTypes) const;
  void ReadEntityType(SShellArchive& ar, SEntityType& type, int iNumDamageTypes);
  void WriteEntityTypeKeyed(SShellArchive& ar, const SEntityType& type, int iNumDamageTypes) const;

  void Reset() override;
  // Hands the record array over; the table is empty afterwards.
  std::vector<SEntityType> Forget();

  int GetCount() const { return static_cast<int>(m_Types.size()); }
  SEntityType* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Types[static_cast<size_t>(i)] : nullptr; }
  std::vector<SEntityType>& Types() { return m_Types; }
  // The record a reference names: by its index when that record has its
  // unique id, else by the unique id; null for none or a missing type.
  SEntityType* Resolve(const SEntityTypeRef& ref);
  SEntityType* FindByUniqueId(DWORD dwUniqueId);
  WeaponShell* FindWeaponByUniqueId(DWORD dwUniqueId);
  std::vector<std::unique_ptr<WeaponShell>>& Weapons() { return m_Weapons; }

  // The buildable pass: every type named in a production or build list
  // gets dwFlags2 bit 0x200.
  void FlagBuildableTypes();
  // The level-up pass: every type that another levels up into learns its
  // predecessor.
  void LinkLevelUps();

  // Action-chain texts: entry 0 is the placeholder.
  LONG AddActionChainText(const CXxxString& text);
  const char* GetActionChainText(LONG iIndex) const;

  // The registries of command buttons and weapon animations by unique id:
  // emptied before every read and filled from every type after it.
  const CCommandButtonRegistry& CommandButtons() const { return *m_pCommandButtons; }
  const CWeaponAnimationRegistry& WeaponAnimations() const { return *m_pWeaponAnimations; }
  // Look-ups in them: the registered button or animation item, or null.
  const SEntityCommandButton* FindCommandButton(DWORD dwUniqueId) const { return m_pCommandButtons->Find(dwUniqueId); }
  const SVisualItem* FindVisualItem(DWORD dwUniqueId) const { return m_pWeaponAnimations->Find(dwUniqueId); }

  // The editor program's reader (keeps the random entity type shells and
  // leaves out the shells only the game uses): the editor's build reads so
  // unless told otherwise.
  bool m_bEditorReader = kXxxEditorBuild;
  // The converter's reader: keeps everything the game's reader passes over
  // (the random entity type shells and the editor's list values), so that
  // a conversion gives back what it was given.
  bool m_bKeepEverything = false;
  LONG iTopIndex = 0;
  LONG iCursorY = 0;

  // IGameDataSection.
  std::unique_ptr<IGameDataSection> CreateEmpty() const override;
  void Swap(IGameDataSection& other) override;
  void Release() override { Forget(); }
  void Read(const SGameDataArchiveContext& context, const SGameDataSectionCounts& counts) override;
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId,
                  const SGameDataSectionCounts& counts) override;

 private:
  void ClearRegistries();
  void RegisterTypes();
  bool ReadShellBlock(SShellArchive& ar, SEntityType& type, DWORD dwId);

  CXxxStringArray m_ActionChainTexts;
  std::vector<SEntityType> m_Types;
  std::vector<std::unique_ptr<WeaponShell>> m_Weapons;
  std::unique_ptr<CCommandButtonRegistry> m_pCommandButtons;
  std::unique_ptr<CWeaponAnimationRegistry> m_pWeaponAnimations;
};

// The shell tables of a game-data context: the name lists, the build
// phases and the slot object lists of a CGameDataTables.
class CGameDataShellTables : public IShellTables {
 public:
  CGameDataShellTables(CGameDataTables* pTables, int iNumResourceTypes)
      : m_pTables(pTables), m_iNumResourceTypes(iNumResourceTypes) {}

  DWORD GetLoadFlags() const override;
  int GetNumResourceTypes() const override { return m_iNumResourceTypes; }
  int AddObjectName(const char* pszName) override;
  const char* GetObjectName(int iPosition) const override;
  int AddTextureName(const char* pszName) override;
  const char* GetTextureName(int iPosition) const override;
  int AddImageName(const char* pszName) override { return AddTextureName(pszName); }
  const char* GetImageName(int iPosition) const override { return GetTextureName(iPosition); }
  const SBuildPhase* FindBuildPhase(DWORD dwId) const override;
  DWORD GetBuildPhaseId(const SBuildPhase* pPhase) const override;
  SSlotObjectList* FindSlotObjectList(DWORD dwUniqueId) const override;
  // Through the game data's object loading (CGameData::LoadObjectInstance).
  CW3ObjectInstance* LoadObjectInstance(const char* pszName, LONG iAnimIndex) override;

 private:
  CGameDataTables* m_pTables;
  int m_iNumResourceTypes;
};

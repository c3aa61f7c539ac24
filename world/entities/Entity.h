// The entity record: everything that exists in a running game (units,
// buildings, objects, projectiles, map levels, the root and the players) is
// one SEntity in the entity table (EntityManager.h).
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "core/containers/XxxString.h"
#include "world/entities/EntityList.h"
#include "world/math/WorldIds.h"

class CMap;
class CMapGrid;
struct SEntity;
struct SEntityType;

// A link of one of the manager's chains; pEntity points back at the record.
struct SEntityLink {
  SEntityLink* pNext;
  SEntityLink* pPrev;
  SEntity* pEntity;
};

struct SEntityChain {
  DWORD dwCount = 0;
  SEntityLink* pHead = nullptr;
  SEntityLink* pTail = nullptr;

  void AddTail(SEntityLink* link);
  void Remove(SEntityLink* link);
  void Clear() { *this = SEntityChain(); }
};

// Positions of the attribute controllers' per-entity data.
enum EEntityData {
  ED_MOVE, ED_ROTATE, ED_ATTACK, ED_AONDAMAGE, ED_WORLD, ED_BUILD, ED_ONBUILD, ED_ENTITYAI,
  ED_GARRISON, ED_ONGARRISON, ED_PRODUCE, ED_ONPRODUCE, ED_SELFDESTRUCT, ED_ONSHELTER,
  ED_SQUAREBASE, ED_WORLDMOVE, ED_SIGHT, ED_TRACK, ED_ONMAP, ED_ONWORLD, ED_HARVEST,
  ED_ONGATHER, ED_COMMAND, ED_DIE, ED_ONTRIGGER, ED_COUNT
};

// The OnShelter data of an entity that carries a map level of its own: its
// shelter map record (the private map and its grid) and the links to the
// other shelter maps.
struct SOnShelterData {
  CMap* pShelterMap;
  CMapGrid* pMapGrid;
  EntityId eidMapLink1;
  EntityId eidMapLink2;
};

struct SEntity {
  SEntity() = default;
  SEntity(const SEntity&) = delete;
  SEntity& operator=(const SEntity&) = delete;

  BYTE Owner;
  float fHp;
  float fMaxHp;
  float fMana;
  float fMaxMana;
  SEntityLink ChainLink;
  SEntityLink ThinkLink;
  BYTE bInThinkChain;
  LONG PauseCount;
  LONG FreezeCount;
  signed char cColorIndex;
  BYTE ucCreateKind;
  EntityId Id;
  DWORD dwScenarioId;
  MapPos mpPos;
  float fFlyHeight;
  CellPos spPos;
  Vec3 fpPos;
  Vec3 fpCenterPos;
  CXxxString strName;
  float Dir;
  float HDir;
  float afMotion[6];
  float fRandomPhase;
  BYTE ucLayer;
  BYTE cSizeType;
  DWORD dwFlags2;
  DWORD dwFlagsExtra;
  WORD wTypeIndex;
  DWORD BoreTime;
  DWORD DeadTime;
  void* pWorldPlace;
  BYTE ucQueryMarks;
  const SEntityType* pType;
  EntityId LastId;
  // The pair of words an entity made by a spell holder takes over from the
  // target it was made at; a second word that is not 0 makes the game server
  // post entity message 22 with the first.
  DWORD adwLinkedPair[2];
  DWORD dwSavedWord;
  void* pVisibility;
  void* apData[ED_COUNT];
  void* pAreaEntity;
  void* pAreaObstacle;
  // The targets that aim at this entity (not owned).
  CXxxLinkChain AttachChain;
  void* pEntityArea;
  // Entities held by this one.
  CEntityList ListA;
  CEntityList ListB;
  void* pVisual;
  DWORD dwKeptWord;
  void* pContainer;
  DWORD dwLastWord;
  // The second hold counter: raised and lowered in pairs by the locks that
  // hold an entity a second way (not kept in a saved game: the locks raise
  // it again when a load attaches them).
  LONG SecondPauseCount;

  // fHp = value, or fMaxHp when the value is not below it (no lower clamp).
  void SetHp(float value);
  // fMana = value clamped to 0 .. fMaxMana.
  void SetMana(float value);
  void AddHp(float change);
  SOnShelterData* GetOnShelter() const { return static_cast<SOnShelterData*>(apData[ED_ONSHELTER]); }
  // The entity carries a map level of its own: OnShelter data with a shelter
  // map record and no World data.
  bool IsShelterWorld() const;
  // An object of the ground that fills the gaps to its neighbours at the
  // start of a game: class 3, race 2, no Move data, not a gap filler itself
  // and a square-base size of 2.0 or 4.0.
  bool CanFillGaps() const;
  // " Hp: " fHp " / " fMaxHp " Mana: " fMana " / " fMaxMana.
  void DumpVitals(std::string& text) const;
  // The debug text of the record.
  void Dump(std::string& text) const;
  // Puts every field to its free state: zero, the links pointing back here,
  // the name, the lists and the attach chain emptied.
  void Clear();
};

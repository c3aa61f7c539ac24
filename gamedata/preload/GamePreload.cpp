// The game's resource preload: what the starting game can need is gathered
// from its scenario, its entity types with all their shells, the fixed and
// race-dependent sounds, the registered visual sets, the damage-resistance
// icons and the command buttons; then every distinct file loads once.
#include "gamedata/preload/GamePreload.h"

#include <algorithm>
#include <unordered_map>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/preload/ResourceCollector.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/BuildPhaseTable.h"
#include "gamedata/tables/CommandButtonRegistry.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/SlotObjectListTable.h"
#include "gamedata/tables/TilesetTable.h"

// One row for each sound slot and one column for each local race, 0 to 2. PreloadGameResources
// copies the local race's column into the slots the caller supplies.
const DWORD g_adwPreloadRaceSounds[kPreloadRaceSoundSlots][3] = {
    {0xCB887F5, 0x3B7B5C3, 0x3B7B5C5}, {0x9060FD9, 0x9060FF5, 0x9061015}, {0x9060FD5, 0x9060FF1, 0x9061011},
    {0x9060FD7, 0x9060FF3, 0x9061013}, {0x9060FDB, 0x9060FF7, 0x9061017}, {0x9060FE1, 0x9060FFF, 0x906101D},
    {0x9060FDD, 0x9060FF9, 0x9061019}, {0x9060FDF, 0x9060FFB, 0x906101B}, {0x9060FE3, 0x9060FFD, 0x906101F},
    {0x9060FD1, 0x9060FED, 0x906100B}, {0x9060FE5, 0x9061001, 0x9061021}, {0x9060FEB, 0x9061009, 0x9061029},
    {0x9060FE7, 0x9061003, 0x9061023}, {0x485E904, 0x485E830, 0x485E839},
};
// The order in which the slots are registered, each row number once. It is not the row order: row
// 1 comes after 3, and row 5 after 7.
const int g_aiPreloadRaceSoundOrder[kPreloadRaceSoundSlots] = {0, 2, 3, 1, 4, 6, 7, 5, 8, 9, 10, 11, 12, 13};

namespace {

// Used by LoadObjectInstance only; the preload itself takes its services from the game
// description. The pointer is not owned, so whoever sets it must keep the object alive or set
// null.
IPreloadServices* g_pPreloadServices = nullptr;

// Class 1 or 2 of race 2 or with bit 4 of dwFlagsExtra: the building-like
// types whose need the usage table decides.
bool IsPreloadUsageDecided(const SEntityType& type) {
  return (type.cType == 1 || type.cType == 2) && (type.dwRaceUniqueId == 2 || (type.dwFlagsExtra & 0x10) != 0);
}

// The usage table is addressed by the type's own index, not by its place in the array being
// preloaded.
int PreloadTypeIndex(const SEntityType& type) { return static_cast<int>(type.etiIndex.index); }

// True for a type this game is not expected to use: its level lies above the limit or, in a
// tutorial, it is not available. Without a usage table no type counts as unexpected.
bool IsPreloadUnexpected(const SPreloadGame& game, const SEntityType& type) {
  const IPreloadUsage* usage = game.pUsage;
  if (usage == nullptr) return false;
  const int index = PreloadTypeIndex(type);
  return usage->GetLevel(index) > kPreloadUnexpectedLevel || (game.bTutorial && !usage->IsAvailable(index));
}

// Without a usage table nothing is marked, so a type that depends on the mark ends up as load on
// demand.
bool IsPreloadMarkedNeeded(const SPreloadGame& game, const SEntityType& type) {
  return game.pUsage != nullptr && game.pUsage->IsNeeded(PreloadTypeIndex(type));
}

// Gives 0 when the local race is outside 0 to 2, which also keeps the array access in range.
DWORD PreloadLocalRaceId(const SPreloadGame& game) {
  return game.iLocalRace >= 0 && game.iLocalRace < 3 ? kPreloadRaceIds[game.iLocalRace] : 0;
}

// The records of one type, registered with the type's dynamic flag D and
// sound flag S.
class CPreloadTypeRecords {
 public:
  CPreloadTypeRecords(CResourceCollector& collector, CGameData& data, bool bDynamic, bool bSoundDynamic)
      : m_Collector(collector), m_Data(data), m_bDynamic(bDynamic), m_bSoundDynamic(bSoundDynamic) {}

  void Set(SVisualSet& set, bool bLoad = true) { m_Collector.AddVisualSet(set, bLoad, m_bDynamic); }
  // A shell's sound is a 1-based index into the sound descriptors.
  void Sound(WORD wSound, bool bSoundFlag) {
    // Selection, command and birth sounds pass true and follow the sound flag. Ambient, weapon,
    // garrison, harvest, death and destruct sounds pass false and follow the type's flag.
    m_Collector.AddSoundDesc(wSound, bSoundFlag ? m_bSoundDynamic : m_bDynamic);
  }
  void GuiImage(LONG iIndex, CW3Texture** ppSlot) {
    // Hands over the address of the slot, not a texture. The owner of the slot therefore has to
    // stay where it is until LoadObjects has run.
    m_Collector.AddTextureByIndex(iIndex, ppSlot, &m_Data.m_GuiSource, true);
  }
  void Button(SEntityCommandButton& button) { GuiImage(button.iImageIndexNormal, &button.pLoadedImage); }
  // Both objects of every step of a build phase (the table owns the phase;
  // its loaded objects are not part of what it stores).
  void Phase(const SBuildPhase* pPhase) {
    if (pPhase == nullptr) return;
    auto* phase = const_cast<SBuildPhase*>(pPhase);
    for (int i = 0; i < phase->GetPhaseCount(); ++i) {
      SBuildPhaseStep& step = phase->Phases[i];
      m_Collector.AddVisualItem(static_cast<LONG>(step.StartEffect.dwObject), step.StartEffect.iAnimIndex,
                                &step.pStartEffect, true, m_bDynamic);
      m_Collector.AddVisualItem(static_cast<LONG>(step.Object.dwObject), step.Object.iAnimIndex, &step.pObject,
                                true, m_bDynamic);
    }
  }
  void SlotGroups(std::vector<SSlotGroup>& groups) {
    for (SSlotGroup& group : groups) {
      for (SSlotObjectList* list : group.lists) {
        // A group may have gaps in its lists.
        if (list == nullptr) continue;
        for (SSlotObject& object : list->objects)
          m_Collector.AddVisualItem(object.iW3ObjectIndex, object.iAnimIndex, &object.pObject, true, m_bDynamic);
      }
    }
  }

  // Registers the shells that come before the die shell. CollectEntityType then calls
  // DieShellRecords and LaterShells, so the collector gets its records in a fixed order. A type
  // has only some of the shells, hence the null test on each.
  void Shells(SEntityType& type) {
    if (SelectShell* select = type.SelectShell.get()) {
      GuiImage(select->iSelectionImage, &select->pSelectionImage);
      GuiImage(select->iIcon, &select->pIcon);
      Sound(select->wSelectSound, true);
      Sound(select->wMultiSelectSound, true);
    }
    if (SlotShell* slot = type.SlotShell.get()) {
      SlotGroups(slot->slotGroups);
      SlotGroups(slot->destroySlotGroups);
    }
    if (BuildShell* build = type.BuildShell.get()) Set(build->VisualShell);
    if (ProduceShell* produce = type.ProduceShell.get()) {
      for (SVisualSet* set : {&produce->vsStart, &produce->vsIdle, &produce->vsEnd, &produce->vsEffect}) Set(*set);
    }
    if (HarvestShell* harvest = type.HarvestShell.get()) {
      for (SVisualSet* set : {&harvest->vsHarvest, &harvest->vsSpecialHarvest, &harvest->vsCarryHarvest,
                              &harvest->vsCarryMove, &harvest->vsCarryStand, &harvest->vsCarryBuild,
                              &harvest->vsCarryDeath})
        Set(*set);
    }
    if (SquareBaseShell* base = type.SquareBaseShell.get()) Set(base->vsCollision);
    if (PhysicsShell* physics = type.PhysicsShell.get()) Set(physics->vsPhysics);
    if (GarrisonShell* garrison = type.GarrisonShell.get()) {
      Sound(garrison->wGarrisonSound, false);
      Sound(garrison->wUngarrisonSound, false);
    }
    if (OnGarrisonShell* onGarrison = type.OnGarrisonShell.get()) {
      for (SVisualSet* set : {&onGarrison->vsInGarrisoning, &onGarrison->vsOutGarrisoning, &onGarrison->vsEffect})
        Set(*set);
    }
    if (MoveShell* move = type.MoveShell.get()) {
      for (SVisualSet* set : {&move->VisualShell, &move->FlyUp, &move->FlyDown}) Set(*set);
      Sound(move->wCommandSound, true);
    }
    if (OnBuildShell* onBuild = type.OnBuildShell.get()) {
      Button(onBuild->EntityCommandButton);
      Phase(onBuild->pBuildPhase);
    }
    if (AttackShell* attack = type.AttackShell.get()) {
      Sound(attack->wCommandSound, true);
      for (SAttackWeapon& entry : attack->weapons) {
        // An entry can be without a weapon and then has nothing to load.
        if (entry.pWeapon == nullptr) continue;
        WeaponShell::SClient& client = entry.pWeapon->Client;
        Set(client.VisualShell);
        Button(client.EntityCommandButton);
        Sound(client.wLaunchSound, false);
        Sound(client.wHitSound, false);
      }
    }
  }

  // Covers what the die shell holds itself. The types named by its die items are followed in
  // CollectEntityType, which has the type array.
  void DieShellRecords(DieShell& die) {
    for (SVisualSet* set : {&die.VisualShell, &die.vsSummon, &die.vsBlood, &die.vsIce, &die.vsSplash, &die.vsSpecial,
                            &die.MorphForm.VisualShell})
      Set(*set);
    Phase(die.pRuin);
    Phase(die.pDieByFire);
    Sound(die.wDieSound, false);
  }

  void LaterShells(SEntityType& type) {
    if (OnProduceShell* onProduce = type.OnProduceShell.get()) {
      Button(onProduce->EntityCommandButton);
      Sound(onProduce->OnFinish.wBirthSound, true);
    }
    if (OnHarvestShell* onHarvest = type.OnHarvestShell.get()) {
      for (SVisualSet* set : {&onHarvest->vsFull66, &onHarvest->vsFull33, &onHarvest->vsDepleted}) Set(*set);
      Sound(onHarvest->wHarvestSound_Beast, false);
      Sound(onHarvest->wHarvestSound_Empire, false);
      Sound(onHarvest->wHarvestSound_Fallen, false);
    }
    if (EntityItemType* item = type.EntityItemType.get()) {
      Set(item->VisualShell);
      Button(item->SmallIcon);
    }
    if (SelfDestructShell* destruct = type.SelfDestructShell.get()) Sound(destruct->wDestructSound, false);
  }

 private:
  CResourceCollector& m_Collector;
  CGameData& m_Data;
  bool m_bDynamic;
  bool m_bSoundDynamic;
};

// Finds the first type with this id by linear search. Id 0 means no type and is refused, so it
// cannot match an entry whose id is 0.
SEntityType* FindPreloadType(SEntityType* pTypes, int iCount, DWORD dwUniqueId) {
  if (pTypes == nullptr || dwUniqueId == 0) return nullptr;
  for (int i = 0; i < iCount; ++i) {
    if (pTypes[i].etiIndex.dwUniqueId == dwUniqueId) return &pTypes[i];
  }
  return nullptr;
}

void SetPreloadTextureOwner(STerrainTexture& texture, STerrain& terrain, IPreloadServices& services, bool bBorder) {
  texture.pTerrain = &terrain;
  // The plain copy comes first, so the early returns below leave a complete rectangle, unscaled.
  texture.fWorkX = texture.fX;
  texture.fWorkY = texture.fY;
  texture.fWorkWidth = texture.fWidth;
  texture.fWorkHeight = texture.fHeight;
  SPreloadTextureSizes sizes;
  if (texture.pTexture == nullptr || !services.GetTextureSizes(texture.pTexture, sizes)) return;
  // Both sizes are divisors below.
  if (sizes.uSurfaceWidth == 0 || sizes.uSurfaceHeight == 0) return;
  const float surfaceWidth = static_cast<float>(sizes.uSurfaceWidth);
  const float surfaceHeight = static_cast<float>(sizes.uSurfaceHeight);
  if (sizes.uFileWidth != sizes.uSurfaceWidth || sizes.uFileHeight != sizes.uSurfaceHeight) {
    const float scaleX = static_cast<float>(sizes.uFileWidth) / surfaceWidth;
    const float scaleY = static_cast<float>(sizes.uFileHeight) / surfaceHeight;
    texture.fWorkX = texture.fX * scaleX;
    texture.fWorkWidth = texture.fWidth * scaleX;
    texture.fWorkY = texture.fY * scaleY;
    texture.fWorkHeight = texture.fHeight * scaleY;
  }
  // Border textures are drawn in by one surface pixel on each side: on a 256 pixel surface the
  // left edge moves by 1/256 and the width shrinks by 2/256.
  if (!bBorder) return;
  texture.fWorkX += 1.0f / surfaceWidth;
  texture.fWorkY += 1.0f / surfaceHeight;
  texture.fWorkWidth -= 2.0f / surfaceWidth;
  texture.fWorkHeight -= 2.0f / surfaceHeight;
}

}  // namespace

int PreloadRaceOfId(DWORD dwRaceUniqueId) {
  // Any id other than the second and third race's gives 0, so a type of an unknown race is treated
  // like one of race 0.
  return dwRaceUniqueId == kPreloadRaceIds[1] ? 1 : dwRaceUniqueId == kPreloadRaceIds[2] ? 2 : 0;
}

void SetPreloadServices(IPreloadServices* pServices) { g_pPreloadServices = pServices; }
IPreloadServices* GetPreloadServices() { return g_pPreloadServices; }

// Sets load on demand for types whose race is not in play and clears it for those whose race is.
// Types with none of the three race ids keep the flag they had.
void CGameData::MarkRacesInPlay(const SPreloadGame& game, SEntityType* pTypes, int iCount) {
  for (int i = 0; i < iCount; ++i) {
    SEntityType& type = pTypes[i];
    for (int race = 0; race < 3; ++race) {
      if (type.dwRaceUniqueId == kPreloadRaceIds[race]) type.ucLoadOnDemand = game.abRaceInPlay[race] ? 0 : 1;
    }
  }
}

// Gives two separate results. The return value says whether the type is registered at all: class 3
// only if the game lists it, the other classes in any case. ucLoadOnDemand says how: a type can be
// registered and still be left to load on demand. Classes 0, 3 and 4 keep their flag unless one of
// the first two branches applies.
bool CGameData::IsEntityTypeNeeded(SEntityType& type, const SPreloadGame& game) {
  const bool bListed = std::find(game.entityTypeIds.begin(), game.entityTypeIds.end(), type.etiIndex.dwUniqueId) !=
                       game.entityTypeIds.end();
  const bool bAnswer = type.cType != 3 || bListed;
  // Tested first, so an unexpected type loads on demand even if the usage table marks it as
  // needed.
  if (IsPreloadUnexpected(game, type)) {
    type.ucLoadOnDemand = 1;
  } else if (IsPreloadUsageDecided(type)) {
    type.ucLoadOnDemand = IsPreloadMarkedNeeded(game, type) ? 0 : 1;
  } else if (type.cType != 0 && type.cType != 3 && type.cType != 4) {
    const int race = PreloadRaceOfId(type.dwRaceUniqueId);
    const bool bStartRace = game.pUsage != nullptr && game.pUsage->HasStartRace(race);
    // The conditional applies to the whole or-expression: 0 if either test holds, otherwise 1.
    type.ucLoadOnDemand = bStartRace || game.abRaceInPlay[race] ? 0 : 1;
  }
  return bAnswer;
}

void CGameData::CollectEntityType(CResourceCollector& collector, SEntityType& type, const SPreloadGame& game,
                                  SEntityType* pTypes, int iCount) {
  if ((type.dwFlags2 & kEntityTypePreloaded) != 0) return;
  // Set before anything is followed, because die items can lead back to this type, directly or
  // through others, and the recursion would not end.
  type.dwFlags2 |= kEntityTypePreloaded;

  bool bDynamic = g_bLoadDynamic != 0 || type.ucLoadOnDemand != 0;
  bool bSoundDynamic = bDynamic;
  // A type that loads at once but is not of the local race keeps its sounds dynamic. The exception
  // is a type decided by the usage table and marked there as needed, whose sounds load at once
  // too.
  if (!bDynamic && type.dwRaceUniqueId != PreloadLocalRaceId(game))
    bSoundDynamic = !(IsPreloadUsageDecided(type) && IsPreloadMarkedNeeded(game, type));
  // Repeated here because a type reached through a die item has not necessarily passed
  // IsEntityTypeNeeded, which makes the same test.
  if (IsPreloadUnexpected(game, type)) bDynamic = bSoundDynamic = true;

  CPreloadTypeRecords records(collector, *this, bDynamic, bSoundDynamic);
  records.Set(type.vsDefault);
  records.Set(type.vsLiving);
  // Heads are passed on even when their switch is off; the collector is then told not to load
  // them.
  records.Set(type.vsHead, g_bLoadEntityHeads != 0);
  records.Set(type.vsSummon);
  collector.AddTextureByIndex(type.iMinimapImage, &type.pMinimapImage, &m_GuiSource, false);
  // The three images come from different sources: minimap from GUI, head from season, footstep
  // from particle.
  collector.AddTextureByIndex(type.iHeadImage, &type.pHeadImage, &m_SeasonSource, false);
  collector.AddTextureByIndex(type.iFootstepImage, &type.pFootstepImage, &m_ParticleSource, false);
  for (WORD sound : {type.wAmbientSound1, type.wAmbientSound2, type.wAmbientSound3}) records.Sound(sound, false);
  records.Shells(type);
  if (DieShell* die = type.DieShell.get()) {
    records.DieShellRecords(*die);
    for (const SDieItem& item : die->dieItems) {
      // An unknown id or 0 finds nothing and is passed over. A type found here is collected
      // without asking IsEntityTypeNeeded, so even a class 3 type the game does not list gets in.
      if (SEntityType* made = FindPreloadType(pTypes, iCount, item.eti.dwUniqueId))
        CollectEntityType(collector, *made, game, pTypes, iCount);
    }
  }
  records.LaterShells(type);
}

void CGameData::CollectTerrainTextures(CResourceCollector& collector, const std::vector<DWORD>& terrainIds) {
  IPreloadServices* services = collector.GetSetup().pServices;
  CW3Texture* defaultTexture = services != nullptr ? services->GetDefaultTexture() : nullptr;
  auto collect = [&](STerrainTexture& texture) {
    // The default goes in first, so the texture pointer has a value when the switch below is off.
    // It also replaces a pointer from an earlier preload.
    texture.pTexture = defaultTexture;
    if (g_bLoadTilesetTextures != 0)
      collector.AddTextureByIndex(texture.iTextureIndex, &texture.pTexture, &m_SeasonSource, false);
  };
  for (int i = 0; i < m_Tilesets.GetNumTerrains(); ++i) {
    STerrain& terrain = *m_Tilesets.GetTerrain(i);
    // Terrains the game does not use are left untouched, including their old texture pointers.
    if (std::find(terrainIds.begin(), terrainIds.end(), terrain.dwId) == terrainIds.end()) continue;
    collect(terrain.Texture);
    for (SBorderTextureList& list : terrain.BorderTextures) {
      for (int item = 0; item < list.GetCount(); ++item) collect(list.Items[item].Texture);
    }
  }
}

// Adds the terrains that are needed in any game to the used ones and collects their textures. The
// ids go into the caller's list if there is one, so that list grows on each call. With two maps
// the fixed ids are in it twice, which makes no difference to the search.
void CGameData::CollectMap(CResourceCollector& collector, SPreloadGame& game) {
  std::vector<DWORD> own;
  std::vector<DWORD>& used = game.pUsedTerrainIds != nullptr ? *game.pUsedTerrainIds : own;
  used.insert(used.end(), std::begin(kPreloadAlwaysTerrainIds), std::end(kPreloadAlwaysTerrainIds));
  CollectTerrainTextures(collector, used);
}

// Needs the loaded textures for their sizes, so it runs after LoadObjects. It goes over all
// terrains, used or not; only border textures get the one-pixel inset.
void CGameData::ComputeTerrainTexCoords(IPreloadServices& services) {
  for (int i = 0; i < m_Tilesets.GetNumTerrains(); ++i) {
    STerrain& terrain = *m_Tilesets.GetTerrain(i);
    SetPreloadTextureOwner(terrain.Texture, terrain, services, false);
    for (SBorderTextureList& list : terrain.BorderTextures) {
      for (int item = 0; item < list.GetCount(); ++item) SetPreloadTextureOwner(list.Items[item].Texture, terrain, services, true);
    }
  }
}

// Runs in two stages: everything is first registered with one collector, then loaded by a single
// LoadObjects call, and only after that are the maps finished. The switches and the season are set
// at the start because the collecting depends on them. Returns the load's failure code or XXX_OK.
DWORD CGameData::PreloadGameResources(SPreloadGame& game, SEntityType* pTypes, int iCount) {
  // Without an array the count is not trusted, and the loops over types do nothing.
  if (pTypes == nullptr) iCount = 0;
  ReadLoadSwitches();
  SetSeason(game.dwSeasonId);
  // Sets a first value by race; IsEntityTypeNeeded may replace it later for each type.
  if (game.iGameKind != 0) MarkRacesInPlay(game, pTypes, iCount);

  SPreloadCollectorSetup setup;
  setup.pServices = game.pServices;
  setup.pProgress = game.pProgress;
  setup.pTables = this;
  setup.pSounds = game.pSounds;
  setup.pSeasonSource = &m_SeasonSource;
  setup.pGuiSource = &m_GuiSource;
  setup.pParticleSource = &m_ParticleSource;
  setup.iWorldLevel = m_TextureLevels[0];
  setup.iGuiLevel = m_TextureLevels[2];
  CResourceCollector collector(setup);

  for (DWORD id : kPreloadFixedSoundIds) collector.AddSoundId(id, false);
  // With no valid local race the slots are not written, and the loop after this registers the ids
  // the caller already had in them.
  if (game.iLocalRace >= 0 && game.iLocalRace < 3) {
    for (int slot = 0; slot < kPreloadRaceSoundSlots; ++slot) {
      if (game.apRaceSoundSlots[slot] != nullptr)
        *game.apRaceSoundSlots[slot] = g_adwPreloadRaceSounds[slot][game.iLocalRace];
    }
  }
  for (int slot : g_aiPreloadRaceSoundOrder) {
    if (game.apRaceSoundSlots[slot] != nullptr) collector.AddSoundId(*game.apRaceSoundSlots[slot], false);
  }
  for (DWORD id : game.soundIds) collector.AddSoundId(id, false);

  // A pass of its own, before any type is collected. If the flag were cleared inside the next
  // loop, a type already reached through an earlier type's die item would lose it and be collected
  // again.
  for (int i = 0; i < iCount; ++i) pTypes[i].dwFlags2 &= ~kEntityTypePreloaded;
  for (int i = 0; i < iCount; ++i) {
    if (IsEntityTypeNeeded(pTypes[i], game)) CollectEntityType(collector, pTypes[i], game, pTypes, iCount);
  }
  for (int map = 0; map < game.iMapCount; ++map) CollectMap(collector, game);
  for (int i = 0; i < m_DynamicVisualSets.GetCount(); ++i) {
    // These sets belong to no type, so only the global switch decides whether they are dynamic.
    if (m_DynamicVisualSets[i] != nullptr) collector.AddVisualSet(*m_DynamicVisualSets[i], true, g_bLoadDynamic != 0);
  }
  for (int i = 0; i < m_DamageResistances.GetCount(); ++i) {
    SDamageResistanceTypeIcon& icon = m_DamageResistances.GetAt(i)->Icon;
    collector.AddTextureByIndex(icon.iTextureIndex, &icon.pTexture, &m_GuiSource, true);
  }
  const CCommandButtonRegistry* buttons = game.pCommandButtons;
  if (buttons == nullptr) {
    // Falls back to the buttons of the entity type table. If the tables are of another kind, the
    // cast gives null and no buttons are registered.
    if (auto* table = dynamic_cast<CEntityTypeTable*>(GetEntityTypes())) buttons = &table->CommandButtons();
  }
  if (buttons != nullptr) {
    const CXxxDArray<SCommandButtonEntry*>& records = buttons->GetRecords();
    for (int i = 0; i < records.GetCount(); ++i)
      collector.AddTextureByIndex(records[i]->iImageIndexNormal, &records[i]->pImage, &m_GuiSource, true);
  }
  // The needed marks are read only while types are collected, so they can be released here but no
  // earlier.
  if (game.pUsage != nullptr) game.pUsage->ReleaseNeeded();

  const DWORD result = collector.LoadObjects();
  // On failure neither the coordinates are computed nor the map callback called.
  if (XxxFailed(result)) return result;
  for (int map = 0; map < game.iMapCount; ++map) {
    if (game.pServices != nullptr) ComputeTerrainTexCoords(*game.pServices);
    // Called once for each map in rising order, with the coordinates already computed if there are
    // services.
    if (game.pfnMapLoaded != nullptr) game.pfnMapLoaded(game.pMapContext, map);
  }
  return XXX_OK;
}

// Loads one object outside the preload and returns a new instance of it. If loading fails, an
// instance of the default object is returned instead; null comes back without services or a name,
// or when there is no default object either.
CW3ObjectInstance* CGameData::LoadObjectInstance(const char* pszName, LONG iAnimIndex) {
  IPreloadServices* services = g_pPreloadServices;
  if (services == nullptr || pszName == nullptr) return nullptr;
  services->SetTextureLevel(m_TextureLevels[0]);
  CW3Object* object = nullptr;
  const DWORD result = services->LoadObject(&object, pszName, &m_SeasonSource, g_bLoadDynamic != 0, &m_ParticleSource);
  const bool bLoaded = !XxxFailed(result) && object != nullptr;
  if (!bLoaded) object = services->GetDefaultObject();
  // The default object gets animation 0, because the index asked for belongs to the object that
  // did not load.
  CW3ObjectInstance* instance = object != nullptr ? services->AddInstance(object, bLoaded ? iAnimIndex : 0) : nullptr;
  // Comes after the instance is added, and only for an object that was loaded by this call.
  if (bLoaded) services->Realize(object);
  // Sets the level that was changed for the load to 1, after a failed load as well as after a good
  // one.
  services->SetTextureLevel(1);
  return instance;
}

/*
 * Turns the forces and player slots of a scenario's set-up into a chunk archive and reads them
 * back, along with each player's changes to the entity types. WritePlayerSetup writes options,
 * forces and then players; ReadPlayerSetup walks the same blocks, and its flags choose between
 * display names, the set-up itself and the type changes. Type changes are differences between a
 * player's own type table and the global one, so they are handled only for a record that has its
 * own table. After each player block, the action chains of his types in state 2 are parsed and the
 * weapons they name are disabled. The order of leaves matters, because the type of a slot resets
 * other fields and decides whether a race is taken.
 */
#include "world/scenario/PlayerSetup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "files/TextTable.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/RaceTable.h"
#include "world/entities/EntityTypes.h"
#include "world/map/MapChunkIo.h"
#include "world/math/FastMath.h"
#include "world/scenario/ScenarioChunkIo.h"

namespace {

// Leaves of a force block.
constexpr DWORD kForceName = 10;
constexpr DWORD kForceFirstMode = 20;
constexpr DWORD kForceFirstValue = 30;
constexpr DWORD kForcePlain = 40;
constexpr DWORD kForceSecondMode = 50;
constexpr DWORD kForceSecondValue = 60;

// Leaves of a player block.
constexpr DWORD kSetupName = 10;
constexpr DWORD kSetupType = 25;
constexpr DWORD kSetupSecondFlag = 29;
constexpr DWORD kSetupRace = 30;
constexpr DWORD kSetupAIScript = 31;
constexpr DWORD kSetupColor = 32;
constexpr DWORD kSetupFirstFlag = 33;
constexpr DWORD kSetupHumanPlayable = 34;
constexpr DWORD kSetupSlotValue = 35;
// The three AI parameters take the consecutive ids 36, 37 and 38, so the id minus this one is the
// index into aucAIParams.
constexpr DWORD kSetupAIParam0 = 36;
constexpr DWORD kSetupForce = 39;
constexpr DWORD kSetupTypeChange = 40;
constexpr DWORD kSetupLinked = 41;

// Leaves of an entity-type change.
constexpr DWORD kChangeIndex = 10;
constexpr DWORD kChangeAvailability = 20;
constexpr DWORD kChangeMaxHp = 30;
constexpr DWORD kChangeMaxMana = 40;
constexpr DWORD kChangeCost0 = 50;
constexpr DWORD kChangeCost1 = 60;
constexpr DWORD kChangeCost3 = 65;
constexpr DWORD kChangeBuildTime = 70;
constexpr DWORD kChangeArmour = 80;
constexpr DWORD kChangeRotateDelta = 90;
constexpr DWORD kChangeRotateMin = 100;
constexpr DWORD kChangeRunCost0 = 110;
constexpr DWORD kChangeRunCost1 = 120;
constexpr DWORD kChangeRunCost3 = 130;
constexpr DWORD kChangeRunWord = 140;
constexpr DWORD kChangeExtraAmount = 151;

// The resources a change carries: 0, 1 and 3.
constexpr int kCarriedResources[3] = {0, 1, 3};

// Decides which slots add to the count that ReadPlayerSetup returns; open and invalid slots do
// not.
bool IsCountedSlotType(DWORD type) {
  return type == kPlayerTypeHuman || type == kPlayerTypeSkirmishAI || type == kPlayerTypeCampaignAI ||
         type == kPlayerTypeHumanOnly;
}

bool IsHumanType(DWORD type) { return type == kPlayerTypeHuman || type == kPlayerTypeHumanOnly; }

template <typename T>
T ReadSetupValue(CChunkArchive& ar) {
  T value{};
  MapChunkReadValue(ar, value);
  return value;
}

// The shell whose costs and build time a change carries: the OnProduceShell
// for cType 1 and 8, the OnBuildShell for cType 2.
struct SCarriedCost {
  // Both pointers lead into the shell of the type and are set together or null together, so
  // testing pCost is enough before using pBuildTime.
  SResourceValues* pCost = nullptr;
  float* pBuildTime = nullptr;
};

// A type without the shell that its cType calls for, or of another cType, carries no cost and
// gives null pointers.
SCarriedCost CarriedCost(SEntityType& type) {
  if ((type.cType == 1 || type.cType == 8) && type.OnProduceShell)
    return {&type.OnProduceShell->resources, &type.OnProduceShell->fBuildTime};
  if (type.cType == 2 && type.OnBuildShell) return {&type.OnBuildShell->resources, &type.OnBuildShell->fBuildTime};
  return {};
}

// Lets const types share the choice above. The pointers returned are writable, so a caller that
// passes a const type must only read through them.
SCarriedCost CarriedCost(const SEntityType& type) { return CarriedCost(const_cast<SEntityType&>(type)); }

// Guards each access to resistances[0]; the flag alone is not enough, as the list may still be
// empty.
bool HasDamageTable(const SEntityType& type) {
  return type.onDamage.bHasResistances && !type.onDamage.resistances.empty();
}

// Only the first entry stands for the whole table; a type without a table counts as 0.
float DamageValue(const SEntityType& type) {
  return HasDamageTable(type) ? type.onDamage.resistances[0].fArmour : 0.0f;
}

// Run-time production values: written for cType 1 and 8.
const OnProduceShell* RunTimeShell(const SEntityType& type) {
  return (type.cType == 1 || type.cType == 8) ? type.OnProduceShell.get() : nullptr;
}

// An index outside the state list reads as 0, the state that counts as unchanged.
DWORD TypeState(const SPlayerRecord& record, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < record.adwTypeState.size()
             ? record.adwTypeState[static_cast<std::size_t>(index)]
             : 0;
}

// An index outside the list is dropped silently; the list is not grown here.
void SetTypeState(SPlayerRecord& record, int index, DWORD state) {
  if (index >= 0 && static_cast<std::size_t>(index) < record.adwTypeState.size())
    record.adwTypeState[static_cast<std::size_t>(index)] = state;
}

// Whether the player's table is a copy of his own (changes to the global
// table would reach every player).
bool HasOwnTypes(const SPlayerRecord& record) {
  return record.pEntityTypes != nullptr && record.pEntityTypes != g_pEntityTypes;
}

// Cuts the name to kPlayerSetupNameSize - 1 characters. strncpy fills the rest with zeros, so
// nothing of a longer earlier name remains, and the last byte is set by hand because strncpy
// leaves a full buffer without an end.
void CopyName(char (&target)[kPlayerSetupNameSize], const char* source) {
  std::strncpy(target, source, kPlayerSetupNameSize - 1);
  target[kPlayerSetupNameSize - 1] = '\0';
}

// Writes one block with the type's index and only the values that differ from the game's type. The
// tests here must match those of TypeDiffersFromDefault: a value tested only here would be lost
// when nothing else differs, and one tested only there would give a block that lacks it.
void WriteTypeChange(CChunkArchive& ar, const SPlayerRecord& record, int index, const SEntityType& type,
                     const SEntityType& game) {
  ar.BeginBlock(kSetupTypeChange);
  // The index goes first because ReadTypeChanges drops every leaf that comes before a good index.
  MapChunkWriteValue(ar, kChangeIndex, static_cast<DWORD>(index));
  const DWORD state = TypeState(record, index);
  // The stored number is not the state itself: state 2 is stored as 1 and any other non-zero state
  // as 2. ReadTypeChanges turns them back, so 1 gives state 2 and 2 gives state 1.
  if (state != 0) MapChunkWriteValue(ar, kChangeAvailability, static_cast<DWORD>(state == 2 ? 1 : 2));
  if (type.fP.MaxHp != game.fP.MaxHp) MapChunkWriteValue(ar, kChangeMaxHp, type.fP.MaxHp);
  if (type.fP.MaxMana != game.fP.MaxMana) MapChunkWriteValue(ar, kChangeMaxMana, type.fP.MaxMana);
  // When the game's type has no table its value counts as 0, so any other value of the player's
  // table is written.
  if (HasDamageTable(type) && DamageValue(type) != DamageValue(game))
    MapChunkWriteValue(ar, kChangeArmour, DamageValue(type));
  const SCarriedCost cost = CarriedCost(type);
  const SCarriedCost gameCost = CarriedCost(game);
  // Both types must have the shell; a cost that only one side has cannot be compared and is left
  // out.
  if (cost.pCost != nullptr && gameCost.pCost != nullptr) {
    const DWORD ids[3] = {kChangeCost0, kChangeCost1, kChangeCost3};
    for (int i = 0; i < 3; ++i) {
      const int r = kCarriedResources[i];
      if (cost.pCost->af[r] != gameCost.pCost->af[r]) MapChunkWriteValue(ar, ids[i], cost.pCost->af[r]);
    }
    // The build time is stored as the bit pattern of the float in a DWORD, and the reader converts
    // it back with FloatFromBits.
    if (*cost.pBuildTime != *gameCost.pBuildTime) MapChunkWriteValue(ar, kChangeBuildTime, FloatBits(*cost.pBuildTime));
  }
  const OnProduceShell* run = RunTimeShell(type);
  const OnProduceShell* gameRun = RunTimeShell(game);
  if (run != nullptr && gameRun != nullptr) {
    const DWORD ids[3] = {kChangeRunCost0, kChangeRunCost1, kChangeRunCost3};
    for (int i = 0; i < 3; ++i) {
      const int r = kCarriedResources[i];
      if (run->runTimeResources.af[r] != gameRun->runTimeResources.af[r])
        MapChunkWriteValue(ar, ids[i], run->runTimeResources.af[r]);
    }
    if (run->dwRunTime != gameRun->dwRunTime) MapChunkWriteValue(ar, kChangeRunWord, run->dwRunTime);
  }
  if (type.iRandomRotate_Delta != game.iRandomRotate_Delta)
    MapChunkWriteValue(ar, kChangeRotateDelta, static_cast<WORD>(type.iRandomRotate_Delta));
  if (type.iRandomRotate_RangeMin != game.iRandomRotate_RangeMin)
    MapChunkWriteValue(ar, kChangeRotateMin, static_cast<WORD>(type.iRandomRotate_RangeMin));
  // Compared with 0 and not with the game's type: any amount present counts as a change.
  if (type.fExtraAmount != 0.0f) MapChunkWriteValue(ar, kChangeExtraAmount, type.fExtraAmount);
  ar.EndBlock();
}

// Element kinds of an action-chain text that the marking reads.
constexpr int kChainKindSwitch = 10070;
constexpr int kChainKindWeapon = 10079;
constexpr int kChainKindList = 1000000;
// Nesting deeper than this is taken as a damaged text.
constexpr int kChainMaxDepth = 64;

// A recursive parser with one cursor over an action-chain text. An element is "#kind count" and
// its content; weapons are marked only below a switch element. In "#1000000 1 #10070 0 {0,0} {0,0}
// {0,0} #10079 0 {5,7} 2" the list holds one switch, the switch turns marking on, and the weapon
// element calls MarkWeapon(7, 2). Without the switch the same weapon element would be read but not
// marked.
class CActionMarker {
 public:
  // Keeps a reference to the record and a pointer into the text, so both must outlive the marker.
  CActionMarker(SPlayerRecord& record, const char* text) : m_Record(record), m_p(text) {}

  // One element at the cursor ("#kind count ..."); false when the text
  // ends early or does not read as an element.
  bool Element(bool marking, int depth) {
    // The outermost element has depth 0, so depth 64 is still read and 65 ends the parse. This
    // bounds the recursion on a text that nests without end.
    if (depth > kChainMaxDepth) return false;
    int kind = 0;
    int count = 0;
    if (!Scan("#%d %d %n", &kind, &count)) return false;
    // A switch has three number pairs, which are read only to move past them, and then exactly one
    // element; its count is not used. Marking stays on for everything nested in that element.
    if (kind == kChainKindSwitch) {
      DWORD a = 0, b = 0;
      for (int i = 0; i < 3; ++i)
        if (!Scan("{%u,%u} %n", &a, &b)) return false;
      return Element(true, depth + 1);
    }
    if (kind == kChainKindWeapon) {
      DWORD index = 0, uniqueId = 0, weapon = 0;
      if (!Scan("{%u,%u} %n", &index, &uniqueId) || !Scan("%u %n", &weapon)) return false;
      // The values are read even when marking is off, since the cursor must get past them to the
      // next element.
      if (marking) MarkWeapon(uniqueId, weapon);
      return true;
    }
    // A list must hold elements only, while other kinds may mix elements and plain words. A count
    // of 0 or less reads nothing and succeeds.
    for (int i = 0; i < count; ++i) {
      if (kind == kChainKindList || *m_p == '#') {
        if (!Element(marking, depth + 1)) return false;
        continue;
      }
      // A plain word is passed over with the white space after it.
      const char* start = m_p;
      while (*m_p != '\0' && std::isspace(static_cast<unsigned char>(*m_p)) == 0) ++m_p;
      while (*m_p != '\0' && std::isspace(static_cast<unsigned char>(*m_p)) != 0) ++m_p;
      // No progress means the text ended before the count was reached. Failing here also stops a
      // huge count from looping on at the end of the text.
      if (m_p == start) return false;
    }
    return true;
  }

 private:
  // sscanf at the cursor with a closing %n; the cursor moves past what it
  // read. False unless every value was read.
  template <typename... T>
  bool Scan(const char* format, T*... values) {
    // Stays 0 when sscanf stops before the closing %n. A missing "}" after two good numbers still
    // returns 2, and only this value shows that the format did not match to its end.
    int used = 0;
    const int read = std::sscanf(m_p, format, values..., &used);
    if (read != static_cast<int>(sizeof...(T)) || used <= 0) return false;
    m_p += used;
    return true;
  }

  // Sets the disabling flag on one weapon of the player's own type with this unique id; position
  // is the 0-based place in the shell's weapon list. Whatever cannot be found, or is not the
  // player's own, is passed over without an error.
  void MarkWeapon(DWORD uniqueId, DWORD position) {
    if (!HasOwnTypes(m_Record) || g_pEntityTypes == nullptr) return;
    // The same index is used in the player's and the game's table, so the smaller count is the
    // limit. Entries are numbered from 1 and the count itself is a valid index.
    const int count = std::min<int>(m_Record.wEntityTypeCount, g_wEntityTypeCount);
    for (int i = 1; i <= count; ++i) {
      SEntityType& type = m_Record.pEntityTypes[i];
      if (type.etiIndex.dwUniqueId != uniqueId) continue;
      // A shell the player shares with the game is not his to change.
      if (!type.AttackShell || type.AttackShell.get() == g_pEntityTypes[i].AttackShell.get()) return;
      // The position comes from the text and may lie past the end of the weapon list.
      if (position >= type.AttackShell->weapons.size()) return;
      SAttackWeapon& weapon = type.AttackShell->weapons[position];
      // A weapon the entry does not own is copied first and the flag goes on the copy; setting it
      // on the original would disable the weapon for whatever else refers to it.
      if (!weapon.OwnsWeapon()) {
        if (weapon.pWeapon == nullptr) return;
        weapon.TakePrivateCopy(*weapon.pWeapon, weapon.pOverride);
      }
      weapon.pOwnedWeapon->dwFlags |= kWeaponDisabledByScenario;
      return;
    }
  }

  SPlayerRecord& m_Record;
  const char* m_p;
};

}  // namespace

// ---------------------------------------------------------------- forces

void CScenarioForce::Apply(int pair) {
  // Brings one of the two values in line with its mode. Mode 0 forces 0; mode 1 turns 3 into 0 and
  // keeps the rest, so 2 stays 2; modes 2 and 3 turn 0 into 3 and keep the rest. Another mode
  // changes nothing. pair must be 0 or 1.
  DWORD& value = m_adwValue[pair];
  switch (m_adwMode[pair]) {
    case 0: value = 0; break;
    case 1:
      if (value == 3) value = 0;
      break;
    case 2:
    case 3:
      if (value == 0) value = 3;
      break;
    default: break;
  }
}

// Names are compared as text up to their end, so bytes left behind the terminator do not make two
// forces differ.
bool CScenarioForce::operator==(const CScenarioForce& other) const {
  return std::strcmp(m_strName, other.m_strName) == 0 && m_adwMode[0] == other.m_adwMode[0] &&
         m_adwMode[1] == other.m_adwMode[1] && m_adwValue[0] == other.m_adwValue[0] &&
         m_adwValue[1] == other.m_adwValue[1] && m_dwPlain == other.m_dwPlain;
}

void WriteForceRecord(CChunkArchive& ar, const CScenarioForce& force) {
  ar.BeginBlock(kPlayerSetupForce);
  WriteTextLeaf(ar, kForceName, force.m_strName);
  MapChunkWriteValue(ar, kForceFirstMode, force.GetFirstMode());
  MapChunkWriteValue(ar, kForceFirstValue, force.GetFirstValue());
  MapChunkWriteValue(ar, kForcePlain, force.GetPlainValue());
  MapChunkWriteValue(ar, kForceSecondMode, force.GetSecondMode());
  MapChunkWriteValue(ar, kForceSecondValue, force.GetSecondValue());
  ar.EndBlock();
}

// Leaves that are absent keep the force's present values, and nested blocks and unknown ids are
// passed over.
void ReadForceRecord(CChunkArchive& ar, CScenarioForce& force) {
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(ar, size)) return;
    switch (id) {
      case kForceName: ar.ReadString(force.m_strName); break;
      case kForceFirstMode: force.SetFirstMode(ReadSetupValue<DWORD>(ar)); break;
      case kForceFirstValue: force.SetFirstValue(ReadSetupValue<DWORD>(ar)); break;
      case kForcePlain: force.SetPlainValue(ReadSetupValue<DWORD>(ar)); break;
      case kForceSecondMode: force.SetSecondMode(ReadSetupValue<DWORD>(ar)); break;
      case kForceSecondValue: force.SetSecondValue(ReadSetupValue<DWORD>(ar)); break;
      default: break;
    }
  });
}

// ---------------------------------------------------------------- table

SPlayerSetupTable::SPlayerSetupTable(SPlayerRecord* records) : pRecords(records) { forces.emplace_back(); }

// Leaves one default force, not an empty list. ReadPlayerSetup fills that force from the first
// force block, and ApplySetupType can put slots into force 0.
void SPlayerSetupTable::ResetForces() {
  forces.assign(1, CScenarioForce());
  ucFirstOption = 0;
  ucSecondOption = 1;
}

// Gives a slot a type and resets the fields that do not go with it. The invalid type clears the
// whole set-up, force and colour included. Other types keep the colour, the flags and the slot
// values.
void SPlayerSetupTable::ApplySetupType(SPlayerRecord& record, DWORD type) const {
  SPlayerSetup& setup = record.setup;
  if (type == kPlayerTypeInvalid) {
    setup = SPlayerSetup();
    return;
  }
  setup.dwType = type;
  // The two AI types keep the name they have; other types take the name from the text table, with
  // slots counted from 1 in the key, so slot 0 looks up "Player.1.Name".
  if (type != kPlayerTypeSkirmishAI && type != kPlayerTypeCampaignAI) {
    const std::string key = "Player." + std::to_string(record.ucSlot + 1) + ".Name";
    CopyName(setup.szName, pTexts != nullptr ? pTexts->Lookup(key.c_str(), "") : "");
  }
  if (type != kPlayerTypeSkirmishAI) setup.iAIScript = kPlayerAIScriptNone;
  // Only a skirmish AI with the custom script keeps its parameters. The line above has already
  // cleared the script for other types.
  if (type != kPlayerTypeSkirmishAI || setup.iAIScript != kPlayerAIScriptCustom) {
    setup.aucAIParams[0] = 50;
    setup.aucAIParams[1] = 0;
    setup.aucAIParams[2] = 0;
  }
  // A campaign AI must have a definite race, so a negative one becomes race 0; other types may
  // keep a negative race.
  if (type == kPlayerTypeCampaignAI && setup.iRace < 0) setup.iRace = 0;
  // A slot without a force joins the first one. This depends on the force list, so the list must
  // be in place before types are applied.
  if (setup.iForce < 0 && !forces.empty()) setup.iForce = 0;
}

// ---------------------------------------------------------------- types

bool TypeDiffersFromDefault(const SPlayerRecord& record, int index, const SEntityType& type, const SEntityType& game) {
  // Any state but 0 is a change by itself, even when all the values equal the game's.
  if (TypeState(record, index) != 0) return true;
  if (type.fP.MaxHp != game.fP.MaxHp || type.fP.MaxMana != game.fP.MaxMana) return true;
  if (HasDamageTable(type) && DamageValue(type) != DamageValue(game)) return true;
  const SCarriedCost cost = CarriedCost(type);
  const SCarriedCost gameCost = CarriedCost(game);
  if (cost.pCost != nullptr && gameCost.pCost != nullptr) {
    for (int r : kCarriedResources)
      if (cost.pCost->af[r] != gameCost.pCost->af[r]) return true;
    if (*cost.pBuildTime != *gameCost.pBuildTime) return true;
  }
  const OnProduceShell* run = RunTimeShell(type);
  const OnProduceShell* gameRun = RunTimeShell(game);
  if (run != nullptr && gameRun != nullptr) {
    for (int r : kCarriedResources)
      if (run->runTimeResources.af[r] != gameRun->runTimeResources.af[r]) return true;
    if (run->dwRunTime != gameRun->dwRunTime) return true;
  }
  return type.iRandomRotate_Delta != game.iRandomRotate_Delta ||
         type.iRandomRotate_RangeMin != game.iRandomRotate_RangeMin || type.fExtraAmount != 0.0f;
}

// Makes a player's type carry the values of the source type, which is how a reset brings back the
// defaults. The state is passed separately because it is kept in the player record and not in the
// type. Shell values are copied only where both types have the shell.
void CopyTypeChanges(SPlayerRecord& record, int index, SEntityType& type, const SEntityType& source,
                     DWORD sourceState) {
  SetTypeState(record, index, sourceState);
  type.fP.SetMaxHp(source.fP.MaxHp);
  // The rescaling follows the new maximum, here and for mana below, as it does when the changes
  // are read from an archive.
  NEntityType::RescaleHp(type);
  type.fP.SetMaxMana(source.fP.MaxMana);
  NEntityType::RescaleMana(type);
  if (HasDamageTable(type) && HasDamageTable(source))
    type.onDamage.resistances[0].fArmour = source.onDamage.resistances[0].fArmour;
  const SCarriedCost cost = CarriedCost(type);
  const SCarriedCost sourceCost = CarriedCost(source);
  if (cost.pCost != nullptr && sourceCost.pCost != nullptr) {
    for (int r : kCarriedResources) cost.pCost->af[r] = sourceCost.pCost->af[r];
    *cost.pBuildTime = *sourceCost.pBuildTime;
  }
  const OnProduceShell* sourceRun = RunTimeShell(source);
  if (RunTimeShell(type) != nullptr && sourceRun != nullptr) {
    for (int r : kCarriedResources) type.OnProduceShell->runTimeResources.af[r] = sourceRun->runTimeResources.af[r];
    type.OnProduceShell->dwRunTime = sourceRun->dwRunTime;
  }
  type.iRandomRotate_Delta = source.iRandomRotate_Delta;
  type.iRandomRotate_RangeMin = source.iRandomRotate_RangeMin;
  // Cleared and not copied, since any amount but 0 would make the type count as changed again.
  type.fExtraAmount = 0.0f;
}

// Reads a block as a sequence: an index leaf selects a type and the leaves after it change that
// type until the next index. One block can therefore change several types. The values are written
// straight into the table passed in, so the caller must make sure it is the player's own.
void ReadTypeChanges(CChunkArchive& ar, SPlayerRecord& record, SEntityType* types, WORD count,
                     PFN_SETUPEXTRAAMOUNT pfnExtraAmount) {
  SEntityType* type = nullptr;
  int index = -1;
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(ar, size)) return;
    if (id == kChangeIndex) {
      // An index outside the table selects nothing: the changes that follow
      // are passed over until a good index comes.
      const DWORD at = ReadSetupValue<DWORD>(ar);
      // Valid indexes run from 1 to count inclusive, so the table needs count + 1 entries; index 0
      // is refused.
      const bool good = types != nullptr && at >= 1 && at <= count;
      type = good ? &types[at] : nullptr;
      index = good ? static_cast<int>(at) : -1;
      return;
    }
    if (type == nullptr) return;
    switch (id) {
      case kChangeAvailability: {
        const DWORD flags = ReadSetupValue<DWORD>(ar);
        // The bits are tested in order, so a value of 3 gives state 2. With neither bit set the
        // state stays as it was.
        if ((flags & 0x01) != 0) {
          SetTypeState(record, index, 2);
        } else if ((flags & 0x02) != 0) {
          SetTypeState(record, index, 1);
        }
        break;
      }
      case kChangeMaxHp:
        type->fP.SetMaxHp(ReadSetupValue<float>(ar));
        NEntityType::RescaleHp(*type);
        break;
      case kChangeMaxMana:
        type->fP.SetMaxMana(ReadSetupValue<float>(ar));
        NEntityType::RescaleMana(*type);
        break;
      case kChangeCost0:
      case kChangeCost1:
      case kChangeCost3:
      case kChangeBuildTime: {
        const SCarriedCost cost = CarriedCost(*type);
        // A type without the matching shell has no place for the value, and the leaf is skipped.
        if (cost.pCost == nullptr) break;
        if (id == kChangeBuildTime) {
          *cost.pBuildTime = FloatFromBits(ReadSetupValue<DWORD>(ar));
        } else {
          // Maps the leaf id to the resource: 50 to 0, 60 to 1 and 65 to 3. Resource 2 is not
          // carried.
          cost.pCost->af[id == kChangeCost0 ? 0 : id == kChangeCost1 ? 1 : 3] = ReadSetupValue<float>(ar);
        }
        break;
      }
      case kChangeRunCost0:
      case kChangeRunCost1:
      case kChangeRunCost3:
      case kChangeRunWord: {
        // Only producers of cType 8 take the run-time values back.
        if (type->cType != 8 || !type->OnProduceShell) break;
        OnProduceShell& shell = *type->OnProduceShell;
        if (id == kChangeRunWord) {
          shell.dwRunTime = ReadSetupValue<DWORD>(ar);
        } else {
          shell.runTimeResources.af[id == kChangeRunCost0   ? 0
                                    : id == kChangeRunCost1 ? 1
                                                            : 3] = ReadSetupValue<float>(ar);
        }
        break;
      }
      case kChangeArmour: {
        const float value = ReadSetupValue<float>(ar);
        // The one stored value goes into every entry of the table, though it was taken from the
        // first; an empty table takes nothing.
        for (SDamageResistance& entry : type->onDamage.resistances) entry.fArmour = value;
        break;
      }
      case kChangeRotateDelta: type->iRandomRotate_Delta = ReadSetupValue<WORD>(ar); break;
      case kChangeRotateMin: type->iRandomRotate_RangeMin = ReadSetupValue<WORD>(ar); break;
      case kChangeExtraAmount: {
        const float amount = ReadSetupValue<float>(ar);
        // The amount goes with the player's own copy of type 87, which
        // keeps it for the next writing of the set-up.
        const WORD at = GetEntityTypeIndexByUniqueId(kSetupExtraAmountType);
        SEntityType* own = at >= 1 && at <= count ? &types[at] : nullptr;
        if (own != nullptr && HasOwnTypes(record)) own->fExtraAmount = amount;
        // Called even when the table has no such type, so the function must accept a null type.
        if (pfnExtraAmount != nullptr) pfnExtraAmount(record, own, amount);
        break;
      }
      default: break;
    }
  });
}

// Returns false for a null text or one that does not parse. Weapons marked before the damaged
// place stay marked.
bool MarkActionsOfChainText(SPlayerRecord& record, const char* text) {
  if (text == nullptr) return false;
  CActionMarker marker(record, text);
  return marker.Element(false, 0);
}

// Needs the type states already set, so it runs after the player's record has been read. Only
// cType 8 types in state 2 with a chain to run on finishing are looked at.
void MarkDisabledActions(const SPlayerSetupTable& table, SPlayerRecord& record) {
  if (table.pfnChainText == nullptr || !HasOwnTypes(record)) return;
  for (int i = 1; i <= record.wEntityTypeCount; ++i) {
    const SEntityType& type = record.pEntityTypes[i];
    if (type.cType != 8 || TypeState(record, i) != 2 || !type.OnProduceShell) continue;
    const LONG chain = type.OnProduceShell->OnFinish.pTgAction.iIndex;
    // A chain index of 0 means no chain. The result is ignored: a text that does not parse ends
    // only its own marking, and the loop goes on with the next type.
    if (chain != 0) MarkActionsOfChainText(record, table.pfnChainText(chain));
  }
}

// ---------------------------------------------------------------- players

void WritePlayerRecord(CChunkArchive& ar, const SPlayerSetupTable& table, const SPlayerRecord& record) {
  const SPlayerSetup& setup = record.setup;
  ar.BeginBlock(kPlayerSetupPlayer);
  // Only AI slots store a name, as the others get theirs from the text table when the type is
  // applied. It may stand before the type leaf because applying an AI type leaves the name alone.
  if (setup.dwType == kPlayerTypeSkirmishAI || setup.dwType == kPlayerTypeCampaignAI) {
    char name[kPlayerSetupNameSize];
    CopyName(name, setup.szName);
    WriteTextLeaf(ar, kSetupName, name);
  }
  MapChunkWriteValue(ar, kSetupType, setup.dwType);
  // In memory the race is a position in the race table, while the stream holds its unique id,
  // which does not depend on the table's order. A position the table does not know is written as
  // -1; without a table the position itself is written.
  LONG race = setup.iRace;
  if (race >= 0 && table.pRaces != nullptr) {
    const SRace* known = table.pRaces->GetAt(race);
    race = known != nullptr ? static_cast<LONG>(known->dwUniqueId) : -1;
  }
  MapChunkWriteValue(ar, kSetupRace, race);
  MapChunkWriteValue(ar, kSetupAIScript, setup.iAIScript);
  MapChunkWriteValue(ar, kSetupColor, setup.iColor);
  MapChunkWriteValue(ar, kSetupFirstFlag, setup.ucFirstFlag);
  MapChunkWriteValue(ar, kSetupHumanPlayable, setup.ucHumanPlayable);
  MapChunkWriteValue(ar, kSetupSecondFlag, setup.ucSecondFlag);
  if (setup.dwLinkedId != 0) MapChunkWriteValue(ar, kSetupLinked, setup.dwLinkedId);
  if (setup.iAIScript == kPlayerAIScriptCustom)
    for (DWORD i = 0; i < 3; ++i) MapChunkWriteValue(ar, kSetupAIParam0 + i, setup.aucAIParams[i]);
  if (setup.iForce >= 0) MapChunkWriteValue(ar, kSetupForce, setup.iForce);
  // Every value goes out under the same id, so only the order tells them apart, and the reader
  // fills the array in that order.
  for (DWORD value : setup.adwSlotValues) MapChunkWriteValue(ar, kSetupSlotValue, value);
  if (HasOwnTypes(record) && g_pEntityTypes != nullptr) {
    const int count = std::min<int>(record.wEntityTypeCount, g_wEntityTypeCount);
    // Types 1 and 2 are left out; ResetPlayerSetup starts at 3 as well.
    for (int i = 3; i <= count; ++i)
      if (TypeDiffersFromDefault(record, i, record.pEntityTypes[i], g_pEntityTypes[i]))
        WriteTypeChange(ar, record, i, record.pEntityTypes[i], g_pEntityTypes[i]);
  }
  ar.EndBlock();
}

// One leaf can feed two places: the apply flag fills record.setup, while the names flag fills the
// display name and the slot type. Leaves are applied in stream order, and later ones build on the
// type that was read before them.
void ReadPlayerRecord(CChunkArchive& ar, SPlayerSetupTable& table, SPlayerRecord& record, DWORD flags, int* counter) {
  SPlayerSetup& setup = record.setup;
  const bool names = (flags & kPlayerSetupApplyNames) != 0;
  const bool apply = (flags & kPlayerSetupApplySetup) != 0;
  int slotValue = 0;
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    const bool block = MapChunkIsBlock(ar, size);
    if (id == kSetupTypeChange) {
      // Changes are taken only when asked for, for an existing player with a table of his own.
      // Without the last test they would go into the global table and reach every player.
      if (block && (flags & kPlayerSetupApplyTypes) != 0 && (record.dwFlags & kPlayerFlagExisting) != 0 &&
          HasOwnTypes(record))
        ReadTypeChanges(ar, record, record.pEntityTypes, record.wEntityTypeCount, table.pfnExtraAmount);
      return;
    }
    if (block) return;
    if (id == kSetupName) {
      if (!names && !apply) return;
      // The buffer starts zeroed and its last byte is set again after the read, so a short name
      // and one that fills the buffer both end properly.
      char name[kPlayerSetupNameSize] = {};
      ar.ReadDataTo(name, kPlayerSetupNameSize);
      name[kPlayerSetupNameSize - 1] = '\0';
      if (apply) CopyName(setup.szName, name);
      if (names) record.strDisplayName = name;
      return;
    }
    if (id == kSetupType) {
      if (!names && !apply) return;
      DWORD type = ReadSetupValue<DWORD>(ar);
      // Slots 12 and 13 cannot be human: a human type stored there becomes a skirmish AI, which is
      // also what gets applied and counted.
      if (IsHumanType(type) && (record.ucSlot == 12 || record.ucSlot == 13)) type = kPlayerTypeSkirmishAI;
      if (apply) table.ApplySetupType(record, type);
      // An open slot is recorded as invalid in the running record, while the set-up keeps it as
      // open.
      if (names) record.dwSlotType = type == kPlayerTypeOpen ? kPlayerTypeInvalid : type;
      if (counter != nullptr && IsCountedSlotType(type)) ++*counter;
      return;
    }
    if (id == kSetupLinked) {
      const DWORD linked = ReadSetupValue<DWORD>(ar);
      // Read whatever the flags are. The id is kept only if the installed function finds it;
      // without that function the link becomes 0.
      setup.dwLinkedId = table.pfnFindLinked != nullptr && table.pfnFindLinked(linked) ? linked : 0;
      return;
    }
    if (!apply) return;
    switch (id) {
      case kSetupSecondFlag: setup.ucSecondFlag = ReadSetupValue<BYTE>(ar); break;
      case kSetupAIScript: setup.iAIScript = ReadSetupValue<LONG>(ar); break;
      case kSetupFirstFlag: setup.ucFirstFlag = ReadSetupValue<BYTE>(ar); break;
      case kSetupAIParam0:
      case kSetupAIParam0 + 1:
      case kSetupAIParam0 + 2: setup.aucAIParams[id - kSetupAIParam0] = ReadSetupValue<BYTE>(ar); break;
      case kSetupRace: {
        const LONG race = ReadSetupValue<LONG>(ar);
        // A negative race is stored as it is. Any other needs a valid type, so the type leaf has
        // to come before this one, as the writer puts it; for an invalid slot the race is left
        // alone.
        if (race < 0) {
          setup.iRace = race;
        } else if (setup.dwType != kPlayerTypeInvalid) {
          setup.iRace = table.pRaces != nullptr ? table.pRaces->FindByUniqueId(static_cast<DWORD>(race)) : race;
        }
        break;
      }
      case kSetupColor: {
        const LONG color = ReadSetupValue<LONG>(ar);
        // With a colour count of 8, colour 7 is kept and 8 becomes -1. A negative count means that
        // no upper limit applies.
        setup.iColor = color < 0 || (table.iColorCount >= 0 && color >= table.iColorCount) ? -1 : color;
        break;
      }
      case kSetupHumanPlayable:
        setup.ucHumanPlayable = ReadSetupValue<BYTE>(ar);
        // A slot open to humans must have a human type. Applying it here replaces the name, script
        // and AI parameters read so far; leaves that follow still take effect.
        if (setup.ucHumanPlayable != 0 && !IsHumanType(setup.dwType)) table.ApplySetupType(record, kPlayerTypeHuman);
        break;
      case kSetupSlotValue:
        // Values beyond the array's size are ignored.
        if (slotValue < kPlayerSetupSlotValues) setup.adwSlotValues[slotValue++] = ReadSetupValue<DWORD>(ar);
        break;
      case kSetupForce: {
        // A position outside the force list leaves the slot's force as it is.
        const LONG force = ReadSetupValue<LONG>(ar);
        if (force >= 0 && static_cast<std::size_t>(force) < table.forces.size()) setup.iForce = force;
        break;
      }
      default: break;
    }
  });
}

void ResetPlayerSetup(SPlayerSetupTable& table, const SEntityType* source, WORD sourceCount, bool resetForces,
                      bool resetTypes) {
  // Done before the slots, because applying a type looks at the force list to choose a force.
  if (resetForces) table.ResetForces();
  for (int slot = 0; slot < kPlayerSetupReadPlayers; ++slot) {
    SPlayerRecord& record = table.pRecords[slot];
    // Saved before the set-up is cleared, since it decides whether the slot was in use. A used
    // slot becomes human when resetTypes is set; otherwise the slot keeps the default set-up.
    const DWORD type = record.setup.dwType;
    record.setup = SPlayerSetup();
    if (resetTypes && type != kPlayerTypeInvalid) table.ApplySetupType(record, kPlayerTypeHuman);
    // Without a table of his own the player has no changes to undo, and writing would alter the
    // global types.
    if (source == nullptr || !HasOwnTypes(record)) continue;
    const int count = std::min<int>(record.wEntityTypeCount, sourceCount);
    for (int i = 3; i <= count; ++i) CopyTypeChanges(record, i, record.pEntityTypes[i], source[i], 0);
  }
}

// ---------------------------------------------------------------- block

std::vector<BYTE> WritePlayerSetup(const CScenario* /*pScenario*/, const SPlayerSetupTable& table,
                                   BYTE ucScenarioOption) {
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CChunkArchive ar(&stream);
  ar.WriteHeader();
  MapChunkWriteValue(ar, kPlayerSetupScenarioOption, ucScenarioOption);
  MapChunkWriteValue(ar, kPlayerSetupFirstOption, table.ucFirstOption);
  MapChunkWriteValue(ar, kPlayerSetupSecondOption, table.ucSecondOption);
  // Forces go before players because the reader checks a player's force against the forces it has
  // read by then. Written later, a force such as 2 would be refused while the list still held one
  // entry.
  for (const CScenarioForce& force : table.forces) WriteForceRecord(ar, force);
  for (int slot = 0; slot < kPlayerSetupWrittenPlayers; ++slot) WritePlayerRecord(ar, table, table.pRecords[slot]);
  // The archive is closed before the buffer is taken, so that the bytes are complete. They are
  // then copied, since the stream ends with this function.
  ar.Close();
  const BYTE* bytes = stream.GetBuffer();
  return std::vector<BYTE>(bytes, bytes + stream.GetSize());
}

DWORD ReadPlayerSetup(BYTE* pScenarioOption, const void* pData, DWORD dwSize, SPlayerSetupTable& table, DWORD flags,
                      int* slotCount) {
  // The stream takes its size as an int, so anything above 0x7FFFFFFF is refused before the cast
  // could make it negative.
  if (pData == nullptr || dwSize > 0x7FFFFFFFu) return XXX_E_BADFORMAT;
  CMemoryStream stream;
  stream.OpenRead(pData, static_cast<int>(dwSize));
  CChunkArchive ar(&stream);
  // Counted locally and handed over only at the end, so the caller's slotCount is untouched when
  // reading fails.
  int counted = 0;
  try {
    if (ar.ReadHeader()) return XXX_E_BADFORMAT;
    int forcesRead = 0;
    int playersRead = 0;
    MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
      const bool block = MapChunkIsBlock(ar, size);
      if (id == kPlayerSetupForce) {
        if (!block || (flags & kPlayerSetupApplySetup) == 0) return;
        // The first force block goes into the list's last force; each later
        // one into a new force appended to the list.
        if (forcesRead++ > 0 || table.forces.empty()) table.forces.emplace_back();
        ReadForceRecord(ar, table.forces.back());
        return;
      }
      if (id == kPlayerSetupPlayer) {
        // Blocks are matched to slots by their order alone: the first goes to slot 0, the second
        // to slot 1. Blocks past kPlayerSetupReadPlayers are ignored.
        if (!block || playersRead >= kPlayerSetupReadPlayers) return;
        SPlayerRecord& record = table.pRecords[playersRead++];
        ReadPlayerRecord(ar, table, record, flags, &counted);
        // Must follow the record, because it looks for the type states that the record's type
        // changes have just set.
        MarkDisabledActions(table, record);
        return;
      }
      if (block) return;
      switch (id) {
        case kPlayerSetupScenarioOption:
          if (pScenarioOption != nullptr) MapChunkReadValue(ar, *pScenarioOption);
          break;
        case kPlayerSetupFirstOption:
          if ((flags & kPlayerSetupApplyNames) != 0) MapChunkReadValue(ar, table.ucFirstOption);
          break;
        case kPlayerSetupSecondOption:
          if ((flags & kPlayerSetupApplyNames) != 0) MapChunkReadValue(ar, table.ucSecondOption);
          break;
        default: break;
      }
    });
  } catch (CXxxCException& e) {
    // Damage found midway leaves what was read before it in the table. A code that does not read
    // as a failure (not negative as a LONG) is replaced, so the caller cannot take a broken read
    // for success.
    const DWORD code = e.GetCode();
    return static_cast<LONG>(code) < 0 ? code : XXX_E_BADFORMAT;
  }
  if (slotCount != nullptr) *slotCount = counted;
  return XXX_OK;
}

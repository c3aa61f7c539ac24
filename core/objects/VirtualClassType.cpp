// The class-type registry of the persistent classes and its fixed name table.
#include "core/objects/VirtualClassType.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/BuildVariant.h"

// Constant initialisation matters here: constructors of static objects in other modules may append
// records before any dynamic initialisation of this module has run, and a later initialisation
// would wipe their links. The list starts unsorted, so the first lookup by position sorts it. The
// links and the count change together in Append and Remove, and first and last are both null
// exactly when the list is empty.
constinit CVirtualClassType::SControl g_VirtualClassTypes = {0, nullptr, nullptr, false};

// Every persistent class of the program, in identifier order. Saved games,
// replays and network messages store positions in this list: a name is never
// removed, renamed or added without making older data unreadable.
const char* const g_apszVirtualClassNames[kXxxVirtualClassNameCount] = {
    "CAIArmyComposition",  // 0
    "CAIArmyDestination",  // 1
    "CAIArmyTransporterDestination",  // 2
    "CAIBasePlan",  // 3
    "CAIBasePlan::CNode",  // 4
    "CAIChain",  // 5
    "CAIChainElement",  // 6
    "CAIClass",  // 7
    "CAIE_World::CPowersInRange::CNode",  // 8
    "CAIFieldExpSpots::CSpot",  // 9
    "CAIFieldExpSpots::CSpot::CField",  // 10
    "CAILocation",  // 11
    "CAIMassObject",  // 12
    "CAIPBasePlan",  // 13
    "CAIPReference",  // 14
    "CAIP_Army",  // 15
    "CAIP_Base",  // 16
    "CAIP_BaseEnemy",  // 17
    "CAIP_BasePNeutral",  // 18
    "CAIP_BasePlan",  // 19
    "CAIP_Chat",  // 20
    "CAIP_Chat::CChatLine",  // 21
    "CAIP_Chat::CProChatLine",  // 22
    "CAIP_Military",  // 23
    "CAIP_ResMgr",  // 24
    "CAIP_Team",  // 25
    "CAIPlan",  // 26
    "CAIPlan_Build",  // 27
    "CAIPlan_Produce",  // 28
    "CAIProduceQueue",  // 29
    "CAIProduceQueue::CNode",  // 30
    "CAISchedule",  // 31
    "CAISchedule_Build",  // 32
    "CAISchedule_BuildingUpgrade",  // 33
    "CAISchedule_DaravEzazEyeTower",  // 34
    "CAISchedule_DaravezazSummoner",  // 35
    "CAISchedule_HordeSupply1",  // 36
    "CAISchedule_HumanHousing1",  // 37
    "CAISchedule_MaintainCapacity",  // 38
    "CAISchedule_Research",  // 39
    "CAISchedule_UpgradeLine",  // 40
    "CAIStrategy",  // 41
    "CAIStrategyCenter",  // 42
    "CAITactics",  // 43
    "CAITactics_Army",  // 44
    "CAITactics_ArmyCompositionControl",  // 45
    "CAITactics_ArmyDestination",  // 46
    "CAITactics_Army_BaseDefend1",  // 47
    "CAITactics_Army_Detector",  // 48
    "CAITactics_Army_Drop",  // 49
    "CAITactics_Army_Heal",  // 50
    "CAITactics_Army_HealTemple",  // 51
    "CAITactics_Army_KamikazeAttack",  // 52
    "CAITactics_Army_OccupyPNeutral",  // 53
    "CAITactics_Army_Rush",  // 54
    "CAITactics_Army_Strategic1",  // 55
    "CAITactics_AutoCast",  // 56
    "CAITactics_BaseDefense",  // 57
    "CAITactics_Build",  // 58
    "CAITactics_Campaign_Army",  // 59
    "CAITactics_Campaign_ArmyDefend",  // 60
    "CAITactics_Campaign_ArmyDropAttack",  // 61
    "CAITactics_Campaign_ArmyPatrol",  // 62
    "CAITactics_Campaign_ArmyPatrol::CLocation",  // 63
    "CAITactics_Campaign_ArmyProtectGroup",  // 64
    "CAITactics_Campaign_AttackArmy",  // 65
    "CAITactics_Campaign_MaintainBase",  // 66
    "CAITactics_Campaign_MaintainHeadRoomBase",  // 67
    "CAITactics_Campaign_Military1",  // 68
    "CAITactics_Campaign_Produce1",  // 69
    "CAITactics_CooperativeSpell",  // 70
    "CAITactics_Daravezaz_HeadRoom",  // 71
    "CAITactics_Daravezaz_Multi1",  // 72
    "CAITactics_DarkWorkerProtect",  // 73
    "CAITactics_DetectorControl",  // 74
    "CAITactics_DimensionGate",  // 75
    "CAITactics_DropControl",  // 76
    "CAITactics_General_Campaign1",  // 77
    "CAITactics_GuideCritters",  // 78
    "CAITactics_Horde_Multi1",  // 79
    "CAITactics_HumanWorkerProtect",  // 80
    "CAITactics_Human_Multi5",  // 81
    "CAITactics_IslandExp2",  // 82
    "CAITactics_Military",  // 83
    "CAITactics_Military_Skirmish2",  // 84
    "CAITactics_NeutralMonsterGroup",  // 85
    "CAITactics_NeutralMonsterGroup::CNode",  // 86
    "CAITactics_PassiveRebuild",  // 87
    "CAITactics_PlaneShift",  // 88
    "CAITactics_Resource",  // 89
    "CAITactics_Resource1",  // 90
    "CAITactics_Schedule",  // 91
    "CAITactics_SimulateBattle",  // 92
    "CAITactics_SimulateBattle::CTeam",  // 93
    "CAITactics_Skirmish",  // 94
    "CAITactics_SkirmishExpand1",  // 95
    "CAIThink",  // 96
    "CGSCTF::CFlag",  // 97
    "CGSCTF::CForce",  // 98
    "CGSCTF::CPole",  // 99
    "CGSReplay::CNode",  // 100
    "CMindLog::CCut",  // 101
    "CMindLog::CEntry",  // 102
    "CMindLog::CRate",  // 103
    "CMindLog::CStep",  // 104
    "CMindLog::CStepBack",  // 105
    "CResourceRequest",  // 106
    "CSpellAction",  // 107
    "CSpellAction_AddResource",  // 108
    "CSpellAction_AntiMagic",  // 109
    "CSpellAction_AttackMe",  // 110
    "CSpellAction_BeaconDimensionGate",  // 111
    "CSpellAction_BoroGoblin",  // 112
    "CSpellAction_BoroGoblinForm",  // 113
    "CSpellAction_BoulderRoll",  // 114
    "CSpellAction_BrutalTempest",  // 115
    "CSpellAction_ClientShapeShiftBack",  // 116
    "CSpellAction_ConditionExecute",  // 117
    "CSpellAction_CorrosiveBreath",  // 118
    "CSpellAction_CurseTree",  // 119
    "CSpellAction_Demolition",  // 120
    "CSpellAction_DieOnTouch",  // 121
    "CSpellAction_Enchant",  // 122
    "CSpellAction_GiveResource",  // 123
    "CSpellAction_Grasp",  // 124
    "CSpellAction_HasMaxMana",  // 125
    "CSpellAction_HpChange",  // 126
    "CSpellAction_IncreaseBlade",  // 127
    "CSpellAction_Infest",  // 128
    "CSpellAction_Kill",  // 129
    "CSpellAction_Landing",  // 130
    "CSpellAction_LaunchSuperWeapon",  // 131
    "CSpellAction_LifeLink",  // 132
    "CSpellAction_ManaChange",  // 133
    "CSpellAction_ManaCheck",  // 134
    "CSpellAction_MultiCaster",  // 135
    "CSpellAction_PercentDamage",  // 136
    "CSpellAction_PickUpBlade",  // 137
    "CSpellAction_Resurrect",  // 138
    "CSpellAction_Scavenge",  // 139
    "CSpellAction_ShapeShift",  // 140
    "CSpellAction_ShapeShiftBack",  // 141
    "CSpellAction_SpellSteal",  // 142
    "CSpellAction_StartTrap",  // 143
    "CSpellAction_TargetMapDepend",  // 144
    "CSpellAction_ToggleStoneForm",  // 145
    "CSpellAction_VerticalSight",  // 146
    "CSpellAction_WormDig",  // 147
    "CSpellAction_WormDiging",  // 148
    "CSpellDarkElfCurseAttack",  // 149
    "CSpellDimensionGate",  // 150
    "CSpellEntity",  // 151
    "CSpellGasForm",  // 152
    "CSpellGuardianRune",  // 153
    "CSpellHolder",  // 154
    "CSpellManaBurn",  // 155
    "CSpellMeteorShower",  // 156
    "CSpellOgreBumm",  // 157
    "CSpellRaiseSkeleton",  // 158
    "CSpellResurrection",  // 159
    "CSpellWorkerToWarrior",  // 160
    "CSpell_ExtSettleItem",  // 161
    "CSpell_ProtectionShield_Action",  // 162
    "CSpell_Sacrifice",  // 163
    "CSpell_SettleEffect",  // 164
    "CSpell_SettleItem",  // 165
    "CSpell_SpellAura",  // 166
    "CSpell_SummonEntity",  // 167
    "CSuperWeapon",  // 168
    "CSuperWeaponControl",  // 169
    "CSvMsg",  // 170
    "CSvMsg_1Entity1Param",  // 171
    "CToggleSpellAction",  // 172
    "CToggleSpellAction_AddActionToAttack",  // 173
    "CToggleSpellAction_AddHp",  // 174
    "CToggleSpellAction_AddMana",  // 175
    "CToggleSpellAction_AttackModifier",  // 176
    "CToggleSpellAction_AttackSpeed",  // 177
    "CToggleSpellAction_BoroGoblined",  // 178
    "CToggleSpellAction_DEMAmulett",  // 179
    "CToggleSpellAction_DamageModify",  // 180
    "CToggleSpellAction_DamageResistance",  // 181
    "CToggleSpellAction_Detector",  // 182
    "CToggleSpellAction_EntityModifier",  // 183
    "CToggleSpellAction_Grasped",  // 184
    "CToggleSpellAction_Heal",  // 185
    "CToggleSpellAction_HitPoint",  // 186
    "CToggleSpellAction_Invisibility",  // 187
    "CToggleSpellAction_KillCarrier",  // 188
    "CToggleSpellAction_MentalStrike",  // 189
    "CToggleSpellAction_MoveSpeed",  // 190
    "CToggleSpellAction_MoveTerrain",  // 191
    "CToggleSpellAction_RemoveItemOn",  // 192
    "CToggleSpellAction_SettleItem",  // 193
    "CToggleSpellAction_ShareEntityVision",  // 194
    "CToggleSpellAction_SightRange",  // 195
    "CToggleSpellAction_TrapDoorDeath",  // 196
    "_EntityTriggerElement",  // 197
    "_InternalVCE",  // 198
    "_TAE_EradicateEntity",  // 199
    "_TAE_KillEntity",  // 200
    "_TAE_StandardHpModify",  // 201
    "_TgActElement",  // 202
    "_TgActionChain",  // 203
    "_VElementChain",  // 204
    "_VirtualStruct",  // 205
};

namespace {

// Creators that modules bound by name; constant-initialised, so the static
// objects may register in any order.
constinit CVirtualClassCreator* g_pFirstCreator = nullptr;

// Raw storage for the table's records, filled by placement new. The records are never destroyed,
// so pointers to them stay valid until the process ends, whatever order static objects are torn
// down in. A row is as large as a record, which keeps each row aligned.
alignas(CVirtualClassType) unsigned char g_abTableRecords[kXxxVirtualClassNameCount]
                                                         [sizeof(CVirtualClassType)];
bool g_bTableRegistered = false;

// The editor's build registers only the chain classes of the core (the
// game's build does not call it).
[[maybe_unused]] bool InEditorRegistry(const char* name) {
  return std::strcmp(name, "_InternalVCE") == 0 || std::strcmp(name, "_VElementChain") == 0 ||
         std::strcmp(name, "_VirtualStruct") == 0;
}

// Builds the records of the name table once, ahead of any other registration.
void RegisterNameTable() {
  if (g_bTableRegistered) return;
  // Set before the loop because the constructor of each record calls this function again; with the
  // flag still false that call would recurse without end.
  g_bTableRegistered = true;
  for (int i = 0; i < kXxxVirtualClassNameCount; ++i) {
    if constexpr (kXxxEditorBuild) {
      // A skipped name leaves its row unbuilt and takes no position. With only these three names
      // registered, _VirtualStruct gets position 2 here against 205 in the full table, so
      // identifiers do not carry over between the two builds.
      if (!InEditorRegistry(g_apszVirtualClassNames[i])) continue;
    }
    // The constructor links the record into the registry. Its creator stays null until a module's
    // binding for the name is applied, and until then the class can be named but not loaded.
    new (g_abTableRecords[i]) CVirtualClassType(g_apszVirtualClassNames[i], nullptr);
  }
}

// Byte-by-byte comparison as signed characters; a prefix is smaller.
bool NameLess(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The signed cast fixes the order whether plain char is signed or not. Upper case sorts before
    // the underscore and lower case after it, so CAIPReference (14) precedes CAIP_Army (15), and
    // CAIPlan (26) follows both. The terminating 0 is below any ASCII character, which puts
    // CAIBasePlan ahead of CAIBasePlan::CNode.
    const signed char ca = static_cast<signed char>(*a);
    const signed char cb = static_cast<signed char>(*b);
    if (ca != cb) return ca < cb;
    if (ca == 0) return false;
  }
}

// A name without a record is passed over silently, as happens to the creators of classes the
// editor's build leaves out. Where several records share the name, only the first gets the
// creator.
void BindCreator(CVirtualClassCreator* binding) {
  CVirtualClassType* type = g_VirtualClassTypes.Find(binding->name);
  if (type != nullptr) type->creator = binding->creator;
}

}  // namespace

// The table's records go in first, so a record that a module adds under the same name comes behind
// the table's and is not the one found by name. The name is kept as a pointer and no destructor
// unlinks the record, so both must live as long as the registry is used.
CVirtualClassType::CVirtualClassType(const char* name, PFN_VIRTUALCREATOR creator)
    : next(nullptr), prev(nullptr), name(name), creator(creator) {
  RegisterNameTable();
  g_VirtualClassTypes.Append(this);
}

void CVirtualClassType::SControl::Append(CVirtualClassType* type) {
  type->next = nullptr;
  type->prev = last;
  if (last != nullptr) {
    last->next = type;
  } else {
    first = type;
  }
  last = type;
  ++count;
  // The new record sits at the end whatever its name, so the next lookup by position has to sort
  // again. A new name that sorts into the middle moves every later identifier up by one.
  sorted = false;
}

// The record must be in this list: a null prev or next is taken to mean that it is the first or
// last, and the ends are moved accordingly. Taking a record out leaves the others in order, so
// sorted is not cleared. Both links are reset, which Sort relies on to end its new chain properly.
void CVirtualClassType::SControl::Remove(CVirtualClassType* type) {
  if (type->prev != nullptr) {
    type->prev->next = type->next;
  } else {
    first = type->next;
  }
  if (type->next != nullptr) {
    type->next->prev = type->prev;
  } else {
    last = type->prev;
  }
  type->next = nullptr;
  type->prev = nullptr;
  --count;
}

// A selection sort that moves the smallest remaining record to the end of a second chain and then
// installs that chain. It needs no memory and moves no records, so pointers to them stay valid.
// For the 206 table names it makes 21115 comparisons, which is acceptable because it runs again
// only after an append.
void CVirtualClassType::SControl::Sort() {
  RegisterNameTable();
  CVirtualClassType* newFirst = nullptr;
  CVirtualClassType* newLast = nullptr;
  // Remove counts down to 0 while the old chain empties, so the total is kept here and put back at
  // the end.
  const int total = count;
  while (first != nullptr) {
    CVirtualClassType* best = first;
    for (CVirtualClassType* type = first->next; type != nullptr; type = type->next) {
      // Only a strictly smaller name replaces the candidate, which keeps equal names in the order
      // they were registered.
      if (NameLess(type->name, best->name)) best = type;
    }
    Remove(best);
    best->prev = newLast;
    if (newLast != nullptr) {
      newLast->next = best;
    } else {
      newFirst = best;
    }
    newLast = best;
  }
  first = newFirst;
  last = newLast;
  count = total;
  sorted = true;
  // Binding looks names up through first, so it must wait until the new chain is installed. The
  // whole list of bindings is applied at each sort, and a bound creator replaces whatever the
  // record held, including one put there by SetCreator.
  for (CVirtualClassCreator* binding = g_pFirstCreator; binding != nullptr; binding = binding->next) {
    BindCreator(binding);
  }
}

// Does not sort, so before the first sort the record returned may still lack the creator a module
// has bound to it. The record found is the same before and after sorting, because equal names keep
// their order.
CVirtualClassType* CVirtualClassType::SControl::Find(const char* name) {
  RegisterNameTable();
  if (name == nullptr) return nullptr;
  for (CVirtualClassType* type = first; type != nullptr; type = type->next) {
    if (std::strcmp(type->name, name) == 0) return type;
  }
  return nullptr;
}

// Sorting must come first, since a position in registration order would mean nothing to a reader
// of the data. With only the table registered, CAIChain gives 5.
DWORD CVirtualClassType::SControl::FindIndex(const char* name) {
  if (!sorted) Sort();
  if (name == nullptr) return XXX_NULL_CLASS_ID;
  DWORD index = 0;
  for (CVirtualClassType* type = first; type != nullptr; type = type->next, ++index) {
    if (std::strcmp(type->name, name) == 0) return index;
  }
  return XXX_NULL_CLASS_ID;
}

CVirtualClassType* CVirtualClassType::SControl::GetByIndex(DWORD index) {
  if (!sorted) Sort();
  CVirtualClassType* type = first;
  // Stops at the end of the list for an index that is too large, so an identifier read from
  // damaged data gives null. With the 206 table names alone, 205 is the last valid index.
  for (DWORD i = 0; type != nullptr && i < index; ++i) type = type->next;
  return type;
}

// Looks up the name and not this record, so a second record with the same name reports the
// position of the first.
DWORD CVirtualClassType::GetIndex() { return g_VirtualClassTypes.FindIndex(name); }

void CVirtualClassType::SaveId(CXxxMemStream& stream) { XxxWriteDword(stream, GetIndex()); }

PFN_VIRTUALCREATOR CVirtualClassType::SetCreator(PFN_VIRTUALCREATOR newCreator) {
  PFN_VIRTUALCREATOR old = creator;
  creator = newCreator;
  return old;
}

_VirtualStruct* CVirtualClassType::LoadObject(CXxxMemStream& stream) {
  const DWORD id = XxxReadDword(stream);
  if (id == XXX_NULL_CLASS_ID) return nullptr;
  CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(id);
  // The identifier has been consumed by now but the object's fields have not, and their length is
  // unknown here. A caller that gets null cannot tell this case from a stored null object.
  if (type == nullptr || type->creator == nullptr) return nullptr;
  return type->creator(stream);
}

_VirtualStruct* CVirtualClassType::LoadObjectStrict(CXxxMemStream& stream) {
  const DWORD id = XxxReadDword(stream);
  if (id == XXX_NULL_CLASS_ID) return nullptr;
  CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(id);
  // Throwing here separates corrupt data from a stored null, which has already returned above.
  if (type == nullptr || type->creator == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  return type->creator(stream);
}

void CVirtualClassType::SaveObject(_VirtualStruct* object, CXxxMemStream& stream) {
  if (object == nullptr) {
    XxxWriteDword(stream, XXX_NULL_CLASS_ID);
  } else {
    // Serialize has to write the class identifier ahead of the fields, because the loading
    // functions read those four bytes before they choose a creator.
    object->Serialize(stream);
  }
}

void CVirtualClassType::SerializeObject(_VirtualStruct*& object, CXxxMemStream& stream) {
  if (stream.GetMode() == CXxxMemStream::kModeReadCreate) {
    // The previous pointer is overwritten without being deleted, so an object it still owned must
    // be released by the caller beforehand.
    object = LoadObject(stream);
    return;
  }
  if (stream.IsSaving()) {
    SaveObject(object, stream);
    return;
  }
  // The remaining modes work on an object that already exists and build none, so there is nothing
  // to call Serialize on when the pointer is null.
  if (object == nullptr) throw CXxxException(XXX_E_FAIL);
  object->Serialize(stream);
}

// Makes no type test of its own: any object passed in is deleted and reported as corrupt data, so
// call it only after the cast has failed. Deletion comes before the throw because the exception
// does not carry the pointer, and the object would otherwise be lost.
void XxxRejectObjectOfWrongKind(_VirtualStruct* object) {
  if (object == nullptr) return;
  object->Delete();
  throw CXxxException(XXX_E_BADFORMAT);
}

CVirtualClassType* XxxFindVirtualClassType(const char* name) { return g_VirtualClassTypes.Find(name); }

// Puts itself at the head of the list of bindings and stays linked there, with no destructor to
// take it out, so it must have static lifetime. Until the registry has been sorted nothing else
// happens and Sort applies the binding later; after that there may be no further sort, so it is
// applied at once.
CVirtualClassCreator::CVirtualClassCreator(const char* name, PFN_VIRTUALCREATOR creator)
    : name(name), creator(creator), next(g_pFirstCreator) {
  g_pFirstCreator = this;
  if (g_VirtualClassTypes.sorted) BindCreator(this);
}

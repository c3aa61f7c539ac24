// The computer player's view of one spell that a unit type can cast: which
// spell of the caster's type it is, what the spell needs, how a proposed
// use rates (Evaluate) and how it is cast (Cast). Five kinds: summons,
// sacrifices, resurrections, activations and area spells.
#pragma once

#include "ai/objects/AIP.h"
#include "platform/win32/Win32Types.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

class CAIThink;
class CMap;
class CEntityList;
class CXxxMemStream;
class _TgActElement;
struct SAIEntity;
struct SAISpellRow;
struct SEntity;
struct SEntityType;
struct WeaponShell;

// The sequence number and the score of one rating.
struct SAISpellRating {
  DWORD dwSequence = 0;
  float fScore = 0.0f;
};

// The area options.
inline constexpr DWORD kAISpellMeleeWorthMore = 0x001;
inline constexpr DWORD kAISpellAttackedWorthMore = 0x002;
inline constexpr DWORD kAISpellArmourScore = 0x004;
inline constexpr DWORD kAISpellNoHarvester = 0x008;
inline constexpr DWORD kAISpellAlwaysSingle = 0x010;
inline constexpr DWORD kAISpellRateSingle = 0x020;
inline constexpr DWORD kAISpellAtTarget = 0x040;
inline constexpr DWORD kAISpellNeedsMana = 0x100;
inline constexpr DWORD kAISpellBurst = 0x200;
// The mana below which a mana-needing spell's target scores 0.
inline constexpr float kAISpellManaFloor = 75.0f;
// The think interval of a cast that is watched.
inline constexpr DWORD kAISpellThinkInterval = 500;

class CAISpellType : public CAIP {
 public:
  static constexpr BYTE kInvalidIndex = 254;

  CAISpellType() = default;
  CAISpellType(const CAISpellType& other) = default;
  ~CAISpellType() override = default;

  static const char* AIClassName() { return "CAISpellType"; }

  // Rates a use over the candidates (walked up to the first entry that
  // names no live entity) against the target (null for none).
  virtual SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) = 0;
  // Gives the spell order; the watching think it starts, or null.
  virtual CAIThink* Cast(SAIEntity& caster, const Complexid& target) = 0;

  bool IsValid() const { return m_ucSpellIndex != kInvalidIndex; }
  // The spell's weapon shell of the caster type; null past its list.
  const WeaponShell* GetSpellShell() const;
  // The spell's range (its weapon's); 0 without.
  float GetSpellRange() const;

  const SEntityType* m_pCaster = nullptr;
  BYTE m_ucSpellIndex = kInvalidIndex;
  DWORD m_dwIdentifier = 0;
  DWORD m_dwEvaluations = 0;
  DWORD m_dwOwnPlayer = 0;
  BYTE m_ucWantedSide = 1;
  DWORD m_dwOptions = 0;
  DWORD m_dwSource = 1;
  DWORD m_adwOrderWords[2] = {0, 0};
  DWORD m_adwHolderWords[2] = {0, 0};
  DWORD m_dwThinkValue = 0;
  float m_fRadius = 0.0f;
  _TgActElement* m_pSpell = nullptr;
  BYTE m_bRelationSensitive = 0;

 protected:
  // The common set-up: the fields, then the index checked against the
  // caster's spell list (254 beyond it), the spell object, source 1 and the
  // order words taken from the spell's entry. False when the type is
  // invalid.
  bool SetUp(CAIPlayer* player, const SEntityType* caster, LONG spell, DWORD identifier, DWORD ownPlayer,
             BYTE side);
  // The order for the caster with the two options; its number (0 when
  // none was given).
  DWORD GiveOrder(SAIEntity& caster, const Complexid& target, DWORD first, DWORD second);
  // The next sequence number.
  DWORD Count() { return ++m_dwEvaluations; }
};

class CAISpellType_Summon : public CAISpellType {
 public:
  CAISpellType_Summon(CAIPlayer* player, const SEntityType* caster, LONG spell);
  CAISpellType_Summon(const CAISpellType_Summon& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAISpellType_Summon, "CAISpellType_Summon")
  SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) override;
  CAIThink* Cast(SAIEntity& caster, const Complexid& target) override;
};

class CAISpellType_Activate : public CAISpellType {
 public:
  CAISpellType_Activate(CAIPlayer* player, const SEntityType* caster, LONG spell, DWORD identifier, DWORD ownPlayer,
                        BYTE side);
  CAISpellType_Activate(const CAISpellType_Activate& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAISpellType_Activate, "CAISpellType_Activate")
  SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) override;
  CAIThink* Cast(SAIEntity& caster, const Complexid& target) override;
};

// The watched kinds (sacrifice, resurrection, area) start a think.
class CAISpellType_Watched : public CAISpellType {
 public:
  CAISpellType_Watched() = default;
  CAISpellType_Watched(const CAISpellType_Watched& other) = default;
  static const char* AIClassName() { return "CAISpellType_Watched"; }

 protected:
  // The think of a cast with that order number, or null when no memory.
  CAIThink* StartThink(SAIEntity& caster, const Complexid& target, DWORD order, const Vec3* castPoint,
                       const MapPos* positionObject);
};

class CAISpellType_Sacrifice : public CAISpellType_Watched {
 public:
  CAISpellType_Sacrifice(CAIPlayer* player, const SEntityType* caster, LONG spell, DWORD identifier, DWORD ownPlayer,
                         BYTE side);
  CAISpellType_Sacrifice(const CAISpellType_Sacrifice& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAISpellType_Sacrifice, "CAISpellType_Sacrifice")
  SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) override;
  CAIThink* Cast(SAIEntity& caster, const Complexid& target) override;
};

class CAISpellType_Resurrect : public CAISpellType_Watched {
 public:
  CAISpellType_Resurrect(CAIPlayer* player, const SEntityType* caster, LONG spell, DWORD identifier, DWORD ownPlayer,
                         BYTE side);
  CAISpellType_Resurrect(const CAISpellType_Resurrect& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAISpellType_Resurrect, "CAISpellType_Resurrect")
  SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) override;
  CAIThink* Cast(SAIEntity& caster, const Complexid& target) override;
};

class CAISpellType_Area : public CAISpellType_Watched {
 public:
  // element: the class name of the effect element (null: "CSpellEntity").
  CAISpellType_Area(CAIPlayer* player, const SEntityType* caster, LONG spell, DWORD identifier, DWORD ownPlayer,
                    BYTE side, DWORD options, const char* element);
  CAISpellType_Area(const CAISpellType_Area& other) = default;
  AI_DECLARE_UNREGISTERED_CLASS(CAISpellType_Area, "CAISpellType_Area")
  SAISpellRating Evaluate(const CEntityList& candidates, const Complexid* target, SEntity* caster) override;
  CAIThink* Cast(SAIEntity& caster, const Complexid& target) override;
  // Where the caster stands for a burst at the target: its own place
  // within the spell's range, else the point on the line from the target
  // to the caster at that range.
  Vec3 CastPoint(const SEntity* caster, const Complexid& target) const;

  BYTE m_bSingleTarget = 0;
};

// The first live entities of the list, up to its first entry that names
// no live one.
SEntity* AIFirstLiveEntity(const CEntityList& list);
// Fills out with the entities the spell's effect reaches at the point
// (the position's map), for the caster and the target.
void AIGatherSpellTargets(_TgActElement* spell, CEntityList& out, const MapPos& where, const Vec3& point,
                          float radius, SEntity* caster, SEntity* target);
// The same on the position's map, looked up by the caller (one look-up for
// many points of one map).
void AIGatherSpellTargetsOnMap(_TgActElement* spell, CEntityList& out, CMap* map, const Vec3& point, float radius,
                               SEntity* caster, SEntity* target);

// The part of the spell lists a game changes as it runs, saved with the
// player: for each list, in type-index order, the order of its entries
// (their set-up places) and each spell type's evaluation counter. Reading
// puts the lists in the saved order (a list this player's set-up did not
// make is passed over); a count that differs from the list's, type indices
// that do not rise, or an order that names an entry twice or one the list
// does not have throws 0x80048811, bytes that end early 0x80048005.
inline constexpr DWORD kAISpellOrderListLimit = 65535;
void AISerializeSpellOrder(CXxxMemStream& stream, CAIPlayer* player);

// Told of every spell order a computer player's caster is given (the
// slot of the player); null: nobody. Only watches: nothing it does reaches
// the player.
using PFN_AISPELLORDERED = void (*)(int slot);
void AISetSpellOrderListener(PFN_AISPELLORDERED listener);

// The spell type of a set-up table row (the set-up's maker).
CAIP* AINewSpellTypeOfRow(CAIPlayer* player, const SAISpellRow& row, const SEntityType* caster, DWORD options);

// One battle simulation of the service: two forces named by their unit
// types are placed on the map for slots 1 and 2, fight until one side is
// gone or the time limit has passed, and the losses of both sides are
// written into the caller's reply. The tactic lives in the service
// player's think nodes and is reused for every simulation.
#pragma once

#include <vector>

#include "ai/objects/AIThink.h"
#include "ai/service/AIBattleRequest.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SEntityType;

// The type queries of the placement and the measuring.
struct CAITypeStats {
  // The largest range of the type's weapons; 0 without weapons.
  static float MaxWeaponRange(const SEntityType* type);
  // The power of one unit of the type as the battle estimate gives it.
  static float StrengthValue(const SEntityType* type);
  // The offset of the type's centre from its placed position (x, y).
  static void PlacementOffset(const SEntityType* type, float* x, float* y);
  // The second-pass test: no type of the game data carries a mark that
  // keeps it out of the second pass, so every type passes.
  static bool PassesSecondPass(const SEntityType* type);
};

// Count, hit points and value of a team.
struct SAIBattleStrength {
  LONG lCount = 0;
  float fHp = 0.0f;
  float fValue = 0.0f;
};

// A unit of a team: its entity once placed, its type's index in the
// side's table and the type's identifier.
struct SAIBattleUnit {
  EntityId eid;
  DWORD dwTypeIndex = 0;
  DWORD dwTypeId = 0;
  BYTE bPlaced = 0;
};

inline constexpr std::size_t kAIBattleReplyBytes = 64;
inline constexpr DWORD kAIBattleTimeLimit = 150000;

class CAITactics_SimulateBattle : public CAITactics {
 public:
  static constexpr DWORD kThinkInterval = 1000;
  static constexpr SHORT kStartCellX = 32;
  static constexpr SHORT kStartCellY = 48;
  static constexpr DWORD kRowSize = 11;
  static constexpr float kTeam2Facing = -179.9f;
  static constexpr BYTE kKillKind = 255;
  // The range limit above which every unit is taken (no weapon reaches so
  // far on a map).
  static constexpr float kRangeLimitCap = 1024.0f;

  enum EState : LONG { eIdle = 0, ePlace = 1, eStart = 2, eFight = 3 };

  class CTeam : public CAIP {
   public:
    CTeam() = default;
    explicit CTeam(CAIPlayer* owner);
    // A team of the units of an AI army (or other part): one placed record
    // per member with an entity and a type.
    CTeam(CAIPlayer* owner, const CAIP* army);
    CTeam(const CTeam& other) = default;
    CTeam(SAILoad, CXxxMemStream& stream);

    AI_DECLARE_CLASS(CTeam, "CAITactics_SimulateBattle::CTeam")
    // The handle, the three strength records, the unit count and each
    // unit (entity id, type index, type identifier, placed byte). A count
    // above the unit limit or past the bytes fails the load.
    void SerializeState(CXxxMemStream& stream) override;

    // n records of the type (its index in the side's table, its unique id).
    void AddUnits(DWORD typeIndex, DWORD typeId, LONG n);
    // One team of a request: a record per entry.
    void ReadUnits(const std::vector<SAIBattleUnitEntry>& entries);
    // The entities of the placed units that still exist: count + 1 each;
    // hit points and value weighted by c = 1, or by the entity's share of
    // its maximum hit points.
    SAIBattleStrength Measure(bool weighted) const;
    // Placed units whose entity lives and is not dying.
    LONG CountLiving() const;
    // Removes every living unit (the death of kind 255).
    void KillSurvivors();
    DWORD GetUnitCount() const { return static_cast<DWORD>(m_Units.size()); }

    SAIBattleStrength m_Initial;
    SAIBattleStrength m_Current;
    SAIBattleStrength m_CurrentWeighted;
    std::vector<SAIBattleUnit> m_Units;

    static _VirtualStruct* Create(CXxxMemStream& stream);
  };

  // One team's placement while the forces are placed.
  struct SPlacement {
    MapPos start;
    BYTE ucSide = 0;
    float fDirection = 0.0f;
    float afColumnX[2] = {0.0f, 0.0f};
    float fRowX = 0.0f;
    float fRowY = 0.0f;
    CTeam* pTeam = nullptr;
    DWORD dwPlaced = 0;
    std::size_t uCursor = 0;
    float fRangeLimit = 0.0f;
    DWORD dwInRow = 0;
    BYTE bSecondPass = 0;
    BYTE bRowHasSecondPass = 0;
    BYTE bRowHasFirstPass = 0;
  };

  CAITactics_SimulateBattle() = default;
  // Thinking every 1000 ms, all fields zero, active.
  explicit CAITactics_SimulateBattle(CAIPlayer* owner);
  CAITactics_SimulateBattle(const CAITactics_SimulateBattle&) = delete;
  CAITactics_SimulateBattle(SAILoad, CXxxMemStream& stream);
  // A run for a caller that has not ended clears the running flag.
  ~CAITactics_SimulateBattle() override;

  static const char* AIClassName() { return "CAITactics_SimulateBattle"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_SimulateBattle)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The tactic base, the start time, the state, the results and each team
  // (a presence byte, then its state). The caller's reply is not saved: a
  // loaded run ends without one.
  void SerializeState(CXxxMemStream& stream) override;

  // Makes both teams from a checked request (a run in progress is dropped
  // first) and starts placing; the reply goes to reply (64 bytes) and its
  // length to replyLength when the run ends.
  void Setup(const SAIBattleRequest& request, BYTE* reply, DWORD* replyLength);
  void Think() override;

  // ---- The steps.
  void PlaceForces();
  void InitPlacement(SPlacement& placement, CTeam* team, BYTE side, float direction) const;
  // Places the next unit of the team; false when all are placed.
  bool PlaceOne(SPlacement& placement);
  static void NewRow(SPlacement& placement);
  void Finish();
  void ComputeResults();
  void DropTeams();

  LONG GetState() const { return m_lState; }

  DWORD m_dwStartTime = 0;
  LONG m_lState = eIdle;
  CTeam* m_pTeam1 = nullptr;
  CTeam* m_pTeam2 = nullptr;
  float m_afResult[6] = {};
  float m_afWeighted[6] = {};
  BYTE* m_pReply = nullptr;
  DWORD* m_pReplyLength = nullptr;

  static _VirtualStruct* Create(CXxxMemStream& stream);
};

// The loss of one measure: 1 - current / initial (0 for an initial 0),
// clamped to [0, 1].
float AIBattleLoss(float current, float initial);

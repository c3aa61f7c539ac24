// The expansion fields of the slot-12 computer player: the map's gold
// sources grouped with the gold sources and gem mines a worker reaches on
// foot within 40 of a first one (the field's seed). The map part makes one
// when it computes the expansion spots and walks its fields, one candidate
// place per field.
#pragma once

#include <vector>

#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIP.h"
#include "ai/player/AIEntityRecord.h"

class CAIE;
class CXxxMemStream;

// A field holds at least its seed: no more fields than records.
inline constexpr DWORD kAISpotLimitForFields = 16000;
struct SAIExpansionField;
struct SEntity;

// What the grouping asks of the world: the entities a worker of the
// player's race reaches on foot from the seed within the limit (each at
// most once, the seed among them or not), whether an entity is a gold
// source (resource kind 0, no garrison) and whether it is a gem mine
// (resource kind 3 with a garrison). An unset entry reaches nothing or
// answers false.
struct SAIFieldFacts {
  void (*pfnReach)(CAIPlayer* player, SEntity* seed, float limit, void (*visit)(SEntity*, void*),
                   void* context) = nullptr;
  bool (*pfnIsGoldSource)(const SEntity* entity) = nullptr;
  bool (*pfnIsGemMine)(const SEntity* entity) = nullptr;
};
// The facts the grouping uses; null restores the world's own.
void AISetFieldFacts(const SAIFieldFacts* facts);
const SAIFieldFacts& AIFieldFacts();

class CAIFieldExpSpots : public CAIP {
 public:
  // One entry of a field: the handle of the source's or mine's record.
  struct CField {
    SAIEntityHandle hRecord;
  };
  // A field: its gold sources, the seed first, and its gem mines.
  class CSpot : public CAIP {
   public:
    explicit CSpot(CAIPlayer* player) { m_pAIPlayer = player; }
    CSpot(const CSpot& other) = default;
    AI_DECLARE_UNREGISTERED_CLASS(CSpot, "CAIFieldExpSpots::CSpot")
    const std::vector<CField>& GetSources() const { return m_Sources; }
    const std::vector<CField>& GetMines() const { return m_Mines; }

   private:
    friend class CAIFieldExpSpots;
    std::vector<CField> m_Sources;
    std::vector<CField> m_Mines;
  };

  static constexpr float kReachLimit = 40.0f;

  explicit CAIFieldExpSpots(CAIPlayer* player) { m_pAIPlayer = player; }
  CAIFieldExpSpots(const CAIFieldExpSpots&) = delete;
  // Deletes the fields, then the part.
  ~CAIFieldExpSpots() override;
  static const char* AIClassName() { return "CAIFieldExpSpots"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIFieldExpSpots)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  // Walks the source list of the player's resource manager in order: a
  // gold source that no field holds yet starts a field of its own.
  void Update();
  // A field seeded by the element's source: the seed, then every gold
  // source and gem mine the worker's reach meets (each once).
  void CreateSpot(CAIE* seed);
  // The element's record joins the field's sources (its link set).
  void AddSource(CSpot* spot, CAIE* element);
  // The same for the source element of the entity's record; nothing
  // without one.
  void AddSourceOfEntity(CSpot* spot, SEntity* entity);
  // The entity's record joins the field's mines when it has a source
  // element; nothing else.
  void AddMine(CSpot* spot, SEntity* entity);

  const std::vector<CSpot*>& GetSpots() const { return m_Spots; }
  // The field a record's source element was put in; null for none (or a
  // record bound to another entity since).
  CSpot* GetFieldOf(const SAIEntity* record) const;
  // The fields, both directions, with the map part's state: u32 field
  // count, then per field u32 source count and each source record's
  // entity id (slot and unique number), u32 mine count and each mine's.
  // Read, each entry takes the record of its slot with the saved unique
  // number (a handle that no longer holds when the slot's entity changed)
  // and links it to its field. A count the bytes left cannot hold throws
  // 0x80048005, a slot outside the record table 0x80048811; nothing is
  // made before everything is read.
  static constexpr DWORD kSavedFieldLimit = kAISpotLimitForFields;
  void SerializeFields(CXxxMemStream& stream);
  // The fields as the spot search takes them: each field's gold sources'
  // entities, the seed first (records no longer bound are left out).
  std::vector<SAIExpansionField> GetExpansionFields() const;

 private:
  struct SLink {
    SAIEntityHandle hRecord;
    CSpot* pSpot;
  };
  void Link(const SAIEntity* record, CSpot* spot);

  std::vector<CSpot*> m_Spots;
  std::vector<SLink> m_Links;
};

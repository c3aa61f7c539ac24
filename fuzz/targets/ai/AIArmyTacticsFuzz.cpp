// The records of the army tactics in a computer player's saved state: the
// army tactic, the campaign army with its place and composition, the
// composition control, the kamikaze attack, the heal army, the army
// destination with its path and the air transport. The first byte chooses
// the record; the rest is read in the load of a player whose armies hold
// the ids 1 and 2 and whose table gave the ids below 4096. A record read is written again and must read back to
// the same bytes. The seeds are records of each kind by the writers, a
// transport in flight among them.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyCompositionControl.h"
#include "ai/army/AIArmyDestination.h"
#include "ai/army/AIArmyTransporterDestination.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/army/AITacticsHeal.h"
#include "ai/army/AITacticsKamikaze.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

enum EAITacticsFuzzKind : BYTE {
  kFuzzArmyTactic,
  kFuzzCampaignArmy,
  kFuzzControl,
  kFuzzKamikaze,
  kFuzzHeal,
  kFuzzDestination,
  kFuzzTransport,
  kFuzzKinds
};

// The player of the records with its two armies; a reading player's table
// has given the ids up to 4095 (the records' own ids among them).
struct SAITacticsFuzzPlayer {
  explicit SAITacticsFuzzPlayer(bool reading) {
    ResetPlayerRecords();
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    for (CAIP_Army*& army : armies) army = AINew<CAIP_Army>(player.get(), player.get(), "Fuzz");
    if (reading) player->GetObjectIdTable().nextId = 4096;
  }
  ~SAITacticsFuzzPlayer() {
    for (CAIP_Army* army : armies) army->Delete();
    player.reset();
    ResetPlayerRecords();
  }
  SAITacticsFuzzPlayer(const SAITacticsFuzzPlayer&) = delete;
  SAITacticsFuzzPlayer& operator=(const SAITacticsFuzzPlayer&) = delete;
  std::unique_ptr<CAIPlayer> player;
  CAIP_Army* armies[2] = {};
};

// Deletes a read object; a transport keeps the player's armies.
void AITacticsFuzzDelete(CAIP* object) {
  if (auto* transport = dynamic_cast<CAIArmyTransporterDestination*>(object))
    transport->m_hTransporters = CXxxObjectHandle();
  object->Delete();
}

template <typename T>
CAIP* AITacticsFuzzNew(CAIPlayer& player, CXxxMemStream& stream) {
  return AINew<T>(&player, kAILoad, stream);
}

// The object the bytes make, or null when refused or bytes are left over.
CAIP* AITacticsFuzzRead(CAIPlayer& player, BYTE kind, std::vector<BYTE>& bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  AISetStreamPlayer(&stream, &player);
  AIResetCheckWords(stream);
  // The player loads: the objects take the ids read.
  player.m_pCurrentArchive = &stream;
  CAIP* object = nullptr;
  try {
    switch (kind) {
      case kFuzzArmyTactic: object = AITacticsFuzzNew<CAITactics_Army>(player, stream); break;
      case kFuzzCampaignArmy: object = AITacticsFuzzNew<CAITactics_Campaign_Army>(player, stream); break;
      case kFuzzControl: object = AITacticsFuzzNew<CAITactics_ArmyCompositionControl>(player, stream); break;
      case kFuzzKamikaze: object = AITacticsFuzzNew<CAITactics_Army_KamikazeAttack>(player, stream); break;
      case kFuzzHeal: object = AITacticsFuzzNew<CAITactics_Army_Heal>(player, stream); break;
      case kFuzzDestination: object = AITacticsFuzzNew<CAIArmyDestination>(player, stream); break;
      default: object = AITacticsFuzzNew<CAIArmyTransporterDestination>(player, stream); break;
    }
  } catch (...) {
    player.m_pCurrentArchive = nullptr;
    AISetStreamPlayer(nullptr, nullptr);
    throw;
  }
  player.m_pCurrentArchive = nullptr;
  AISetStreamPlayer(nullptr, nullptr);
  if (stream.GetRemaining() != 0) {
    AITacticsFuzzDelete(object);
    return nullptr;
  }
  return object;
}

std::vector<BYTE> AITacticsFuzzWrite(CAIPlayer& player, CAIP& object) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AISetStreamPlayer(&stream, &player);
    AIResetCheckWords(stream);
    object.SerializeState(stream);
    AISetStreamPlayer(nullptr, nullptr);
  }
  const BYTE* items = array.GetItems();
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

bool AITacticsFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const BYTE kind = static_cast<BYTE>(data[0] % kFuzzKinds);
  SAITacticsFuzzPlayer world(true);
  CAIPlayer& player = *world.player;
  std::vector<BYTE> input(data + 1, data + size);
  CAIP* object = AITacticsFuzzRead(player, kind, input);
  if (object == nullptr) return false;
  std::vector<BYTE> written = AITacticsFuzzWrite(player, *object);
  AITacticsFuzzDelete(object);
  std::vector<BYTE> copy = written;
  CAIP* again = AITacticsFuzzRead(player, kind, copy);
  if (again == nullptr || AITacticsFuzzWrite(player, *again) != written) std::abort();
  AITacticsFuzzDelete(again);
  return true;
}

FuzzBytes AITacticsFuzzSeed(CAIPlayer& player, BYTE kind, CAIP& object) {
  FuzzBytes seed{kind};
  const std::vector<BYTE> bytes = AITacticsFuzzWrite(player, object);
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  object.Delete();
  return seed;
}

}  // namespace

VORNA_FUZZ_TARGET(ai_army_tactics) {
  FuzzRunReader([&] { return AITacticsFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_army_tactics) {
  FuzzSeeds seeds;
  SAITacticsFuzzPlayer world(false);
  CAIPlayer& player = *world.player;
  CAIP_Army* army = world.armies[0];
  CAIP_Army* other = world.armies[1];
  MapPos pos;
  pos.sp = {12, 14, 0};
  {
    auto* tactic = AINew<CAITactics_Army>(&player, &player, army, 1000u);
    tactic->m_dwLastReinforceTime = 4000;
    seeds.push_back(AITacticsFuzzSeed(player, kFuzzArmyTactic, *tactic));
  }
  for (DWORD flags : {DWORD{0}, CAITactics_Campaign_Army::kFlagSharedComposition}) {
    auto* composition = AINew<CAIArmyComposition>(&player, &player, 2.0f, 100.0f, nullptr, BYTE{1}, DWORD{0});
    CAILocation place;
    place.SetCentre(pos);
    place.SetRadius(4.0f);
    auto* tactic = AINew<CAITactics_Campaign_Army>(&player, &player, place, composition, "Fuzz",
                                                   flags | CAITactics_Campaign_Army::kFlagNoGather);
    seeds.push_back(AITacticsFuzzSeed(player, kFuzzCampaignArmy, *tactic));
    if (flags != 0) composition->Delete();
  }
  {
    auto* control = AINew<CAITactics_ArmyCompositionControl>(&player, &player);
    auto* composition = AINew<CAIArmyComposition>(&player, &player, 1.0f, 0.0f, other, BYTE{0}, DWORD{0});
    control->AddComposition(composition);
    control->AddComposition(composition);
    seeds.push_back(AITacticsFuzzSeed(player, kFuzzControl, *control));
    composition->Delete();
  }
  {
    auto* kamikaze = AINew<CAITactics_Army_KamikazeAttack>(&player, &player, nullptr, 1u);
    kamikaze->m_dwState = CAITactics_Army_KamikazeAttack::kStateRetreating;
    kamikaze->m_Target.mpPos = pos;
    kamikaze->m_fEnemyRate = 1.5f;
    seeds.push_back(AITacticsFuzzSeed(player, kFuzzKamikaze, *kamikaze));
  }
  seeds.push_back(AITacticsFuzzSeed(player, kFuzzHeal, *AINew<CAITactics_Army_Heal>(&player, &player, nullptr)));
  {
    auto* destination = AINew<CAIArmyDestination>(&player, &player);
    destination->m_hArmy = other->GetHandle();
    destination->m_fRadius = 20.0f;
    for (SHORT x = 0; x < 4; ++x) {
      MapPos node = pos;
      node.sp.x = static_cast<SHORT>(pos.sp.x + x);
      destination->m_Path.push_back(node);
    }
    destination->m_iNearestNode = 1;
    destination->m_iMoveNode = 3;
    destination->m_ePhase = CAIArmyDestination::kPhaseBackPath;
    destination->m_bActive = 1;
    seeds.push_back(AITacticsFuzzSeed(player, kFuzzDestination, *destination));
  }
  {
    // A transport in flight, its composition inside its record.
    auto* transport = AINew<CAIArmyTransporterDestination>(&player, &player);
    transport->m_hArmy = army->GetHandle();
    transport->m_hTransporters = other->GetHandle();
    transport->m_ePhase = CAIArmyTransporterDestination::ePhase_MovingToPos;
    transport->m_bRecruit = 1;
    transport->m_fLandingRadius = 20.0f;
    transport->m_fLandingDistance = 31.0f;
    transport->m_DestPos = pos;
    transport->m_hComposition = CAIHandle<CAIArmyComposition>(
        AINew<CAIArmyComposition>(&player, &player, 1.0f, 0.0f, other, BYTE{1}, DWORD{0}));
    const std::vector<BYTE> bytes = AITacticsFuzzWrite(player, *transport);
    FuzzBytes seed{kFuzzTransport};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
    // Its armies stay with the player of the seeds.
    transport->m_hTransporters = CXxxObjectHandle();
    transport->Delete();
  }
  return seeds;
}

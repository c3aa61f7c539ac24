// The records of the campaign armies in a computer player's saved state:
// the campaign place with its walking-distance timer, the patrol waypoint,
// the patrol with its lists and transport word, the defending and the
// protecting army, and the attack army with its lists and composition. The
// first byte chooses the record; the rest is read in the load of a player
// whose table gave the ids below 4096. A record read is written again and
// must read back to the same bytes. The seeds are records of each kind by
// the writers.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ai/analysis/AIMapDistance.h"
#include "ai/campaign/AICampaignAttack.h"
#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/campaign/AILocation.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// The first byte of an input picks one of these after a modulo by kCampaignFuzzKinds, so that
// value must stay last and the others keep their order, or saved inputs change their meaning. With
// six kinds, a first byte of 8 gives 8 % 6 = 2, the patrol. A new kind also needs its own case in
// AICampaignFuzzRead, since the default there builds an attack army.
enum EAICampaignFuzzKind : BYTE {
  kCampaignFuzzPlace,
  kCampaignFuzzWaypoint,
  kCampaignFuzzPatrol,
  kCampaignFuzzDefend,
  kCampaignFuzzProtect,
  kCampaignFuzzAttack,
  kCampaignFuzzKinds
};

using CCampaignFuzzWaypoint = CAITactics_Campaign_ArmyPatrol::CLocation;

// Holds the one computer player of a run, between two resets of the global player records, so
// neither the player's making nor whatever runs next meets records left by another.
struct SAICampaignFuzzPlayer {
  explicit SAICampaignFuzzPlayer(bool reading) {
    ResetPlayerRecords();
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    // Only a world that reads raises the next id; the seed world, which makes its objects afresh,
    // keeps the table's own start.
    if (reading) player->GetObjectIdTable().nextId = 4096;
  }
  ~SAICampaignFuzzPlayer() {
    // The player must go before the records are reset. Left to the member's own destruction, it
    // would go after this body, and so after the reset.
    player.reset();
    ResetPlayerRecords();
  }
  SAICampaignFuzzPlayer(const SAICampaignFuzzPlayer&) = delete;
  SAICampaignFuzzPlayer& operator=(const SAICampaignFuzzPlayer&) = delete;
  std::unique_ptr<CAIPlayer> player;
};

// Builds a T through its loading constructor and returns it as the common base, so that one switch
// can serve every kind.
template <typename T>
CAIChainElement* AICampaignFuzzNew(CAIPlayer& player, CXxxMemStream& stream) {
  return AINew<T>(&player, kAILoad, stream);
}

// Loads one record of the given kind. Null means that the load threw a CXxxException or left bytes
// over; otherwise the caller owns the object and must call Delete on it.
CAIChainElement* AICampaignFuzzRead(CAIPlayer& player, BYTE kind, std::vector<BYTE>& bytes) {
  CXxxMemStream stream;
  // An empty vector may return any pointer from data(), so an empty record is passed as an
  // explicit null with size 0.
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  AISetStreamPlayer(&stream, &player);
  // The writer does the same after binding its stream, so both directions start a record from the
  // same check-word state.
  AIResetCheckWords(stream);
  player.m_pCurrentArchive = &stream;
  CAIChainElement* object = nullptr;
  try {
    switch (kind) {
      case kCampaignFuzzPlace: object = AICampaignFuzzNew<CAILocation>(player, stream); break;
      case kCampaignFuzzWaypoint: object = AICampaignFuzzNew<CCampaignFuzzWaypoint>(player, stream); break;
      case kCampaignFuzzPatrol: object = AICampaignFuzzNew<CAITactics_Campaign_ArmyPatrol>(player, stream); break;
      case kCampaignFuzzDefend: object = AICampaignFuzzNew<CAITactics_Campaign_ArmyDefend>(player, stream); break;
      case kCampaignFuzzProtect:
        object = AICampaignFuzzNew<CAITactics_Campaign_ArmyProtectGroup>(player, stream);
        break;
      // The caller has already reduced the kind to 0 to 5, so only kCampaignFuzzAttack gets here.
      default: object = AICampaignFuzzNew<CAITactics_Campaign_AttackArmy>(player, stream); break;
    }
  } catch (CXxxException&) {
    object = nullptr;
  }
  // Reached after a good load and after a caught one. Both the player and the stream binding refer
  // to the local stream, so they must let go of it before this function returns.
  player.m_pCurrentArchive = nullptr;
  AISetStreamPlayer(nullptr, nullptr);
  // A record counts only if it uses up its bytes exactly. The object already built is deleted here
  // because the caller sees nothing but null.
  if (object != nullptr && stream.GetRemaining() != 0) {
    object->Delete();
    return nullptr;
  }
  return object;
}

// Saves the object into a growing array and returns a copy of the bytes. The inner block ends the
// stream before the array is looked at. The object stays the caller's.
std::vector<BYTE> AICampaignFuzzWrite(CAIPlayer& player, CAIChainElement& object) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AISetStreamPlayer(&stream, &player);
    AIResetCheckWords(stream);
    object.SerializeState(stream);
    AISetStreamPlayer(nullptr, nullptr);
  }
  const BYTE* items = array.GetItems();
  // An array without items gives null, which becomes an empty vector.
  return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
}

// Returns false for input that is refused, which is an ordinary outcome; a record that was
// accepted but does not survive its own round trip aborts.
bool AICampaignFuzzRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  const BYTE kind = static_cast<BYTE>(data[0] % kCampaignFuzzKinds);
  SAICampaignFuzzPlayer world(true);
  CAIPlayer& player = *world.player;
  // Size is at least 1 here, so a lone kind byte gives an empty record rather than a range past
  // the end.
  std::vector<BYTE> input(data + 1, data + size);
  CAIChainElement* object = AICampaignFuzzRead(player, kind, input);
  if (object == nullptr) return false;
  // The first save is not compared with the input, only with the second save: arbitrary bytes may
  // load and still be written differently.
  std::vector<BYTE> written = AICampaignFuzzWrite(player, *object);
  object->Delete();
  // The reader takes its bytes as non-const, so it gets a copy and the original stays fit for the
  // comparison.
  std::vector<BYTE> copy = written;
  CAIChainElement* again = AICampaignFuzzRead(player, kind, copy);
  // The null test must come first, as the second half dereferences the object.
  if (again == nullptr || AICampaignFuzzWrite(player, *again) != written) std::abort();
  again->Delete();
  return true;
}

// Puts the kind before the saved bytes, the layout AICampaignFuzzRun takes apart. It also deletes
// the object, so the caller must not touch it afterwards.
FuzzBytes AICampaignFuzzSeed(CAIPlayer& player, BYTE kind, CAIChainElement& object) {
  FuzzBytes seed{kind};
  const std::vector<BYTE> bytes = AICampaignFuzzWrite(player, object);
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  object.Delete();
  return seed;
}

CAILocation AICampaignFuzzPlace(SHORT x, SHORT y, float radius) {
  CAILocation place;
  MapPos pos;
  pos.sp = {x, y, 0};
  place.SetCentre(pos);
  place.SetRadius(radius);
  return place;
}

}  // namespace

VORNA_FUZZ_TARGET(ai_campaign_armies) {
  FuzzRunReader([&] { return AICampaignFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_campaign_armies) {
  FuzzSeeds seeds;
  SAICampaignFuzzPlayer world(false);
  CAIPlayer& player = *world.player;
  {
    auto* place = AINew<CAILocation>(&player, AICampaignFuzzPlace(12, 14, 3.0f));
    seeds.push_back(AICampaignFuzzSeed(player, kCampaignFuzzPlace, *place));
  }
  {
    // A place whose walking-distance table was made: its timer is saved.
    auto* place = AINew<CAILocation>(&player, AICampaignFuzzPlace(12, 14, 3.0f));
    bool reachable = false;
    place->GetGroundDistance(&player, place->GetCentre(), &reachable);
    seeds.push_back(AICampaignFuzzSeed(player, kCampaignFuzzPlace, *place));
  }
  {
    auto* waypoint = AINew<CCampaignFuzzWaypoint>(&player, AICampaignFuzzPlace(20, 20, 2.0f), 666.0f, BYTE{1});
    seeds.push_back(AICampaignFuzzSeed(player, kCampaignFuzzWaypoint, *waypoint));
  }
  {
    // Three lists of two waypoints each, at x = 10 + 5 * i and y = 10 or 15; the last list holds
    // (20, 10) and (20, 15).
    CAIChain lists[3];
    for (int i = 0; i < 3; ++i)
      for (SHORT n = 0; n < 2; ++n)
        lists[i].AddTail(AINew<CCampaignFuzzWaypoint>(
            &player, AICampaignFuzzPlace(static_cast<SHORT>(10 + 5 * i), static_cast<SHORT>(10 + 5 * n), 2.0f),
            5.0f, BYTE{0}));
    CAILocation home = AICampaignFuzzPlace(8, 8, 0.0f);
    CAITactics_Campaign_ArmyPatrol::SOrder order;
    // The order only points at the local place and lists, so they have to live until the patrol
    // has been built from it.
    order.pLocation = &home;
    order.dwFlags = CAITactics_Campaign_Army::kFlagNoGather;
    for (int i = 0; i < 3; ++i) order.apLists[i] = &lists[i];
    order.lFixedList = 1;
    order.bKamikazeAfterPatrol = 1;
    auto* patrol = AINew<CAITactics_Campaign_ArmyPatrol>(&player, &player, order);
    // State set by hand and a step along the waypoints make the saved record differ from that of a
    // patrol just built.
    patrol->m_dwState = CAITactics_Campaign_ArmyPatrol::kStateGuarding;
    patrol->StepToNextWaypoint();
    seeds.push_back(AICampaignFuzzSeed(player, kCampaignFuzzPatrol, *patrol));
    // The waypoints are still this block's to free, and go only after the seed helper has saved
    // and deleted the patrol.
    for (CAIChain& list : lists) list.DeleteAll();
  }
  {
    CAIChain areas;
    areas.AddTail(AINew<CAILocation>(&player, AICampaignFuzzPlace(30, 30, 5.0f)));
    CAILocation home = AICampaignFuzzPlace(8, 8, 0.0f);
    CAITactics_Campaign_ArmyDefend::SOrder order;
    order.pLocation = &home;
    order.dwFlags = CAITactics_Campaign_Army::kFlagNoGather | CAITactics_Campaign_ArmyDefend::kFlagTakeAreas;
    order.pAreas = &areas;
    auto* defend = AINew<CAITactics_Campaign_ArmyDefend>(&player, &player, order);
    defend->m_dwState = AICampaignGuard::kStateFight;
    defend->m_fFightDistance = 12.5f;
    seeds.push_back(AICampaignFuzzSeed(player, kCampaignFuzzDefend, *defend));
  }
  {
    CAILocation home = AICampaignFuzzPlace(8, 8, 0.0f);
    CAITactics_Campaign_ArmyProtectGroup::SOrder order;
    order.pLocation = &home;
    order.dwFlags = CAITactics_Campaign_Army::kFlagNoGather;
    order.fRadius = 7.0f;
    auto* protect = AINew<CAITactics_Campaign_ArmyProtectGroup>(&player, &player, order);
    // The member is just an identifier filled in by hand; no entity is made for it here.
    EntityId member;
    member.kind = 1;
    member.wId = 5;
    member.uqId = 77;
    protect->m_Group.m_Members.push_back(member);
    protect->m_Group.m_fRadius = 2.0f;
    seeds.push_back(AICampaignFuzzSeed(player, kCampaignFuzzProtect, *protect));
  }
  {
    CAIChain areas;
    areas.AddTail(AINew<CAILocation>(&player, AICampaignFuzzPlace(30, 30, 5.0f)));
    // The middle list stays empty but its address is still put in the order, so the record covers
    // an empty list between two filled ones.
    CAIChain lists[3];
    lists[0].AddTail(AINew<CCampaignFuzzWaypoint>(&player, AICampaignFuzzPlace(40, 40, 2.0f), 0.0f, BYTE{0}));
    lists[2].AddTail(AINew<CCampaignFuzzWaypoint>(&player, AICampaignFuzzPlace(44, 40, 2.0f), 3.0f, BYTE{1}));
    CAILocation place = AICampaignFuzzPlace(8, 8, 4.0f);
    CAITactics_Campaign_AttackArmy::SOrder order;
    order.pLocation = &place;
    order.pAreas = &areas;
    for (int i = 0; i < 3; ++i) order.apLists[i] = &lists[i];
    order.dwDelaySeconds = 30;
    order.pComposition = AINew<CAIArmyComposition>(&player, &player, 1.0f, 200.0f, nullptr, BYTE{0}, DWORD{0});
    order.fResourceIncrement = 50.0f;
    order.bTransported = 1;
    auto* attack = AINew<CAITactics_Campaign_AttackArmy>(&player, &player, order);
    // These fields are set directly, as no thinking is run here that could bring the army to this
    // point.
    attack->m_dwState = CAITactics_Campaign_AttackArmy::kStateGathering;
    attack->m_lChosenList = 1;
    attack->m_bLaunched = 1;
    seeds.push_back(AICampaignFuzzSeed(player, kCampaignFuzzAttack, *attack));
  }
  return seeds;
}

// The script interface called with arbitrary arguments: the bytes are a
// sequence of calls (an operation of the four tables, then its arguments:
// type ids, resources, flags, floats of any bits, null or set wrapper
// pointers) made against a small game with a computer player in slot 1
// that has its parts, one base and records of the game's entities; the AI
// clock moves one server frame between calls. Every input must end without
// a fault. The seeds call every operation once with plain arguments, and
// with empty wrappers and unknown types.
#include <cstring>
#include <memory>
#include <vector>

#include "ai/bases/AIBaseList.h"
#include "ai/army/AIMilitary.h"
#include "ai/objects/AIChainElement.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduceCheck.h"
#include "ai/production/AIProduction.h"
#include "ai/production/AIResMgr.h"
#include "ai/production/AIWorkers.h"
#include "ai/script/AIClientScript.h"
#include "fuzz/FuzzEntityGame.h"
#include "fuzz/FuzzSupport.h"
#include "world/math/FastMath.h"

namespace {

// The operations: 29 of the server, then 3, 4 and 9 of the wrappers.
constexpr int kServerOps = 29;
constexpr int kCompositionOps = 3;
constexpr int kUnitOps = 4;
constexpr int kBaseOps = 9;
constexpr int kAllOps = kServerOps + kCompositionOps + kUnitOps + kBaseOps;
// At most this many calls an input.
constexpr int kMostCalls = 256;
// The server frame's length on the AI clock.
constexpr DWORD kFrameMs = 33;

// The bytes read in order; past the end every read gives 0.
class CScriptFuzzBytes {
 public:
  CScriptFuzzBytes(const std::uint8_t* data, std::size_t size) : m_pData(data), m_uSize(size) {}
  bool AtEnd() const { return m_uAt >= m_uSize; }
  BYTE Byte() { return m_uAt < m_uSize ? m_pData[m_uAt++] : 0; }
  DWORD Dword() {
    DWORD value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<DWORD>(Byte()) << (8 * i);
    return value;
  }
  float Float() {
    const DWORD bits = Dword();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  bool Flag() { return (Byte() & 1) != 0; }

 private:
  const std::uint8_t* m_pData;
  std::size_t m_uSize;
  std::size_t m_uAt = 0;
};

struct SScriptFuzzGame {
  SScriptFuzzGame() {
    InitFastMathTables();
    player = std::make_unique<CAIPlayer>(1, nullptr, nullptr);
    AIEnsureResMgr(player.get());
    AIEnsureWorkers(player.get());
    AIEnsureProduction(player.get());
    AIEnsureProduceCheck(player.get());
    AIEnsureMilitary(player.get());
    if (AIGetBaseList(player.get()) == nullptr) player->m_pBaseList = AINew<CAIP_BaseList>(player.get(), player.get());
    if (CAIP_BaseList* list = AIGetBaseList(player.get())) {
      MapPos pos;
      pos.sp = CellPos{20, 30, 0};
      base = list->CreateBase(" AI 1.Base", pos, 0);
    }
    // The records of the game's entities.
    SEntitySlotIterator all(nullptr);
    while (SEntity* entity = all.Next()) {
      SAIEntity* record = player->GetEntityRecord(entity);
      if (record == nullptr || entity->pType == nullptr) continue;
      record->Bind(player.get(), entity);
      records.push_back(record);
    }
    script = std::make_unique<CAIClientScript>(player.get());
  }
  ~SScriptFuzzGame() {
    script.reset();
    player.reset();
  }
  SScriptFuzzGame(const SScriptFuzzGame&) = delete;
  SScriptFuzzGame& operator=(const SScriptFuzzGame&) = delete;

  // A record of the input's choice, or none (0).
  SAIEntity* Record(BYTE choice) {
    if (choice == 0 || records.empty()) return nullptr;
    return records[(choice - 1) % records.size()];
  }
  // A type id: the game's types' ids (low choices) or any number.
  DWORD Type(CScriptFuzzBytes& in) {
    const BYTE choice = in.Byte();
    if (choice < 8) {
      const SEntityType* type = GetEntityType(choice % 5);
      return type != nullptr ? type->etiIndex.dwUniqueId : 0;
    }
    return in.Dword();
  }

  CEntityFuzzGame game;
  std::unique_ptr<CAIPlayer> player;
  std::unique_ptr<CAIClientScript> script;
  CAIP_Base* base = nullptr;
  std::vector<SAIEntity*> records;
};

void ScriptFuzzCall(SScriptFuzzGame& g, CScriptFuzzBytes& in, SAIScriptCursor& bases, SAIScriptCursor& units) {
  CAIClientScript& s = *g.script;
  CAIScriptComposition& c = *s.GetComposition();
  CAIScriptUnit& u = *s.GetUnit();
  CAIScriptBase& b = *s.GetBase();
  const int op = in.Byte() % (kAllOps + 2);
  switch (op) {
    case 0: s.TimePast(in.Float(), in.Float()); break;
    case 1: s.BuildEntity(g.Type(in)); break;
    case 2: s.ProduceEntity(g.Type(in), in.Flag(), in.Flag()); break;
    case 3: s.SetResourceHarvestRatio(in.Dword(), in.Float(), in.Float()); break;
    case 4: s.SetMilitary1Tactics(); break;
    case 5: s.SetExp1Tactics(); break;
    case 6: s.GetNumEntity(g.Type(in)); break;
    case 7: s.GetNumEntityCompleted(g.Type(in)); break;
    case 8: s.GetNumEntityComeToBorn(g.Type(in)); break;
    case 9: s.IsResearched(g.Type(in)); break;
    case 10: s.IsUnderResearch(g.Type(in)); break;
    case 11: s.CanProduceByTechTree(g.Type(in)); break;
    case 12: s.HasProducer(g.Type(in)); break;
    case 13: s.HasFreeProducer(g.Type(in)); break;
    case 14: s.HasEnoughtResourceToProduce(g.Type(in)); break;
    case 15: s.HasEnoughtResourceToBuild(g.Type(in)); break;
    case 16: s.GetNumFreeHeadroom(); break;
    case 17: s.GetSupportedHeadroom(); break;
    case 18: s.GetNumUsedHeadroom(); break;
    case 19: s.GetNumMaxHeadroom(); break;
    case 20: s.GetFrameNum(); break;
    case 21: s.GetPlayerId(); break;
    case 22: s.GetNationId(); break;
    case 23: s.GetEnemyNationId(); break;
    case 24: s.GetRandom(in.Float(), in.Float()); break;
    case 25: s.GetResourceAmount(in.Byte()); break;
    case 26: s.AIDebugMessage(in.Dword()); break;
    case 27: bases = s.BaseQuery_Ini(); break;
    case 28: s.BaseQuery_GetNext(in.Flag() ? &bases : nullptr); break;
    case 29: {
      const DWORD type = g.Type(in);
      const float weight = in.Float();
      const bool low = in.Flag();
      const LONG minimum = static_cast<LONG>(in.Dword());
      c.SetType(type, weight, low, minimum, static_cast<LONG>(in.Dword()));
      break;
    }
    case 30: c.Create(); break;
    case 31: c.Release(in.Dword()); break;
    case 32: u.IsFree(); break;
    case 33: u.Harvest(g.Record(in.Byte())); break;
    case 34: u.GoToBase(in.Flag() ? &b : nullptr); break;
    case 35: u.CanReachBase(in.Flag() ? &b : nullptr); break;
    case 36: b.ProduceAt(g.Type(in), in.Flag()); break;
    case 37: b.CountWorkers(in.Byte(), in.Flag()); break;
    case 38: b.GetHarvestSite(in.Byte(), in.Byte()); break;
    case 39: units = b.FirstUnit(); break;
    case 40: u.Set(b.NextUnit(in.Flag() ? &units : nullptr)); break;
    case 41: b.GetDistanceToUnit(g.Record(in.Byte()), in.Flag()); break;
    case 42: b.GetDistanceToObject(in.Flag() ? g.base : nullptr, in.Flag()); break;
    case 43: b.CountUnits(static_cast<LONG>(g.Type(in))); break;
    case 44: b.GetResourceLeft(in.Byte()); break;
    // The script sets its wrappers between calls: a unit (or none), the
    // base (or none).
    case 45: u.Set(g.Record(in.Byte())); break;
    default: b.Set(in.Flag() ? g.base : nullptr); break;
  }
}

bool ScriptFuzzRun(const std::uint8_t* data, std::size_t size) {
  SScriptFuzzGame game;
  CScriptFuzzBytes in(data, size);
  SAIScriptCursor bases;
  SAIScriptCursor units;
  for (int call = 0; call < kMostCalls && !in.AtEnd(); ++call) {
    ScriptFuzzCall(game, in, bases, units);
    // One server frame on the player's clock.
    game.player->m_dwClock += kFrameMs;
    game.player->m_dwPassStamp += kFrameMs;
    ++game.player->m_dwFrame;
  }
  return true;
}

void Op(FuzzBytes& bytes, int op, std::initializer_list<BYTE> args = {}) {
  bytes.push_back(static_cast<BYTE>(op));
  bytes.insert(bytes.end(), args);
}

}  // namespace

VORNA_FUZZ_TARGET(ai_script_table) {
  FuzzRunReader([&] { return ScriptFuzzRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(ai_script_table) {
  FuzzSeeds seeds;
  // Every operation once, with the base and a unit set and a known type.
  FuzzBytes plain;
  Op(plain, 46, {1});
  Op(plain, 45, {1});
  const BYTE oneF[4] = {0, 0, 0x80, 0x3F};
  for (int op = 0; op < kAllOps; ++op) {
    Op(plain, op);
    // Enough argument bytes for any operation: a known type, floats of
    // 1.0, flags set.
    plain.push_back(1);
    for (int i = 0; i < 4; ++i) plain.insert(plain.end(), oneF, oneF + 4);
    plain.push_back(1);
  }
  seeds.push_back(plain);
  // Every wrapper operation on empty wrappers, unknown types and NaNs.
  FuzzBytes empty;
  Op(empty, 46, {0});
  Op(empty, 45, {0});
  for (int op = kServerOps; op < kAllOps; ++op) {
    Op(empty, op, {200, 0xFF, 0xFF, 0xFF, 0x7F});
    empty.insert(empty.end(), 12, 0xFF);
  }
  for (int op = 0; op < kServerOps; ++op) {
    Op(empty, op, {200, 0xFF, 0xFF, 0xC0, 0x7F});
    empty.insert(empty.end(), 12, 0xFF);
  }
  seeds.push_back(empty);
  // The composition made twice, given items and released; the walks.
  FuzzBytes walks;
  Op(walks, 30);
  Op(walks, 30);
  Op(walks, 29, {1, 0, 0, 0x80, 0x3F, 1, 1, 0, 0, 0, 4, 0, 0, 0});
  Op(walks, 29, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Op(walks, 31, {0, 0, 0, 0});
  Op(walks, 27);
  Op(walks, 28, {1});
  Op(walks, 28, {1});
  Op(walks, 28, {1});
  Op(walks, 46, {1});
  Op(walks, 39);
  for (int i = 0; i < 6; ++i) Op(walks, 40, {1});
  Op(walks, 45, {2});
  Op(walks, 34, {1});
  Op(walks, 45, {3});
  Op(walks, 34, {1});
  seeds.push_back(walks);
  return seeds;
}

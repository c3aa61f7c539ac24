// The tech tree's two heavy paths over 12 selected players: (1) the
// property list's rows of one type with 20 weapons, one of them with an
// effect chain 50 deep, against a baseline that reads the same per-player
// fields from the 12 players' tables into a plain array; (2) one
// availability cycle over 10,000 types, against a baseline that reads the
// same state words of the 12 players and the type's kind and writes the
// new state. Goal: each at most 3 times its baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "editor/dialogs/EntityTypePropertyList.h"
#include "editor/dialogs/TechTreeData.h"
#include "editor/dialogs/WeaponEffectAction.h"
#include "gamedata/entities/CombatShells.h"
#include "platform/mfc/MfcWnd.h"
#include "spells/elements/SpellEffectKinds.h"

namespace {

// Must not exceed kTechTreeSlotCount: the baselines index records[0] to records[kPlayers - 1]
// directly.
constexpr int kPlayers = 12;
constexpr int kWeapons = 20;
constexpr int kChainDepth = 50;
constexpr int kManyTypes = 10000;

// Owns what its raw pointers refer to: each record points into its slot's table, and the weapon
// entries point at the objects in weapons. The pointers array holds the addresses of this object's
// own records, so the object must stay where it was built. The data member comes last and is
// therefore destroyed first, while the tables and records it was given still exist.
struct SWorld {
  std::vector<SEntityType> global;
  std::vector<std::unique_ptr<WeaponShell>> weapons;
  SPlayerRecord records[kTechTreeSlotCount];
  SPlayerRecord* pointers[kTechTreeSlotCount] = {};
  std::vector<std::unique_ptr<SEntityType[]>> tables;
  std::unique_ptr<CTechTreeData> data;

  // typeCount includes record 0, which stays empty: SWorld(16) has the types 1 to 15.
  explicit SWorld(int typeCount) {
    global.resize(static_cast<size_t>(typeCount));
    for (int i = 1; i < typeCount; ++i) {
      SEntityType& t = global[static_cast<size_t>(i)];
      t.etiIndex = {i, 1000u + static_cast<DWORD>(i)};
      // Every third type is a research: of 10,000 types 3,333 are researches and 6,667 units. The
      // availability cycle thus meets both kinds, whose next states differ.
      t.cType = i % 3 == 0 ? kTechKindResearch : kTechKindUnit;
      t.szShowName = "Type";
      t.strShowNameCopy = "Type";
      t.OnProduceShell = std::make_unique<OnProduceShell>();
      t.fP = {10.0f, 20.0f, 1.0f, 2.0f};
      t.iRandomRotate_Delta = 3;
    }
    for (int i = 0; i < kTechTreeSlotCount; ++i) {
      // Every slot gets a table, not just the 12 selected ones, so no pointer handed to the data
      // is left null.
      tables.emplace_back(new SEntityType[static_cast<size_t>(typeCount)]);
      for (int t = 1; t < typeCount; ++t) {
        SEntityType& own = tables.back()[static_cast<size_t>(t)];
        own.etiIndex = global[static_cast<size_t>(t)].etiIndex;
        own.cType = global[static_cast<size_t>(t)].cType;
        own.fP = global[static_cast<size_t>(t)].fP;
        // Needed in each player's table: the row baselines read the costs and the build time
        // through this pointer without a null test.
        own.OnProduceShell = std::make_unique<OnProduceShell>();
        own.iRandomRotate_Delta = 3;
      }
      records[i].ucSlot = static_cast<BYTE>(i);
      records[i].pEntityTypes = tables.back().get();
      // Record 0 is left out of this count, whereas the state array below and the data's own count
      // include it: with 10,001 records this is 10,000, and adwTypeState[10000] is the last state.
      records[i].wEntityTypeCount = static_cast<WORD>(typeCount - 1);
      records[i].adwTypeState.assign(static_cast<size_t>(typeCount), 0);
      pointers[i] = &records[i];
    }
    data = std::make_unique<CTechTreeData>(nullptr, pointers, nullptr, nullptr, global.data(), typeCount);
    // Slots 0 to 11, the same ones the baselines read, so both sides handle the same players.
    for (int i = 0; i < kPlayers; ++i) data->Select(i, true);
  }

  // Gives the type its 20 weapons and hangs the deep effect on the first override record. It needs
  // the data built by the constructor, because the override records are reset with its weapon
  // environment. A second call would replace the attack shell, so callers test for one first.
  void ArmType(int index) {
    SEntityType& t = global[static_cast<size_t>(index)];
    t.AttackShell = std::make_unique<AttackShell>();
    for (int w = 0; w < kWeapons; ++w) {
      auto weapon = std::make_unique<WeaponShell>();
      weapon->dwUniqueId = 5000u + static_cast<DWORD>(w);
      weapon->szName = "Weapon";
      SAttackWeapon& entry = t.AttackShell->weapons.emplace_back();
      // The entry keeps a plain pointer while the weapons vector takes ownership below. Neither
      // the move nor a later growth of that vector changes the weapon's address.
      entry.pWeapon = weapon.get();
      weapons.push_back(std::move(weapon));
    }
    t.AttackShell->overrides.Reset(data->GetWeaponEnvironment());
    CSpellEffectKind* chain = CreateSpellEffectKind(10001);
    // Starts at 1 because the innermost effect already counts as one level: 49 wrappers around it
    // make 50.
    for (int d = 1; d < kChainDepth; ++d) {
      auto* special = new CSpecialEffectKind();
      // The wrapper takes ownership of everything built so far, and then becomes the new outermost
      // effect.
      special->m_pNested.reset(chain);
      chain = special;
    }
    // Two different chains meet here: overrides.chain is the list of weapon records, the local
    // chain the outermost of the nested effects. Reset must have left at least one record for
    // index 0 to exist.
    t.AttackShell->overrides.chain[0]->pTargetAction = std::make_unique<CWeaponEffectAction>(chain);
  }
};

// The rows of one type, shown again and again.
void BM_PropertyListRows(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the number
  // of passes; the world is then built once. The test in the next line likewise arms type 4 once.
  static SWorld world(16);
  if (world.global[4].AttackShell == nullptr) world.ArmType(4);
  CWnd parent;
  // The list is created as a child of this window, so the parent has to exist first, and it is
  // destroyed after the list.
  parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 500, 700, nullptr, nullptr);
  CEntityTypePropertyList list(nullptr, world.data.get());
  list.Create(WS_VISIBLE, CRect(0, 0, 420, 650), &parent, 77);
  list.InitPropertyList();
  for (auto _ : state) {
    // The rows of the type shown before go untimed.
    state.PauseTiming();
    // Makes the timed call build the rows from nothing; without it, this would measure the same as
    // BM_PropertyListShowAgain. Pausing and resuming read the clock and add a small cost of their
    // own to each pass.
    list.ShowType(-1);
    state.ResumeTiming();
    list.ShowType(4);
    benchmark::DoNotOptimize(list.GetItemCountTotal());
  }
  // Read while the window still exists, before the list is destroyed.
  state.counters["rows"] = list.GetItemCountTotal();
  list.DestroyWindow();
  parent.DestroyWindow();
}
BENCHMARK(BM_PropertyListRows)->Unit(benchmark::kMicrosecond);

// The same type shown again, the old rows' deletion included (what a click
// on another type costs).
void BM_PropertyListShowAgain(benchmark::State& state) {
  static SWorld world(16);
  if (world.global[4].AttackShell == nullptr) world.ArmType(4);
  CWnd parent;
  parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_OVERLAPPED, 0, 0, 500, 700, nullptr, nullptr);
  CEntityTypePropertyList list(nullptr, world.data.get());
  list.Create(WS_VISIBLE, CRect(0, 0, 420, 650), &parent, 77);
  list.InitPropertyList();
  for (auto _ : state) {
    // The first pass finds no earlier rows to delete and is cheaper; its share fades as the passes
    // add up.
    list.ShowType(4);
    benchmark::DoNotOptimize(list.GetItemCountTotal());
  }
  list.DestroyWindow();
  parent.DestroyWindow();
}
BENCHMARK(BM_PropertyListShowAgain)->Unit(benchmark::kMicrosecond);

// The baseline: the same per-player values read from the 12 tables.
void BM_PropertyListRowsBaseline(benchmark::State& state) {
  static SWorld world(16);
  if (world.global[4].AttackShell == nullptr) world.ArmType(4);
  std::vector<float> values;
  for (auto _ : state) {
    // Clearing keeps the capacity, so after the first pass the loop measures reads and writes and
    // no allocation.
    values.clear();
    for (int p = 0; p < kPlayers; ++p) {
      const SEntityType& t = world.records[p].pEntityTypes[4];
      // Six values for each of the 12 players, 72 in all. Resource 2 is not read.
      values.push_back(t.fP.MaxHp);
      values.push_back(t.fP.MaxMana);
      values.push_back(t.OnProduceShell->resources.af[0]);
      values.push_back(t.OnProduceShell->resources.af[1]);
      values.push_back(t.OnProduceShell->resources.af[3]);
      values.push_back(t.OnProduceShell->fBuildTime);
    }
    // The shared rows' fields: every weapon record and the effect chain.
    for (const auto& record : world.global[4].AttackShell->overrides.chain) {
      // Read once from the global type and not once per player, since these rows are shared by the
      // whole selection.
      values.push_back(record->fRange);
      values.push_back(record->fMinRange);
      values.push_back(record->fReloadTime);
      values.push_back(record->fAttackTime);
      values.push_back(record->fLaunchTime);
      values.push_back(record->fShotAngle);
      values.push_back(record->fMana);
      for (float cost : record->afResourceCost) values.push_back(cost);
      values.push_back(static_cast<float>(record->dwLaunchSoundId));
      values.push_back(static_cast<float>(record->dwHitSoundId));
      values.push_back(static_cast<float>(record->cBreakMedia));
      values.push_back(static_cast<float>(record->cAutoTargetType));
      values.push_back(static_cast<float>(record->cButtonPosition));
      // Walks from the outermost effect inwards; the step to the next one is at the end of the
      // body. A weapon without an effect gives null and skips the loop, while the armed one takes
      // 50 steps.
      for (const CSpellEffectKind* kind = WeaponActionRoot(*record); kind != nullptr;) {
        // Null for a kind without fields, which the loop condition below tests before it asks for
        // the count.
        const auto* fields = dynamic_cast<const CFieldEffectKind*>(kind);
        for (int f = 0; fields != nullptr && f < fields->GetFieldCount(); ++f)
          values.push_back(fields->m_aFields[f].fValue + static_cast<float>(fields->m_aFields[f].iValue));
        const auto* special = dynamic_cast<const CSpecialEffectKind*>(kind);
        // Goes one level deeper through a wrapper. Any other kind, or a wrapper with nothing
        // inside, yields null and ends the walk.
        kind = special != nullptr ? special->m_pNested.get() : nullptr;
      }
    }
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_PropertyListRowsBaseline)->Unit(benchmark::kMicrosecond);

// Not a goal's baseline: what writing the plain loop's values as the rows'
// texts costs by itself. Every field read above becomes a label and the
// value's "%g" text in an array of rows, without any tree or window: the
// least a list that shows these values has to do.
struct STechBenchRowText {
  // Points at the caller's string and copies nothing, so the label must outlive the row; the
  // callers here pass literals.
  const char* label;
  char text[32];
};

void TechBenchAddText(std::vector<STechBenchRowText>& rows, const char* label, double value) {
  STechBenchRowText& row = rows.emplace_back();
  row.label = label;
  // "%g" prints six significant digits, so even the longest finite result, such as -1.79769e+308
  // with 13 characters, fits the 32 bytes.
  std::snprintf(row.text, sizeof row.text, "%g", value);
}

void BM_PropertyListRowsTexts(benchmark::State& state) {
  static SWorld world(16);
  if (world.global[4].AttackShell == nullptr) world.ArmType(4);
  std::vector<STechBenchRowText> rows;
  // Room made before the timing starts and kept by each clear. More than 1,024 rows would make the
  // array grow in the first pass only.
  rows.reserve(1024);
  for (auto _ : state) {
    rows.clear();
    for (int p = 0; p < kPlayers; ++p) {
      const SEntityType& t = world.records[p].pEntityTypes[4];
      TechBenchAddText(rows, "max. hp", t.fP.MaxHp);
      TechBenchAddText(rows, "max. mana", t.fP.MaxMana);
      TechBenchAddText(rows, "gold cost", t.OnProduceShell->resources.af[0]);
      TechBenchAddText(rows, "wood cost", t.OnProduceShell->resources.af[1]);
      TechBenchAddText(rows, "gem cost", t.OnProduceShell->resources.af[3]);
      TechBenchAddText(rows, "build time", t.OnProduceShell->fBuildTime);
    }
    for (const auto& record : world.global[4].AttackShell->overrides.chain) {
      TechBenchAddText(rows, "Range", record->fRange);
      TechBenchAddText(rows, "Minimum range", record->fMinRange);
      TechBenchAddText(rows, "Reload time", record->fReloadTime);
      TechBenchAddText(rows, "Attack time", record->fAttackTime);
      TechBenchAddText(rows, "Launch time", record->fLaunchTime);
      TechBenchAddText(rows, "Shot angle", record->fShotAngle);
      TechBenchAddText(rows, "Mana", record->fMana);
      for (float cost : record->afResourceCost) TechBenchAddText(rows, "cost", cost);
      TechBenchAddText(rows, "Launch sound", static_cast<double>(record->dwLaunchSoundId));
      TechBenchAddText(rows, "Hit sound", static_cast<double>(record->dwHitSoundId));
      TechBenchAddText(rows, "Break media", record->cBreakMedia);
      TechBenchAddText(rows, "Auto target type", record->cAutoTargetType);
      TechBenchAddText(rows, "Icon position", record->cButtonPosition);
      for (const CSpellEffectKind* kind = WeaponActionRoot(*record); kind != nullptr;) {
        const auto* fields = dynamic_cast<const CFieldEffectKind*>(kind);
        for (int f = 0; fields != nullptr && f < fields->GetFieldCount(); ++f)
          TechBenchAddText(rows, "field", fields->m_aFields[f].fValue + static_cast<float>(fields->m_aFields[f].iValue));
        const auto* special = dynamic_cast<const CSpecialEffectKind*>(kind);
        kind = special != nullptr ? special->m_pNested.get() : nullptr;
      }
    }
    benchmark::DoNotOptimize(rows.data());
  }
  // The rows of the last pass, to be held against the counter of the same name in
  // BM_PropertyListRows.
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_PropertyListRowsTexts)->Unit(benchmark::kMicrosecond);

void BM_AvailabilityCycle(benchmark::State& state) {
  // One more than the types, because index 0 is not a type and the loop runs to kManyTypes
  // inclusive.
  static SWorld world(kManyTypes + 1);
  for (auto _ : state) {
    // The current availability is read first and passed in, so each step times a read and a write.
    // The world is static and never reset: every pass goes on from the states the last one left.
    for (int i = 1; i <= kManyTypes; ++i) world.data->CycleAvailability(i, world.data->GetAvailability(i));
    // Makes the compiler treat the written states as observed, so that it cannot drop the writes
    // of a pass.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AvailabilityCycle)->Unit(benchmark::kMicrosecond);

void BM_AvailabilityCycleBaseline(benchmark::State& state) {
  static SWorld world(kManyTypes + 1);
  for (auto _ : state) {
    for (int i = 1; i <= kManyTypes; ++i) {
      // The 12 players' state words of the type and its kind, as the cycle
      // reads them, then the new state written to each.
      const size_t at = static_cast<size_t>(i);
      const DWORD first = world.records[0].adwTypeState[at];
      bool mixed = false;
      // Compares each player with player 0 and does not stop at the first difference, so the 12
      // words are read whatever they hold.
      for (int p = 1; p < kPlayers; ++p) mixed |= world.records[p].adwTypeState[at] != first;
      // The result for players who disagree and for any state not handled below. Once the players
      // agree, a unit alternates between available and not available, while a research goes from
      // available to researched, to not available, and back to available.
      DWORD next = kTechAvailable;
      if (!mixed && first == kTechAvailable)
        next = world.global[at].cType == kTechKindResearch ? kTechResearched : kTechNotAvailable;
      else if (!mixed && first == kTechResearched)
        next = kTechNotAvailable;
      for (int p = 0; p < kPlayers; ++p) world.records[p].adwTypeState[at] = next;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AvailabilityCycleBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which has to be the program's
// global entry point.
BENCHMARK_MAIN();

// The saved sections of trigger elements: an action chain, a condition tree
// or an expression, and the trigger component's part of the trap list and
// the weapon switches, its part of the collected transmission settings and
// its part of the physics box and the maps' sight modifiers.
// The first byte picks the reader, the rest is its stream.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/TriggerMapState.h"
#include "triggers/TriggerSavedLists.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerLineParser.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/TriggerRegistry.h"
#include "world/entities/EntityTypes.h"

namespace {

enum EReader : std::uint8_t { R_ACTIONS, R_TREE, R_EXPRESSION, R_LISTS, R_TRANSMISSION, R_MAPSTATE, R_COUNT };

// The game's type table while the switch part is checked: type 2 has two
// weapons, type 3 none.
class CListsTypes {
 public:
  CListsTypes() : m_Types(4), m_pKept(g_pEntityTypes), m_wKept(g_wEntityTypeCount) {
    m_Types[2].AttackShell = std::make_unique<AttackShell>();
    m_Types[2].AttackShell->weapons.resize(2);
    SetGlobalEntityTypes(m_Types.data(), 3);
  }
  ~CListsTypes() { SetGlobalEntityTypes(m_pKept, m_wKept); }
  CListsTypes(const CListsTypes&) = delete;
  CListsTypes& operator=(const CListsTypes&) = delete;

 private:
  std::vector<SEntityType> m_Types;
  SEntityType* m_pKept;
  WORD m_wKept;
};

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  std::vector<std::uint8_t> body(data + 1, data + size);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(body.size()), body.empty() ? nullptr : body.data());
  std::string listing;
  switch (data[0] % R_COUNT) {
    case R_ACTIONS: {
      CXxxLinkChain chain;
      SerializeTriggerActions(chain, stream);
      DumpTriggerActions(chain, listing);
      break;
    }
    case R_TREE: {
      TriggerConditionTree tree;
      tree.Serialize(stream);
      tree.Evaluate();
      tree.Dump(listing);
      break;
    }
    case R_LISTS: {
      // As the component reads it: whole, checked, then taken (into a list
      // of this run; the players' switches are emptied afterwards).
      const CListsTypes types;
      TriggerSavedLists lists;
      if (!TriggerSavedListsFollow(stream) || ReadTriggerSavedLists(stream, lists) != XXX_OK ||
          CheckTriggerSavedLists(lists) != XXX_OK)
        return false;
      const DWORD used = stream.GetPosition();
      std::vector<EntityId> trapList;
      ApplyTriggerSavedLists(std::move(lists), trapList);
      // Written again, the part gives the bytes it was read from.
      const TriggerSavedLists again = CollectTriggerSavedLists(trapList);
      for (SPlayerRecord& record : g_aPlayerRecords) record.aadwWeaponSwitches.clear();
      CXxxDArrayBase array;
      CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
      WriteTriggerSavedLists(writer, again);
      if (static_cast<DWORD>(array.count) != used || !std::equal(body.begin(), body.begin() + used, array.items))
        throw std::logic_error("the trap and switch part does not write back as read");
      break;
    }
    case R_TRANSMISSION: {
      TriggerTransmissionState state;
      if (!TriggerTransmissionFollows(stream) || ReadTriggerTransmission(stream, state) != XXX_OK) return false;
      // Written, read and written again, the part keeps its bytes.
      CXxxDArrayBase first;
      CXxxMemStream writer(CXxxMemStream::kModeWrite, &first);
      WriteTriggerTransmission(writer, state);
      std::vector<std::uint8_t> written(first.items, first.items + first.count);
      CXxxMemStream again;
      again.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(written.size()), written.data());
      TriggerTransmissionState reread;
      if (ReadTriggerTransmission(again, reread) != XXX_OK)
        throw std::logic_error("the transmission part does not read back as written");
      CXxxDArrayBase second;
      CXxxMemStream rewriter(CXxxMemStream::kModeWrite, &second);
      WriteTriggerTransmission(rewriter, reread);
      if (second.count != first.count || !std::equal(written.begin(), written.end(), second.items))
        throw std::logic_error("the transmission part does not write back as read");
      break;
    }
    case R_MAPSTATE: {
      // Without a scenario no map is known: only parts without modifiers
      // read; read, they write back the bytes they were read from.
      TriggerMapState state;
      if (!TriggerMapStateFollows(stream) || ReadTriggerMapState(stream, state) != XXX_OK) return false;
      const DWORD used = stream.GetPosition();
      CXxxDArrayBase array;
      CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
      WriteTriggerMapState(writer, state);
      if (static_cast<DWORD>(array.count) != used || !std::equal(body.begin(), body.begin() + used, array.items))
        throw std::logic_error("the map state part does not write back as read");
      break;
    }
    default: {
      TriggerExpression expression;
      expression.Serialize(stream);
      expression.Evaluate();
      break;
    }
  }
  return true;
}

template <typename F>
FuzzBytes Written(std::uint8_t selector, F&& write) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  write(stream);
  return FuzzWithSelector(selector, std::vector<std::uint8_t>(array.items, array.items + array.count));
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_section) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_section) {
  FuzzSeeds seeds;
  {
    CXxxLinkChain chain;
    const struct {
      const char* target;
      BYTE op;
      const char* value;
    } lines[] = {{"(GAMETIME)", kTrigOpNone, "60"},
                 {"(COUNTDOWNTIMER)", kTrigOpAdd, "(RNDNUMBER MIN: 1 MAX: 6) * 10"},
                 {"(DELAYMS)", kTrigOpDivide, "500 / 2 - (CHECK 1.5)"}};
    for (const auto& entry : lines) {
      ActionCondLine* line = new ActionCondLine;
      line->SetText((std::string(entry.target) + " " + TriggerOperatorText(entry.op) + "= " + entry.value).c_str());
      line->m_Operator = entry.op;
      ParseTriggerExpression(line->m_Target, entry.target);
      ParseTriggerExpression(line->m_Value, entry.value);
      chain.AddTail(line);
    }
    seeds.push_back(Written(R_ACTIONS, [&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); }));
  }
  {
    TriggerConditionTree tree;
    tree.GetRoot()->m_strText = "CONDITION";
    TriggerCondLine* line = new TriggerCondLine;
    ParseTriggerCondLine(*line, "AND (GAMETIMEEXACT) >= 12.5 + (REALTIMEEXACT)");
    tree.GetRoot()->AddNode(line);
    TriggerCondGroup* group = new TriggerCondGroup;
    group->m_Logic = kTrigOpNor;
    group->m_strText = "CONDITION";
    TriggerCondLine* inner = new TriggerCondLine;
    ParseTriggerCondLine(*inner, "OR (RNDNUMBER MIN: 1 MAX: 6) != (GAMETIME) * 2");
    group->AddNode(inner);
    tree.GetRoot()->AddNode(group);
    tree.AddGameTimeDelay(5, true);
    seeds.push_back(Written(R_TREE, [&](CXxxMemStream& s) { tree.Serialize(s); }));
  }
  {
    TriggerExpression expression;
    ParseTriggerExpression(expression, "-5 + (CHECK 2) * (COUNTDOWNTIMER) =/ (DELAYMS)");
    seeds.push_back(Written(R_EXPRESSION, [&](CXxxMemStream& s) { expression.Serialize(s); }));
  }
  {
    // Every action class of the keyword table once, as a new element of it
    // writes its record.
    CXxxLinkChain chain;
    for (LONG id = kFirstTriggerElementId; id <= kLastTriggerElementId; ++id)
      if (ActionLine* action = CreateTriggerAction(id)) chain.AddTail(action);
    seeds.push_back(Written(R_ACTIONS, [&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); }));
    chain.DeleteAll();
  }
  {
    // Every value class once in one expression: its type id, a new
    // element's record and a saved value.
    seeds.push_back(Written(R_EXPRESSION, [&](CXxxMemStream& s) {
      for (LONG id = kFirstTriggerElementId; id <= kLastTriggerElementId; ++id) {
        std::unique_ptr<ValueLine> value(CreateTriggerValue(id));
        if (value == nullptr) continue;
        LONG type = id;
        SerializeTriggerLong(s, type);
        value->SerializeFields(s);
        float saved = 0.0f;
        SerializeTriggerFloat(s, saved);
      }
      LONG end = 0;
      SerializeTriggerLong(s, end);
    }));
  }
  {
    // Two trapped units and a player's switches of type 2.
    EntityId first;
    first.kind = 1;
    first.wId = 5;
    first.uqId = 77;
    EntityId second = first;
    second.wId = 9;
    g_aPlayerRecords[1].aadwWeaponSwitches = {{}, {}, {kPlayerWeaponEnabled, kPlayerWeaponAutoCast}};
    const TriggerSavedLists lists = CollectTriggerSavedLists({first, second});
    g_aPlayerRecords[1].aadwWeaponSwitches.clear();
    seeds.push_back(Written(R_LISTS, [&](CXxxMemStream& s) { WriteTriggerSavedLists(s, lists); }));
    const TriggerSavedLists traps = CollectTriggerSavedLists({first});
    seeds.push_back(Written(R_LISTS, [&](CXxxMemStream& s) { WriteTriggerSavedLists(s, traps); }));
  }
  {
    // Every setting collected, a length and two variant cursors.
    TriggerTransmissionState state;
    state.dwFlags = kTransmissionFlagMask;
    state.iVisionSeconds = 4;
    state.signal.unit.kind = 1;
    state.signal.unit.wId = 5;
    state.signal.unit.uqId = 77;
    state.signal.ucOwner = 254;
    state.highlight.iValue = 2;
    state.iDelayMs = 1000;
    state.iTotalMs = 5200;
    state.cursors = {{2, 5}, {9, 1585799}};
    seeds.push_back(Written(R_TRANSMISSION, [&](CXxxMemStream& s) { WriteTriggerTransmission(s, state); }));
  }
  {
    // A physics box, and a part that holds nothing (a modifier needs a map
    // of a scenario, which this target has not).
    TriggerMapState state;
    seeds.push_back(Written(R_MAPSTATE, [&](CXxxMemStream& s) { WriteTriggerMapState(s, state); }));
    state.bBox = true;
    state.box = {4.0f, 4.0f, 60.0f, 60.0f};
    seeds.push_back(Written(R_MAPSTATE, [&](CXxxMemStream& s) { WriteTriggerMapState(s, state); }));
  }
  return seeds;
}

// The debug view's groups and text pages, and the AI timing record.
#include "ai/debug/AIDebugView.h"

#include <cstdio>
#include <cstring>

#include "ai/AIConsole.h"
#include "ai/AIPlayerHolder.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/economy/AIProducer.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AIPartCast.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIResMgr.h"
#include "core/system/Measure.h"
#include "files/Console.h"
#include "files/DebugMonitor.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"

// Keeps a computer player's drawing groups and writes one text page about its army, base or
// economy to a line of the debug monitor. Think drives it: it drops stale groups, empties the
// default one, then picks a page from the console variables and the selected unit. Both of these
// are read through a replaceable table of functions. The views share one monitor line, which the
// slot-12 view creates and the others copy. The timing functions at the end stand apart and fill a
// global record: reset it first, then pair a start with a stop for a routine.
SAITimingRecord g_AITimingRecord;

namespace {

// The console variables of the pages, by their place in the AI console's
// handles.
constexpr int kAIVariableBrain = 0;
constexpr int kAIVariableArmy = 1;
constexpr int kAIVariableBase = 2;

SEntity* DebugSelectedOfConsole() { return AIGlobalEntity(); }
// A variable counts as off without a console, with a handle of 0 or below, or with a value that is
// missing, empty or exactly "0". The test compares text, so "0.0" counts as on.
bool DebugVariableOfConsole(int handle) {
  if (g_pConsole == nullptr || handle <= 0) return false;
  const char* value = g_pConsole->GetVariableString(handle);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}
const SAIDebugViewFacts kAIDebugConsoleFacts = {.pfnSelected = &DebugSelectedOfConsole,
                                                .pfnVariableOn = &DebugVariableOfConsole};
// Never null, because AISetDebugViewFacts puts the console's table back when it is given null.
// VariableOn and Think rely on this and call through it unchecked.
const SAIDebugViewFacts* g_pAIDebugFacts = &kAIDebugConsoleFacts;

bool VariableOn(int which) { return g_pAIDebugFacts->pfnVariableOn(g_AIConsole.m_aiVariables[which]); }

// Whether a member of the chain (element links) is the entity.
bool ChainHoldsEntity(const CAILinkChain& chain, const SEntity* entity) {
  // The cast to an element link is unchecked, so the chain passed in must hold nothing but element
  // links. Links without an element are skipped.
  for (const _VElement* node = chain.head; node != nullptr; node = node->next) {
    const CAIE* element = static_cast<const CAIElementLink*>(node)->m_pElement;
    if (element != nullptr && element->GetEntity() == entity) return true;
  }
  return false;
}

// The view of the slot-12 player, whose monitor line every view prints to.
CAIP_DebugView* SlotTwelveView() {
  const CAIPlayerHolder* holder = g_aPlayerRecords[kSpecialPlayerKindA].pAIHolder;
  return holder != nullptr ? AIGetDebugView(holder->GetPlayer()) : nullptr;
}

}  // namespace

// The table is kept by pointer and not copied, so it must outlive its use here.
void AISetDebugViewFacts(const SAIDebugViewFacts* facts) {
  g_pAIDebugFacts = facts != nullptr ? facts : &kAIDebugConsoleFacts;
}

CAIP_DebugView* AIGetDebugView(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_DebugView>(player->m_pDebugGfx) : nullptr;
}

CAIP_DebugView::CAIP_DebugView(CAIPlayer* player) {
  m_pAIPlayer = player;
  // The list is still empty, so this creates a group without owner or name. It stays first in the
  // list because Think never erases it, and a later search with neither name nor owner finds it
  // again.
  m_pDefault = FindOrCreateGroup(nullptr, nullptr);
  if (player->GetSlot() == kSpecialPlayerKindA) {
    if (g_pDebugMonitor != nullptr)
      m_iMonitorLine = g_pDebugMonitor->CreateLine(kAIDebugLineX, kAIDebugLineY, kAIDebugLineWidth, kAIDebugLineHeight);
  } else if (const CAIP_DebugView* first = SlotTwelveView()) {
    // The line number is copied once, so the slot-12 view must already exist when another player's
    // view is built.
    m_iMonitorLine = first->GetMonitorLine();
  }
}

CAIP_DebugView::~CAIP_DebugView() {
  // Other views hold a mere copy of the line number, so the deletion is left to the slot-12 view
  // that created the line.
  if (m_pAIPlayer != nullptr && m_pAIPlayer->GetSlot() == kSpecialPlayerKindA && g_pDebugMonitor != nullptr &&
      m_iMonitorLine != 0)
    g_pDebugMonitor->DeleteLine(m_iMonitorLine);
  m_Groups.clear();
}

// Returns the first group in creation order that fits. A null name fits any name, and a null or
// invalid owner fits any owner: asking for "path" without an owner finds the first "path" group,
// whoever owns it. An empty name is not null and fits only unnamed groups. The list owns the
// result; since it holds pointers, its growth does not move the groups, and a returned pointer
// stays valid until Think erases that group.
CAIDebugGfx* CAIP_DebugView::FindOrCreateGroup(const char* name, const CXxxObjectHandle* owner) {
  for (const std::unique_ptr<CAIDebugGfx>& group : m_Groups) {
    const bool ownerFits = owner == nullptr || !owner->IsValid() || group->m_hOwner.id == owner->id;
    const bool nameFits = name == nullptr || group->m_Name == name;
    if (ownerFits && nameFits) return group.get();
  }
  m_Groups.push_back(std::make_unique<CAIDebugGfx>(owner != nullptr ? *owner : CXxxObjectHandle(), name));
  m_Groups.back()->m_bKeep = 1;
  return m_Groups.back().get();
}

void CAIP_DebugView::DrawInGroup(const CAIMassObject* object, const MapPos& first, const MapPos& second, float value,
                                 CAIDebugGfx* group, const char* name, bool flag) {
  // The lookup comes before the null test of the object, so a new name gets its group even when
  // nothing is drawn.
  if (group == nullptr) group = FindOrCreateGroup(name, nullptr);
  if (object == nullptr || group == nullptr) return;
  group->DrawCircle(first, value, kAIDebugGroupColour, flag);
  // Radius 0 as a marker is raised to 0.5 in DrawCircle, which makes a single point of size 1.
  group->DrawCircle(second, 0.0f, kAIDebugGroupColour, true);
}

// Empties every group of that name, as several owners may use the same one. The groups themselves
// stay, and a null name clears nothing.
void CAIP_DebugView::ClearGroup(const char* name) {
  for (const std::unique_ptr<CAIDebugGfx>& group : m_Groups)
    if (name != nullptr && group->m_Name == name) group->GetElement().Clear();
}

void CAIP_DebugView::Print(const std::string& page) {
  // The cut page is kept even when there is no monitor to print to. It is later passed as an
  // argument of "%s", so a percent sign in a name is not read as a format.
  m_Page = page.substr(0, kAIDebugPageMax);
  // An unknown line fails silently.
  if (g_pDebugMonitor != nullptr && m_iMonitorLine != 0)
    (void)g_pDebugMonitor->PrintLine(m_iMonitorLine, "%s", m_Page.c_str());
}

void CAIP_DebugView::ClearPage() { Print(std::string()); }

void CAIP_DebugView::Think() {
  // The index moves on only when nothing was erased, since an erase shifts the next group into the
  // current place.
  for (std::size_t i = 0; i < m_Groups.size();) {
    if (m_Groups[i].get() != m_pDefault && m_Groups[i]->IsStale())
      m_Groups.erase(m_Groups.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  // Shapes in the default group last until the next Think, while other groups keep theirs until
  // ClearGroup or their removal.
  if (m_pDefault != nullptr) m_pDefault->GetElement().Clear();
  // The line is shared, so just one view blanks it here; otherwise a view could wipe the page
  // another player's view had printed.
  if (m_pAIPlayer->GetSlot() == kSpecialPlayerKindA) ClearPage();
  // The page only while a variable is on and a unit of this player is
  // selected.
  if (!VariableOn(kAIVariableArmy) && !VariableOn(kAIVariableBase) && !VariableOn(kAIVariableBrain)) return;
  const SEntity* selected = g_pAIDebugFacts->pfnSelected();
  if (selected == nullptr || selected->Owner != m_pAIPlayer->GetSlot()) return;
  // The first writer that succeeds ends the choice. With all three variables on, a unit in no army
  // but in a base gets the base page. The brain page comes last because it does not depend on
  // which unit is selected.
  if (VariableOn(kAIVariableArmy) && WriteArmyInfo(selected)) return;
  if (VariableOn(kAIVariableBase) && WriteBaseInfo(selected)) return;
  if (VariableOn(kAIVariableBrain)) WriteBrainInfo();
}

bool CAIP_DebugView::WriteArmyInfo(const SEntity* selected) {
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military != nullptr)
    for (const _VElement* node = military->GetArmyChain().head; node != nullptr; node = node->next) {
      CAIP_Army* army = CAIP_Military::ArmyOf(node);
      if (army == nullptr || !ChainHoldsEntity(army->GetElements(), selected)) continue;
      std::string page;
      // The order's tactic takes precedence over the auxiliary one. If neither handle leads to a
      // CAIThink, the army describes itself instead.
      CAIThink* tactic = dynamic_cast<CAIThink*>(AIObjectOf(army->m_hOrder));
      if (tactic == nullptr) tactic = dynamic_cast<CAIThink*>(AIObjectOf(army->m_hAux));
      if (tactic != nullptr) {
        std::vector<char> buffer(kAIDebugPageMax + 1, '\0');
        const int n = tactic->GetDebugText(buffer.data(), static_cast<int>(buffer.size()));
        // The returned number only tells whether there is text; its length is taken from the
        // terminator in the zero-filled buffer.
        page.assign(buffer.data(), n > 0 ? std::strlen(buffer.data()) : 0);
        tactic->DebugDraw(m_pDefault);
      } else {
        army->GetDebugText(page, true);
      }
      Print(page);
      return true;
    }
  ClearPage();
  return false;
}

bool CAIP_DebugView::WriteBaseInfo(const SEntity* selected) {
  if (const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer))
    for (const CAIP_Base* base : bases->GetBases()) {
      if (base == nullptr || !ChainHoldsEntity(base->GetElements(), selected)) continue;
      std::string page;
      base->DescribeThreats(page, true);
      Print(page);
      return true;
    }
  ClearPage();
  return false;
}

// Needs no selected unit, unlike WriteBaseInfo: it reports on the largest base, or blanks the page
// if there is none.
bool CAIP_DebugView::WriteSecondBaseInfo() {
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  const CAIP_Base* base = bases != nullptr ? bases->GetLargestBase() : nullptr;
  if (base == nullptr) {
    ClearPage();
    return false;
  }
  std::string page;
  base->DescribeThreats(page, true);
  Print(page);
  return true;
}

std::string CAIP_DebugView::BrainLine() const {
  const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  const SPlayerRecord* record = m_pAIPlayer->GetPlayerRecord();
  // A missing manager or player record yields zeros, so the line keeps its layout.
  const int gold = manager != nullptr ? static_cast<int>(manager->CountWorkersOnKind(0)) : 0;
  const int wood = manager != nullptr ? static_cast<int>(manager->CountWorkersOnKind(1)) : 0;
  auto raw = [&](int kind) { return record != nullptr ? static_cast<double>(record->afResources[kind]) : 0.0; };
  auto free = [&](int kind) { return manager != nullptr ? static_cast<double>(manager->GetFreeStock(kind)) : 0.0; };
  // The harvesters by kind whose nearest base is the largest one.
  int atMain[3] = {0, 0, 0};
  const CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  const CAIP_Base* largest = bases != nullptr ? bases->GetLargestBase() : nullptr;
  const CAIHarvesterList* harvesters = manager != nullptr ? manager->GetHarvesterList() : nullptr;
  if (largest != nullptr && harvesters != nullptr)
    for (const _VElement* node = harvesters->GetElements().head; node != nullptr; node = node->next) {
      const auto* gatherer = dynamic_cast<const CAIE_Gatherer*>(static_cast<const CAIElementLink*>(node)->m_pElement);
      if (gatherer == nullptr || gatherer->GetEntity() == nullptr || gatherer->GetRecord() == nullptr ||
          !gatherer->GetRecord()->IsCurrent())
        continue;
      LONG kind = -1;
      int phase = -1;
      if (!gatherer->GetHarvestJob(&kind, &phase)) continue;
      MapPos at;
      gatherer->GetMapPos(&at);
      float distance = 0.0f;
      // Base pointers are compared and the distance is discarded. Kinds 0, 1 and 3 go to places 0,
      // 1 and 2, matching Gold, Wood and Mana below: two harvesters of kind 0 and one of kind 3
      // near the largest base print as (2,0,1).
      if (bases->GetNearestBase(at, &distance) != largest) continue;
      if (kind == 0) ++atMain[0];
      if (kind == 1) ++atMain[1];
      if (kind == 3) ++atMain[2];
    }
  char line[512];
  std::snprintf(line, sizeof(line),
                "%d/%d  %d/%d\n(%d,%s) Gold %.0f/%.0f  Wood %.0f/%.0f  Mana %.0f/%.0f Headroom %d/%d  (%d,%d,%d)\n", gold,
                gold, wood, wood, static_cast<int>(m_pAIPlayer->GetSlot()), m_pAIPlayer->GetPlayerName(), raw(0), free(0),
                raw(1), free(1), raw(3), free(3), static_cast<int>(m_pAIPlayer->GetCapacity(true)),
                static_cast<int>(m_pAIPlayer->GetUsedCapacity()), atMain[0], atMain[1], atMain[2]);
  return line;
}

void CAIP_DebugView::WriteBrainInfo() {
  std::string page = BrainLine();
  // A line per producer: its class name and its own text.
  if (const CAIP* production = m_pAIPlayer->m_pProduction)
    for (const _VElement* node = production->GetElements().head; node != nullptr; node = node->next) {
      const CAIE* element = static_cast<const CAIElementLink*>(node)->m_pElement;
      if (element == nullptr) continue;
      // An element that is no producer still gets its line, with the class name alone.
      const auto* producer = dynamic_cast<const CAIE_Producer*>(element);
      page += ' ';
      page += element->GetClassName();
      page += ' ';
      if (producer != nullptr) page += producer->GetDebugText();
      page += '\n';
    }
  Print(page);
}

void CAIP_DebugView::WriteArmyList() {
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  DWORD count = 0;
  if (military != nullptr) count = static_cast<DWORD>(military->GetArmyChain().count);
  char line[256];
  // This is the chain's own count, which includes nodes the loop below skips for lack of an army.
  std::snprintf(line, sizeof(line), " %s Armies :  %d \n", m_pAIPlayer->GetPlayerName(), static_cast<int>(count));
  std::string page = line;
  if (military != nullptr)
    for (const _VElement* node = military->GetArmyChain().head; node != nullptr; node = node->next) {
      const CAIP_Army* army = CAIP_Military::ArmyOf(node);
      if (army == nullptr) continue;
      CellPos cell;
      army->xmGetPos(&cell);
      std::snprintf(line, sizeof(line), "%d  %s (Member:%d  Pos %d %d)\n", static_cast<int>(army->GetHandle().id),
                    army->GetName() != nullptr ? army->GetName() : "", static_cast<int>(army->GetMemberCount()),
                    static_cast<int>(cell.x), static_cast<int>(cell.y));
      page += line;
    }
  Print(page);
}

void CAIDebugGfxIterator::Begin(const CAIPlayer* player) {
  m_pPlayer = player;
  m_Cursor = 0;
}

// The view is looked up again on each call, so the walk ends with null if the view is gone. The
// cursor is an index into the group list, so finish a walk before a Think can erase groups and
// shift the rest.
const CDebugGfxElement* CAIDebugGfxIterator::Next() {
  const CAIP_DebugView* view = AIGetDebugView(m_pPlayer);
  if (view == nullptr || m_Cursor >= view->GetGroups().size()) return nullptr;
  return &view->GetGroups()[m_Cursor++]->GetElement();
}

// ---------------------------------------------------------------- timing

void AIResetTimingRecord() {
  g_AITimingRecord = SAITimingRecord();
  // Must follow the assignment above, which overwrites the whole record including the frequency.
  g_AITimingRecord.qwTicksPerSecond = MeasureClockFrequency();
}

// A second start of the same routine replaces the first start time, so nested runs of one routine
// are not added up separately.
void AIStartTiming(int routine) {
  if (routine >= 0 && routine < kAITimedRoutines) g_AITimingRecord.aRoutines[routine].qwStart = MeasureReadClock();
}

void AIStopTiming(int routine) {
  if (routine < 0 || routine >= kAITimedRoutines) return;
  SAITimedRoutine& timed = g_AITimingRecord.aRoutines[routine];
  ++timed.dwCalls;
  const QWORD ticks = MeasureReadClock() - timed.qwStart;
  // Without a known frequency the call is counted but no time is added. At 10,000,000 ticks per
  // second, 25,000 ticks are divided by 10,000 and add 2.5 milliseconds to the running total.
  if (g_AITimingRecord.qwTicksPerSecond != 0)
    timed.fMilliseconds +=
        static_cast<float>(static_cast<double>(ticks) / (static_cast<double>(g_AITimingRecord.qwTicksPerSecond) * 0.001));
}

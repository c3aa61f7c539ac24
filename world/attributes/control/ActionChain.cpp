/*
 * Runs chains of action elements for a source and a target and folds what the elements report into
 * one result. The pointer and handle entry points both end in RunActionChainCore, which pushes a
 * zeroed context on a global stack, lets the elements work through it one after another and pops
 * it again. Runs can nest, because an element may start another chain while its own is still open.
 * The rest merges results, refreshes a chain's elements, and saves or loads an owned chain in a
 * world stream.
 */
#include "world/attributes/control/ActionChain.h"

#include <cstring>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionElement.h"
#include "gameserver/server/GameServer.h"
#include "spells/context/SpellFailureRecord.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/building/OnBuild.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/math/WorldStream.h"

int g_iActionContextDepth = 0;
SActionContext* g_apActionContextStack[kActionContextStackSize] = {};
DWORD g_dwActionChainRuns = 0;

namespace {

// Pops the run's context however the run ends.
class CActionContextFrame {
 public:
  // Does no bounds check: the caller must have made sure that the depth is below
  // kActionContextStackSize. The context must outlive the frame, since the stack holds only its
  // address.
  explicit CActionContextFrame(SActionContext* context) { g_apActionContextStack[g_iActionContextDepth++] = context; }
  ~CActionContextFrame() { g_apActionContextStack[--g_iActionContextDepth] = nullptr; }
  CActionContextFrame(const CActionContextFrame&) = delete;
  CActionContextFrame& operator=(const CActionContextFrame&) = delete;
};

// A chain holds action elements only (its AddElement takes them, its
// loader refuses anything else): the next link needs no checked cast.
_TgActElement* ActionChainNext(const _TgActElement* element) { return static_cast<_TgActElement*>(element->next); }

// A building under construction: OnBuild data without the made flag.
bool ActionChainIsUnfinishedSite(const SEntity* target) {
  // Without the OnBuild controller no target counts as a site, so hits go ahead.
  if (g_pCAOnBuild == nullptr) return false;
  const OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(target);
  return part != nullptr && (part->Flags & kOnBuildMade) == 0;
}

// Clears only what an element reports. The inputs (target, caster, mode and so on) stay, so a
// change an element makes to them is seen by the elements after it.
void ClearContextResults(SActionContext& context) {
  context.fTotalA = 0.0f;
  context.fTotalB = 0.0f;
  context.dwResultFlags = 0;
  context.bResultByte = 0;
}

}  // namespace

SActionContext* GetRunningActionContext() {
  return g_iActionContextDepth > 0 ? g_apActionContextStack[g_iActionContextDepth - 1] : nullptr;
}

void ActionChainExceptionStep() {
  if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 1;
  CAreaQuery::EndAll();
  ResetQueryMarkBuffers();
}

namespace {
// Declared ahead because both public entry points below call it before its definition.
SActionChainResult* RunActionChainCore(SActionChainResult* out, SEntity* source, SEntity* target, DWORD sourceHandle,
                                       DWORD targetHandle, DWORD kind, _TgActElement* chain, DWORD mode,
                                       BYTE playerByte, BYTE byte2, BYTE byte3, DWORD word, DWORD entity3,
                                       DWORD entity4);
}  // namespace

// Source and target go on in both forms: the handles fill the context, the pointers serve the site
// test and the kill.
SActionChainResult* RunActionChain(SActionChainResult* out, SEntity* source, SEntity* target, DWORD kind,
                                   _TgActElement* chain, DWORD mode, BYTE playerByte, BYTE byte2, BYTE byte3,
                                   DWORD word, SEntity* entity3, SEntity* entity4) {
  return RunActionChainCore(out, source, target, ActionEntityHandle(source), ActionEntityHandle(target), kind, chain,
                            mode, playerByte, byte2, byte3, word, ActionEntityHandle(entity3),
                            ActionEntityHandle(entity4));
}

SActionChainResult* RunActionChainOnHandles(SActionChainResult* out, DWORD sourceHandle, DWORD targetHandle,
                                            DWORD kind, _TgActElement* chain, DWORD mode, BYTE playerByte,
                                            BYTE byte2, BYTE byte3, DWORD word, DWORD entity3, DWORD entity4) {
  return RunActionChainCore(out, ResolveActionEntity(sourceHandle), ResolveActionEntity(targetHandle), sourceHandle,
                            targetHandle, kind, chain, mode, playerByte, byte2, byte3, word, entity3, entity4);
}

namespace {

SActionChainResult* RunActionChainCore(SActionChainResult* out, SEntity* source, SEntity* target, DWORD sourceHandle,
                                       DWORD targetHandle, DWORD kind, _TgActElement* chain, DWORD mode,
                                       BYTE playerByte, BYTE byte2, BYTE byte3, DWORD word, DWORD entity3,
                                       DWORD entity4) {
  // Counted before any test, so refused runs and runs without a chain count too.
  ++g_dwActionChainRuns;
  SActionChainResult result;
  // Must come before the frame is made, which would otherwise write past the stack: at depth 99
  // the last slot is still free, at depth 100 the run is refused.
  if (g_iActionContextDepth >= kActionContextStackSize) {
    // No room for another context: refused as a failed run.
    ActionChainExceptionStep();
    if (out != nullptr) *out = result;
    return out;
  }
  // The views that elements store live for the outermost run.
  const bool outermost = g_iActionContextDepth == 0;
  // A nested run must not reset the views, as elements of the outer runs may still be using
  // theirs.
  if (outermost) ResetActionViews();
  SActionContext context;
  std::memset(&context, 0, sizeof context);
  {
    // The inner block ends the frame before the closing view reset, and its destructor pops the
    // context even when an exception passes through.
    CActionContextFrame frame(&context);
    // Only a chain answers the chain's version.
    const auto* holder = chain != nullptr && chain->GetVersion() == _TgActionChain::kVersion
                             ? static_cast<const _TgActionChain*>(chain)
                             : nullptr;
    // A bare element has no chain kind and counts as 0, so an ordinary hit with it on an
    // unfinished building runs nothing.
    const DWORD chainKind = holder != nullptr ? holder->dwChainKind : 0;
    if (chain != nullptr &&
        !(target != nullptr && kind == kActionKindHit && chainKind != kActionChainKindOnSites &&
          ActionChainIsUnfinishedSite(target))) {
      context.dwTarget = targetHandle;
      context.dwCaster = sourceHandle;
      context.dwEntity3 = entity3;
      context.dwEntity4 = entity4;
      context.dwMode = mode;
      context.dwKind = kind;
      context.dwWord = word;
      context.bPlayerByte = playerByte;
      context.bRelation = byte2;
      context.bCasterOwner = byte3;
      _TgActElement* element = chain;
      // The holder itself is not run, only its elements; an empty one leaves a null head and a
      // zero result.
      if (holder != nullptr) element = static_cast<_TgActElement*>(holder->m_Elements.head);
      try {
        while (element != nullptr) {
          // Read before the element runs, so that stepping on does not touch the element
          // afterwards.
          _TgActElement* next = ActionChainNext(element);
          // Each element reports its own results.
          ClearContextResults(context);
          ThinkShell(element, &context);
          result.fA += context.fTotalA;
          result.fB += context.fTotalB;
          result.dwFlags |= context.dwResultFlags;
          if (context.bResultByte != 0) result.bByte = 1;
          // Tested after the adding, so the stopping element's own results count. It also comes
          // before the kill test: an element that reports both stop and kill ends the run without
          // a kill here, and the kill flag stays in the result.
          if ((context.dwResultFlags & (kActionResultStop | kActionResultStopOther)) != 0) break;
          if ((result.dwFlags & kActionResultKill) != 0) {
            // A null target is not killed, but the run still ends.
            if (target != nullptr && g_pCADie != nullptr)
              g_pCADie->Kill(target, playerByte, kActionChainKillFlags, source, kActionChainKillerPlayer);
            break;
          }
          element = next;
        }
      } catch (CXxxCException&) {
        // Drops the sums of the elements that ran before the failure too; what they did to
        // entities is not undone here.
        result = SActionChainResult();
        ActionChainExceptionStep();
      }
    }
  }
  if (outermost) ResetActionViews();
  if (out != nullptr) *out = result;
  return out;
}

}  // namespace

SActionChainResult* RunActionChainMode2(SActionChainResult* out, SEntity* source, SEntity* target, DWORD kind,
                                        _TgActElement* chain, DWORD word) {
  return RunActionChain(out, source, target, kind, chain, 2, 0, 0, 0, word, nullptr, nullptr);
}

BYTE RunActionChainKind2(SEntity* source, SEntity* target, DWORD kind, _TgActElement* chain) {
  return RunActionChainKind2OnHandles(ActionEntityHandle(source), ActionEntityHandle(target), kind, chain);
}

BYTE RunActionChainKind2OnHandles(DWORD source, DWORD target, DWORD kind, _TgActElement* chain) {
  // No chain answers 1, but a chain with no elements answers 0, because nothing sets the result
  // byte.
  if (chain == nullptr) return 1;
  ClearSpellFailureRecord();
  // Cleared before the run so that nothing left by an earlier evaluation reaches these elements.
  std::memset(g_ActionElementGlobals.adwWords, 0, sizeof g_ActionElementGlobals.adwWords);
  g_ActionElementGlobals.abFlags[0] = 0;
  g_ActionElementGlobals.abFlags[1] = 1;
  g_ActionElementGlobals.abFlags[2] = 1;
  SActionChainResult result;
  RunActionChainOnHandles(&result, source, target, kind, chain, 2, 0, 0, 0, 0, 0, 0);
  return result.bByte;
}

void AddChainResult(SActionChainResult* result, const SActionChainResult* other) {
  if (result == nullptr || other == nullptr) return;
  result->fA += other->fA;
  result->fB += other->fB;
  result->dwFlags |= other->dwFlags;
  if (other->bByte != 0) result->bByte = 1;
}

void RunChainFirstHook(_TgActElement* chain) {
  if (chain == nullptr) return;
  _TgActElement* element = chain;
  // A holder is replaced by its first element; if the cast fails, the element is null and nothing
  // is refreshed.
  if (chain->GetVersion() == _TgActionChain::kVersion) {
    const auto* holder = dynamic_cast<const _TgActionChain*>(chain);
    element = holder != nullptr ? holder->GetElementAt(0) : nullptr;
  }
  while (element != nullptr) {
    _TgActElement* next = ActionChainNext(element);
    element->Refresh();
    element = next;
  }
}

void SerializeOwnedActionChain(CWorldStream& stream, _TgActionChain*& chain) {
  if (stream.IsWriting()) {
    DWORD present = chain != nullptr ? 1 : 0;
    stream.SerializeU32(present);
    if (chain == nullptr) return;
    // The chain saves itself to a memory stream, so it is gathered in an array first and then
    // copied into the world stream as plain bytes.
    CXxxDArrayBase array;
    CXxxMemStream content(CXxxMemStream::kModeWrite, &array);
    XxxWriteDword(content, chain->dwChainKind);
    chain->m_Elements.Save(content);
    stream.Write(array.items, array.count);
    return;
  }
  DWORD present = 0;
  stream.SerializeU32(present);
  // Checked before the old chain is deleted, so a bad presence word leaves the pointer's chain in
  // place. The later failures come after the deletion.
  if (present > 1) throw CXxxException(XXX_E_BADFORMAT);
  DeleteActionChain(&chain);
  if (present == 0) return;
  const std::size_t remaining = stream.GetRemaining();
  if (remaining == 0) throw CXxxException(XXX_E_STREAMREAD);
  BYTE* const bytes = const_cast<BYTE*>(stream.GetBuffer().data() + stream.GetPosition());
  // The kind, the element chain's class id and its count: every element
  // takes at least its class id, so a count the bytes left cannot hold is a
  // cut record.
  if (remaining >= 12) {
    // The count sits at offset 8, after two four-byte words. With 20 bytes left, (20 - 12) / 4
    // allows 2 elements, and a count of 3 is refused. Dividing the bytes, rather than multiplying
    // the count, keeps a huge count from overflowing.
    DWORD count = 0;
    std::memcpy(&count, bytes + 8, sizeof count);
    if (count > (remaining - 12) / 4) throw CXxxException(XXX_E_STREAMREAD);
  }
  CXxxMemStream content;
  content.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(remaining), bytes);
  chain = static_cast<_TgActionChain*>(_TgActionChain::Create(content));
  // The memory stream moved its own cursor only; this takes the world stream past the bytes the
  // chain used, so the next field is read from the right place.
  stream.SerializePadding(content.GetPosition());
}

// The runner of action-element chains: weapons, spells, death effects,
// damage stages, triggers and game data describe what they do to entities
// as chains of elements, and RunActionChain runs such a chain for a source
// entity against a target entity. It builds the context, runs the elements
// in order, adds up their results, stops when an element asks for it,
// kills the target when an element says so, and answers an empty result
// when an element fails.
#pragma once

#include "platform/win32/Win32Types.h"
#include "spells/context/ActionContext.h"

class _TgActElement;
class _TgActionChain;
class CWorldStream;
struct SEntity;

// What a run answers: the sums of the elements' totals, the OR of their
// result flags, and 1 when any element set its result byte.
struct SActionChainResult {
  float fA = 0.0f;
  float fB = 0.0f;
  DWORD dwFlags = 0;
  BYTE bByte = 0;
};

// The contexts of the runs under way, innermost last: elements reach the
// context of the run they belong to through it. A run that would be the
// 101st open one is refused (see RunActionChain).
inline constexpr int kActionContextStackSize = 100;
extern int g_iActionContextDepth;
extern SActionContext* g_apActionContextStack[kActionContextStackSize];
// Runs since the start of the program.
extern DWORD g_dwActionChainRuns;
// The context of the innermost run under way; null outside every run.
SActionContext* GetRunningActionContext();

// The chain kind that lets a chain act on a building under construction.
inline constexpr DWORD kActionChainKindOnSites = 1;
// The kind of the ordinary hit.
inline constexpr DWORD kActionKindHit = 1;
// The Die controller's flags of a kill by a chain and its killer player.
inline constexpr DWORD kActionChainKillFlags = 0x08;
inline constexpr BYTE kActionChainKillerPlayer = 255;

// Runs the chain (the first element of a chain of elements, or a chain
// whose elements are run) and writes the result into out, which it also
// answers. Without a chain, and for an ordinary hit (kind 1) on a building
// under construction by a chain whose kind is not 1, nothing runs and the
// result is zero. A core exception thrown by an element ends the run with a
// zero result: the game server's crash mark is set, every open area query
// is ended and the query mark buffers are reset. A run nested 100 deep is
// refused the same way without running anything.
SActionChainResult* RunActionChain(SActionChainResult* out, SEntity* source, SEntity* target, DWORD kind,
                                   _TgActElement* chain, DWORD mode, BYTE playerByte, BYTE byte2, BYTE byte3,
                                   DWORD word, SEntity* entity3, SEntity* entity4);
// The same run for entities and records given as handles of the action
// context (an entity type as target, for target kind 2); the target that
// is no entity is never killed and never counts as a site.
SActionChainResult* RunActionChainOnHandles(SActionChainResult* out, DWORD sourceHandle, DWORD targetHandle,
                                            DWORD kind, _TgActElement* chain, DWORD mode, BYTE playerByte,
                                            BYTE byte2, BYTE byte3, DWORD word, DWORD entity3, DWORD entity4);
// Mode 2, the three bytes 0, no extra entities.
SActionChainResult* RunActionChainMode2(SActionChainResult* out, SEntity* source, SEntity* target, DWORD kind,
                                        _TgActElement* chain, DWORD word);
// The evaluating run: 1 without a chain; otherwise the element globals are
// reset (their words and first flag byte cleared, the two other flag bytes
// set to 1), the chain runs in mode 2 and its result byte is answered.
BYTE RunActionChainKind2(SEntity* source, SEntity* target, DWORD kind, _TgActElement* chain);
BYTE RunActionChainKind2OnHandles(DWORD source, DWORD target, DWORD kind, _TgActElement* chain);
// Adds the other's totals, ORs its flags, sets the byte when the other's is.
void AddChainResult(SActionChainResult* result, const SActionChainResult* other);
// Calls the first hook (Refresh) of every element of the chain in order.
void RunChainFirstHook(_TgActElement* chain);

// What the runner does after a failed element: the game server's crash
// mark, every open area query ended, the query mark buffers reset.
void ActionChainExceptionStep();

// Saves or loads an owned chain pointer inside a world stream: a presence
// word (0 or 1), then the chain's kind and its elements as an element
// chain. Loading replaces what the pointer held; a presence word above 1 is
// refused (0x80048811), a chain that ends early gives 0x80048005.
void SerializeOwnedActionChain(CWorldStream& stream, _TgActionChain*& chain);

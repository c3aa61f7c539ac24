// Small helpers shared by the builders and savers of the spell elements:
// the parameters of a factory row by index, a new chain around a new
// element, owned chains from elements, and the zero base words of the saved
// images.
#pragma once

#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/actions/ActionFactory.h"

namespace spell_build {

inline SActionRef RefParam(CActionParamList& params, int index) {
  return params.GetCount() > index ? params[index].ref : SActionRef{};
}
inline float FloatParam(CActionParamList& params, int index) {
  return params.GetCount() > index ? params[index].fValue : 0.0f;
}
inline int IntParam(CActionParamList& params, int index) {
  return params.GetCount() > index ? params[index].iValue : 0;
}
// Hands the element of the parameter over (null when there is none).
inline _TgActElement* TakeParam(CActionParamList& params, int index) {
  return params.GetCount() > index ? params.TakeElement(index) : nullptr;
}

// A new chain holding the element (taken over; deleted when the chain
// cannot be made).
inline _TgActionChain* Wrap(_TgActElement* element) {
  _TgActionChain* chain = nullptr;
  try {
    chain = XxxNewStruct<_TgActionChain>(0);
  } catch (...) {
    if (element != nullptr) element->Delete();
    throw;
  }
  chain->AddElement(element);
  return chain;
}

// A new chain holding a new T made of the arguments.
template <typename T, typename... Args>
_TgActionChain* ChainOf(Args... args) {
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    chain->AddElement(XxxNewStruct<T>(0, args...));
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

// An owned chain from an element (wrapped when it is not a chain).
inline _TgActionChain* AsChain(_TgActElement* element) {
  EnsureChain(&element);
  return static_cast<_TgActionChain*>(element);
}

inline _TgActionChain* CloneChain(const _TgActionChain* chain) {
  return chain != nullptr ? static_cast<_TgActionChain*>(chain->Clone()) : nullptr;
}

// The base words of a saved image, written as 0.
inline void WriteBaseWords(CXxxMemStream& stream) {
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, 0);
}

// The whole record is there before anything is made; the base words mean
// nothing when read.
inline void ReadBaseWords(CXxxMemStream& stream, unsigned recordSize) {
  stream.EnsureReadable(recordSize);
  stream.Skip(12);
}

// Gives a built element the identifier and a copy of the parameters it was
// made from, as the factory's plain elements have them: trees then compare
// (IsSameAs) and read back by their definitions.
struct SDefinitionAccess : _TgActElement {
  static void Keep(_TgActElement* element, int id, const CActionParamList& params) {
    if (element == nullptr) return;
    element->*(&SDefinitionAccess::m_iElementId) = id;
    CActionParamList*& kept = element->*(&SDefinitionAccess::m_pParams);
    if (kept == nullptr) kept = XxxNewStruct<CActionParamList>(0, params);
  }
};

// A row's builder whose one element keeps its definition.
template <PFN_ACTIONCREATOR Build>
_TgActionChain* KeepingDefinition(const SActionElementInfo& info, CActionParamList& params) {
  const CActionParamList kept(params);
  _TgActionChain* chain = Build(info, params);
  if (chain != nullptr && chain->GetCount() == 1) SDefinitionAccess::Keep(chain->GetElementAt(0), info.iId, kept);
  return chain;
}

}  // namespace spell_build

// Small helpers shared by the builders and savers of the spell elements:
// the parameters of a factory row by index, a new chain around a new
// element, owned chains from elements, and the zero base words of the saved
// images.
#pragma once

#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionElement.h"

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

}  // namespace spell_build

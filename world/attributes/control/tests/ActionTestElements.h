// Action elements of the tests: elements that report fixed results, throw,
// or run a further chain, and a log of the order in which they ran.
#pragma once

#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/actions/ActionElement.h"
#include "spells/context/ActionContext.h"
#include "world/attributes/control/ActionChain.h"

// The names of the test elements in the order they ran.
inline std::vector<std::string>& ActionTestLog() {
  static std::vector<std::string> log;
  return log;
}

// Reports its totals, flags and result byte.
class CTestResultElement : public _TgActElement {
 public:
  CTestResultElement(const char* name, float a, float b, DWORD flags, BYTE byte)
      : m_strName(name), m_fA(a), m_fB(b), m_dwFlags(flags), m_bByte(byte) {}
  CTestResultElement(const CTestResultElement&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CTestResultElement, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    ActionTestLog().push_back(m_strName);
    ++m_iRuns;
    m_pSeen = context;
    m_dwSeenMode = context->dwMode;
    m_dwSeenKind = context->dwKind;
    m_dwSeenTarget = context->dwTarget;
    m_dwSeenCaster = context->dwCaster;
    m_dwSeenWord = context->dwWord;
    m_bSeenPlayerByte = context->bPlayerByte;
    context->fTotalA = m_fA;
    context->fTotalB = m_fB;
    context->dwResultFlags = m_dwFlags;
    context->bResultByte = m_bByte;
    return 0;
  }
  void Refresh() override { ActionTestLog().push_back(m_strName + ".refresh"); }

  std::string m_strName;
  float m_fA;
  float m_fB;
  DWORD m_dwFlags;
  BYTE m_bByte;
  int m_iRuns = 0;
  SActionContext* m_pSeen = nullptr;
  DWORD m_dwSeenMode = 0;
  DWORD m_dwSeenKind = 0;
  DWORD m_dwSeenTarget = 0;
  DWORD m_dwSeenCaster = 0;
  DWORD m_dwSeenWord = 0;
  BYTE m_bSeenPlayerByte = 0;
};

// Throws the core exception with the code.
class CTestThrowElement : public _TgActElement {
 public:
  explicit CTestThrowElement(DWORD code) : m_dwCode(code) {}
  CTestThrowElement(const CTestThrowElement&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CTestThrowElement, "_TgActElement")
  DWORD Execute(SActionContext*) override {
    ActionTestLog().push_back("throw");
    throw CXxxException(m_dwCode);
  }
  DWORD m_dwCode;
};

// Runs its inner chain (source and target swapped) and reports the inner
// total A plus its own 1.0; records the depth it saw.
class CTestNestElement : public _TgActElement {
 public:
  explicit CTestNestElement(_TgActElement* inner) : m_pInner(inner) {}
  CTestNestElement(const CTestNestElement&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CTestNestElement, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    ActionTestLog().push_back("nest");
    m_iDepthSeen = g_iActionContextDepth;
    m_bOwnContextOnTop = GetRunningActionContext() == context;
    SActionChainResult inner;
    RunActionChain(&inner, GetContextTarget(context), GetContextCaster(context), 0, m_pInner, context->dwMode, 0,
                   0, 0, 0, nullptr, nullptr);
    m_bOwnContextOnTopAfter = GetRunningActionContext() == context;
    context->fTotalA = inner.fA + 1.0f;
    return 0;
  }
  _TgActElement* m_pInner;
  int m_iDepthSeen = 0;
  bool m_bOwnContextOnTop = false;
  bool m_bOwnContextOnTopAfter = false;
};

// Runs itself again until the stack is deeper than `limit`, then reports
// 1.0; each level adds the inner result's total A.
class CTestRecurseElement : public _TgActElement {
 public:
  explicit CTestRecurseElement(int limit) : m_iLimit(limit) {}
  CTestRecurseElement(const CTestRecurseElement&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CTestRecurseElement, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    if (g_iActionContextDepth > m_iDeepest) m_iDeepest = g_iActionContextDepth;
    if (g_iActionContextDepth >= m_iLimit) {
      context->fTotalA = 1.0f;
      return 0;
    }
    SActionChainResult inner;
    RunActionChain(&inner, nullptr, nullptr, 0, this, 1, 0, 0, 0, 0, nullptr, nullptr);
    m_fLastInner = inner.fA;
    context->fTotalA = inner.fA + 1.0f;
    return 0;
  }
  int m_iLimit;
  int m_iDeepest = 0;
  float m_fLastInner = -1.0f;
};

// A new element of the tests, made as the chains' elements are.
template <typename T, typename... Args>
T* NewTestElement(Args&&... args) {
  return XxxNewStruct<T>(0, static_cast<Args&&>(args)...);
}

// The game data's damage kinds for one test: three unless it says
// otherwise; the former count comes back at the end.
class DamageKindsScope {
 public:
  explicit DamageKindsScope(int count = 3) : m_iSaved(g_GameData.m_DamageResistances.GetCount()) {
    g_GameData.m_DamageResistances.Resize(count);
  }
  ~DamageKindsScope() { g_GameData.m_DamageResistances.Resize(m_iSaved); }
  DamageKindsScope(const DamageKindsScope&) = delete;
  DamageKindsScope& operator=(const DamageKindsScope&) = delete;

 private:
  int m_iSaved;
};

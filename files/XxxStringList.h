// A list of texts on two link chains: the main chain "StringChain", which
// receives every added text and may carry a line limit (the oldest text
// goes when it overflows), and a second chain "StringText" that walks and
// searches visit after it. Items own a copy of their text unless added as
// borrowed.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "platform/win32/Win32Types.h"

class CXxxStringItem : public CXxxLinkItem {
 public:
  // A borrowed item points at the caller's text, which must outlive it; any
  // other copies the text (null: the empty text).
  CXxxStringItem(const char* itemText, bool isBorrowed);
  ~CXxxStringItem() override;

  const char* text = nullptr;
  BYTE borrowed = 0;
};

class CXxxStringList {
 public:
  CXxxStringList();
  CXxxStringList(const CXxxStringList&) = delete;
  CXxxStringList& operator=(const CXxxStringList&) = delete;
  ~CXxxStringList() { Clear(); }

  // The main chain's limit (0: none).
  void SetLimit(int n) { m_Main.SetLimit(n); }
  void Add(const char* text);
  void AddBorrowed(const char* text);
  // Adds a copy when no item of either chain has the text, compared
  // without regard to case.
  void AddUnique(const char* text);
  void Clear();
  // The texts of the main chain, then of the second; null at the end.
  void StartWalk();
  const char* NextText();
  int GetCount() const { return m_Main.GetCount() + m_Second.GetCount(); }
  CXxxLinkChain& GetMainChain() { return m_Main; }
  CXxxLinkChain& GetSecondChain() { return m_Second; }

 private:
  CXxxLinkChain m_Main;
  CXxxLinkChain m_Second;
  CXxxLinkItem* m_pWalk = nullptr;
  bool m_bWalkSecond = false;
};

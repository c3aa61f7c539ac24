/*
 * Keeps texts as items on two chains and hands them out one by one through a single walk position
 * stored in the list. StartWalk must come before NextText, and only one walk can run at a time.
 */
#include "files/XxxStringList.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

CXxxStringItem::CXxxStringItem(const char* itemText, bool isBorrowed) : borrowed(isBorrowed ? 1 : 0) {
  if (itemText == nullptr) itemText = "";
  if (isBorrowed) {
    text = itemText;
    return;
  }
  // The length plus one takes the terminating zero along; the destructor frees this copy but
  // leaves a borrowed text alone.
  const std::size_t length = std::strlen(itemText);
  char* copy = new char[length + 1];
  std::memcpy(copy, itemText, length + 1);
  text = copy;
}

CXxxStringItem::~CXxxStringItem() {
  if (borrowed == 0) delete[] text;
}

CXxxStringList::CXxxStringList() {
  m_Main.SetName("StringChain");
  m_Second.SetName("StringText");
}

void CXxxStringList::Add(const char* text) { m_Main.AddTail(new CXxxStringItem(text, false)); }

void CXxxStringList::AddBorrowed(const char* text) { m_Main.AddTail(new CXxxStringItem(text, true)); }

void CXxxStringList::AddUnique(const char* text) {
  const char* wanted = text != nullptr ? text : "";
  for (const CXxxLinkChain* chain : {&m_Main, &m_Second}) {
    for (CXxxLinkItem* at = chain->GetHead(); at != nullptr; at = at->next) {
      if (strcasecmp(static_cast<CXxxStringItem*>(at)->text, wanted) == 0) return;
    }
  }
  Add(wanted);
}

void CXxxStringList::Clear() {
  m_Main.DeleteAll();
  m_Second.DeleteAll();
  // The position would otherwise still point at an item of the emptied chains.
  m_pWalk = nullptr;
  m_bWalkSecond = false;
}

void CXxxStringList::StartWalk() {
  m_pWalk = m_Main.GetHead();
  m_bWalkSecond = false;
  if (m_pWalk == nullptr) {
    m_pWalk = m_Second.GetHead();
    m_bWalkSecond = true;
  }
}

const char* CXxxStringList::NextText() {
  if (m_pWalk == nullptr) return nullptr;
  const char* text = static_cast<CXxxStringItem*>(m_pWalk)->text;
  m_pWalk = m_pWalk->next;
  // Moves on to the second chain once; the flag keeps its end from starting it again.
  if (m_pWalk == nullptr && !m_bWalkSecond) {
    m_pWalk = m_Second.GetHead();
    m_bWalkSecond = true;
  }
  return text;
}

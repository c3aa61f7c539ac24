// The pool of list nodes used by the AI and path code. Nodes are handed out in
// list order from a cursor; every node from the cursor to the end of the list
// is free.
#pragma once

#include "platform/win32/Win32Types.h"

struct SPoolNode {
  SPoolNode* pNext;   // the pool's list
  SPoolNode* pChain;  // first node of this node's own chain
  DWORD value;
};

class NodePool {
 public:
  void Init();
  // Appends one new node to the pool's list.
  void Grow();
  // The cursor node with its value set from the record's second 32-bit word.
  SPoolNode* Alloc(const DWORD* record);
  // Pops the first node of the node's chain; with an empty chain the node is
  // given back and null returned.
  SPoolNode* Take(SPoolNode* node);
  // The node becomes the next one handed out.
  void GiveBack(SPoolNode* node);
  // Forgets the list without freeing it.
  void Clear();
  // Frees every node when the pool owns them.
  void Release();

  WORD count = 0;
  SPoolNode* pHead = nullptr;
  SPoolNode* pTail = nullptr;
  SPoolNode* pCursor = nullptr;
  BYTE ownsNodes = 0;
};

extern NodePool g_NodePool;

inline SPoolNode* PoolNodeAlloc(const DWORD* record) { return g_NodePool.Alloc(record); }
inline SPoolNode* PoolNodeTake(SPoolNode* node) { return g_NodePool.Take(node); }

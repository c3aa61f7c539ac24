// Zero-filled heap blocks of the file layer and a holder that gives its
// block back when it goes out of scope.
#pragma once

#include <cstddef>

// A zero-filled block of size bytes (at least one byte is always taken, so
// the result is never null for a size of 0). The tag names the block in the
// memory figures. Throws CVrnMemoryException when no memory is left.
void* XxxFileAlloc(size_t size, const char* tag);
// Gives back a block of XxxFileAlloc (null is ignored).
void XxxFileFree(void* block);

// Owns one block of XxxFileAlloc and its size.
class CFileBlock {
 public:
  CFileBlock() = default;
  CFileBlock(size_t size, const char* tag) : m_pData(XxxFileAlloc(size, tag)), m_nSize(size) {}
  ~CFileBlock() { XxxFileFree(m_pData); }
  CFileBlock(const CFileBlock&) = delete;
  CFileBlock& operator=(const CFileBlock&) = delete;

  void* Get() const { return m_pData; }
  unsigned char* Bytes() const { return static_cast<unsigned char*>(m_pData); }
  size_t GetSize() const { return m_nSize; }
  // Hands the block to the caller, who frees it with XxxFileFree.
  void* Detach() {
    void* p = m_pData;
    m_pData = nullptr;
    m_nSize = 0;
    return p;
  }

 private:
  void* m_pData = nullptr;
  size_t m_nSize = 0;
};

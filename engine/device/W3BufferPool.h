// Ranges of pooled vertex buffers. Static data gets a fixed part of a buffer
// of at least 1 MiB, found first-fit; dynamic data gets a range spanning a
// whole dynamic buffer that every user of the same format shares as a ring,
// appended to with no-overwrite locks and discarded when it wraps or a new
// frame begins. A block and its Direct3D buffer live exactly as long as some
// range is allocated in them.
#pragma once

#include "engine/device/W3Allocated.h"
#include "platform/d3d9/D3D9Interfaces.h"

class CW3Device;
class CW3BufferPool;
class CW3BufferPoolBlock;

// A Direct3D vertex buffer with its creation parameters and, when dynamic,
// its ring cursor.
class CW3PooledVertexBuffer : public SW3Allocated {
 public:
  CW3PooledVertexBuffer(CW3Device* device, UINT size, DWORD usage, DWORD fvf, UINT stride, D3DPOOL pool);
  ~CW3PooledVertexBuffer();
  CW3PooledVertexBuffer(const CW3PooledVertexBuffer&) = delete;
  CW3PooledVertexBuffer& operator=(const CW3PooledVertexBuffer&) = delete;

  DWORD Create();
  void ReleaseBuffer();
  // Locks size bytes at offset (dynamic buffers: from the ring cursor on);
  // see the .cpp for how dynamic buffers choose their lock flags and cut
  // the size.
  DWORD Lock(UINT offset, UINT size, void** data, UINT* byteOffset, bool forceDiscard, UINT* granted);
  DWORD Unlock();

  bool IsDynamic() const { return (m_dwUsage & D3DUSAGE_DYNAMIC) != 0; }
  UINT GetSize() const { return m_nSize; }
  DWORD GetUsage() const { return m_dwUsage; }
  DWORD GetFvf() const { return m_dwFvf; }
  UINT GetStride() const { return m_nStride; }
  D3DPOOL GetPool() const { return m_Pool; }
  UINT GetCursor() const { return m_nCursor; }
  bool IsDiscardRequested() const { return m_bDiscard; }
  void RequestDiscard() { m_bDiscard = true; }
  IDirect3DVertexBuffer9* GetBuffer() const { return m_pBuffer; }
  CW3Device* GetDevice() const { return m_pDevice; }

 private:
  CW3Device* m_pDevice;
  UINT m_nSize;
  DWORD m_dwUsage;
  DWORD m_dwFvf;
  UINT m_nStride;
  D3DPOOL m_Pool;
  IDirect3DVertexBuffer9* m_pBuffer = nullptr;
  UINT m_nCursor = 0;
  bool m_bDiscard = true;
};

class CW3VertexRange : public SW3Allocated {
 public:
  // Locks size bytes (0: the whole range) at offset within the range; the
  // byte offset out is where the lock starts in the pooled buffer, granted
  // what the pool could give (dynamic rings may give less).
  DWORD Lock(UINT offset, UINT size, void** data, UINT* byteOffset, bool forceDiscard, UINT* granted);
  DWORD Unlock();
  // The pooled buffer as the stream's source at offset 0 with the stride.
  DWORD SetStream(UINT stream);
  // The base vertex of the range: 0 in a dynamic buffer, else offset / stride.
  UINT FirstVertex() const;
  // Unlinks and frees the range; the block goes with its last range.
  void Free();

  CW3PooledVertexBuffer* GetBuffer() const { return m_pBuffer; }
  UINT GetOffset() const { return m_nOffset; }
  UINT GetSize() const { return m_nSize; }
  UINT GetStride() const { return m_nStride; }
  CW3BufferPoolBlock* GetBlock() const { return m_pBlock; }
  CW3VertexRange* GetNext() const { return m_pNext; }

 private:
  friend class CW3BufferPoolBlock;
  friend class CW3BufferPool;
  CW3VertexRange() = default;
  ~CW3VertexRange() = default;

  CW3PooledVertexBuffer* m_pBuffer = nullptr;
  UINT m_nOffset = 0;
  UINT m_nSize = 0;
  UINT m_nStride = 0;
  CW3BufferPoolBlock* m_pBlock = nullptr;
  CW3VertexRange* m_pNext = nullptr;
  CW3VertexRange* m_pPrev = nullptr;
};

class CW3BufferPoolBlock : public SW3Allocated {
 public:
  CW3BufferPoolBlock(CW3BufferPool* pool, CW3PooledVertexBuffer* buffer) : m_pPool(pool), m_pBuffer(buffer) {}
  // Frees every range and the buffer.
  ~CW3BufferPoolBlock();
  CW3BufferPoolBlock(const CW3BufferPoolBlock&) = delete;
  CW3BufferPoolBlock& operator=(const CW3BufferPoolBlock&) = delete;

  // A range of size bytes when the block's buffer matches and has room;
  // null otherwise. Throws CXxxException when no memory is left.
  CW3VertexRange* Allocate(UINT size, DWORD usage, DWORD fvf, D3DPOOL pool, UINT stride);
  void RemoveRange(CW3VertexRange* range);

  CW3PooledVertexBuffer* GetBuffer() const { return m_pBuffer; }
  CW3VertexRange* GetFirstRange() const { return m_pFirstRange; }
  CW3BufferPoolBlock* GetNext() const { return m_pNext; }

 private:
  friend class CW3BufferPool;
  friend class CW3VertexRange;
  CW3VertexRange* NewRange(UINT offset, UINT size, CW3VertexRange* prev, CW3VertexRange* next);

  CW3BufferPool* m_pPool;
  CW3PooledVertexBuffer* m_pBuffer;
  CW3BufferPoolBlock* m_pNext = nullptr;
  CW3BufferPoolBlock* m_pPrev = nullptr;
  CW3VertexRange* m_pFirstRange = nullptr;
};

class CW3BufferPool : public SW3Allocated {
 public:
  explicit CW3BufferPool(CW3Device* device) : m_pDevice(device) {}
  // Destroys every block (its ranges and buffer with it).
  ~CW3BufferPool();
  CW3BufferPool(const CW3BufferPool&) = delete;
  CW3BufferPool& operator=(const CW3BufferPool&) = delete;

  // 0x80048008 when no memory is left, the Direct3D error when a new buffer
  // cannot be made; the range stays null then.
  DWORD Allocate(UINT size, DWORD usage, DWORD fvf, D3DPOOL pool, UINT stride, CW3VertexRange** range);
  // At the start of a frame: every dynamic block discards on its next lock.
  void BeginFrame();
  // Unlinks and destroys a block that has no range left.
  void RemoveBlock(CW3BufferPoolBlock* block);

  CW3BufferPoolBlock* GetFirstBlock() const { return m_pFirstBlock; }

 private:
  CW3Device* m_pDevice;
  CW3BufferPoolBlock* m_pFirstBlock = nullptr;
};

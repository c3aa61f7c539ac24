/*
 * Hands out ranges of shared Direct3D vertex buffers. CW3BufferPool::Allocate asks the blocks in
 * turn and puts a new block at the head of the list when none has a matching buffer with room.
 * Callers then work through the range: Lock, write, Unlock, SetStream, draw, and Free at the end.
 * Static ranges own separate byte spans, while ranges of a dynamic buffer share one cursor and one
 * pending-discard flag, so a lock by one user moves the place where the next user writes.
 */
#include "engine/device/W3BufferPool.h"

#include "core/errors/XxxException.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"

namespace {

constexpr UINT kStaticBlockSize = 0x100000;  // 1 MiB

}  // namespace

// ---------------------------------------------------------------------------
// Pooled buffers

CW3PooledVertexBuffer::CW3PooledVertexBuffer(CW3Device* device, UINT size, DWORD usage, DWORD fvf, UINT stride,
                                             D3DPOOL pool)
    : m_pDevice(device), m_nSize(size), m_dwUsage(usage), m_dwFvf(fvf), m_nStride(stride), m_Pool(pool) {}

CW3PooledVertexBuffer::~CW3PooledVertexBuffer() { ReleaseBuffer(); }

DWORD CW3PooledVertexBuffer::Create() {
  IDirect3DDevice9* device = m_pDevice->GetD3DDevice();
  if (device == nullptr) return W3_E_NODEVICEOBJECT;
  const HRESULT hr = device->CreateVertexBuffer(m_nSize, m_dwUsage, m_dwFvf, m_Pool, &m_pBuffer, nullptr);
  if (FAILED(hr)) {
    // Lock, Unlock and SetStream take a null buffer as the sign that there is nothing to use.
    m_pBuffer = nullptr;
    return W3MapD3DError(hr);
  }
  return XXX_OK;
}

void CW3PooledVertexBuffer::ReleaseBuffer() {
  if (m_pBuffer != nullptr) {
    m_pBuffer->Release();
    m_pBuffer = nullptr;
  }
}

// Dynamic buffers append at the ring cursor with no-overwrite locks while
// the request fits and no discard is pending. Otherwise the ring starts
// again at 0 with a discard when the caller forces it, when a discard is
// pending, or when the cursor stands exactly at the end; failing all that
// the lock takes what is left before the end. A lock that still does not
// fit is cut to what remains and asks the next one to discard.
DWORD CW3PooledVertexBuffer::Lock(UINT offset, UINT size, void** data, UINT* byteOffset, bool forceDiscard,
                                  UINT* granted) {
  if (m_pBuffer == nullptr) return W3_E_NODEVICEOBJECT;
  DWORD flags = 0;
  UINT start = offset;
  if (IsDynamic()) {
    // Sums are widened to 64 bits so that a large offset or size cannot wrap round and seem to
    // fit.
    const auto fits = [&](UINT from) {
      return static_cast<unsigned long long>(from) + offset + size <= m_nSize;
    };
    // With 1000 bytes, cursor 700 and no force, a request for 200 locks at 700 and moves the
    // cursor to 900. The next 200 does not fit, so it gets the last 100 and sets the discard flag;
    // the lock after that starts at 0.
    if (!m_bDiscard && fits(m_nCursor)) {
      flags = D3DLOCK_NOOVERWRITE;
    } else if (forceDiscard || m_bDiscard || static_cast<unsigned long long>(m_nCursor) + offset == m_nSize) {
      flags = D3DLOCK_DISCARD;
      m_nCursor = 0;
      m_bDiscard = false;
    } else {
      flags = D3DLOCK_NOOVERWRITE;
    }
    // Tested again because the cursor may now be 0: a request larger than the whole buffer is cut
    // here too.
    if (!fits(m_nCursor)) {
      const unsigned long long used = static_cast<unsigned long long>(m_nCursor) + offset;
      size = used >= m_nSize ? 0 : static_cast<UINT>(m_nSize - used);
      m_bDiscard = true;
    }
    start = m_nCursor + offset;
  }
  void* pointer = nullptr;
  const HRESULT hr = m_pBuffer->Lock(start, size, &pointer, flags);
  if (FAILED(hr)) return W3MapD3DError(hr);
  if (data != nullptr) *data = pointer;
  if (byteOffset != nullptr) *byteOffset = start;
  // Skips the offset as well as the bytes granted: cursor 300, offset 20 and size 100 lock at 320
  // and leave the cursor at 420.
  if (IsDynamic()) m_nCursor += offset + size;
  if (granted != nullptr) *granted = size;
  return XXX_OK;
}

DWORD CW3PooledVertexBuffer::Unlock() {
  if (m_pBuffer == nullptr) return W3_E_NODEVICEOBJECT;
  return W3ResultOf(m_pBuffer->Unlock());
}

// ---------------------------------------------------------------------------
// Ranges

DWORD CW3VertexRange::Lock(UINT offset, UINT size, void** data, UINT* byteOffset, bool forceDiscard, UINT* granted) {
  // A dynamic range has offset 0, so only static ranges shift the lock here.
  return m_pBuffer->Lock(m_nOffset + offset, size == 0 ? m_nSize : size, data, byteOffset, forceDiscard, granted);
}

DWORD CW3VertexRange::Unlock() { return m_pBuffer->Unlock(); }

DWORD CW3VertexRange::SetStream(UINT stream) {
  IDirect3DVertexBuffer9* buffer = m_pBuffer->GetBuffer();
  IDirect3DDevice9* device = m_pBuffer->GetDevice()->GetD3DDevice();
  if (buffer == nullptr || device == nullptr) return W3_E_NODEVICEOBJECT;
  return W3ResultOf(device->SetStreamSource(stream, buffer, 0, m_nStride));
}

UINT CW3VertexRange::FirstVertex() const {
  // In a static buffer, offset 6400 with stride 32 is vertex 200; this is exact only while range
  // sizes in the block are multiples of the stride. Dynamic users take the position from the byte
  // offset Lock returns.
  if (m_pBuffer->IsDynamic() || m_nStride == 0) return 0;
  return m_nOffset / m_nStride;
}

void CW3VertexRange::Free() {
  // The block pointer is saved since delete this ends access to members. Unlinking comes first,
  // because ~CW3BufferPoolBlock deletes whatever is still in the list.
  CW3BufferPoolBlock* block = m_pBlock;
  block->RemoveRange(this);
  delete this;
  if (block->GetFirstRange() == nullptr) block->m_pPool->RemoveBlock(block);
}

// ---------------------------------------------------------------------------
// Blocks

CW3BufferPoolBlock::~CW3BufferPoolBlock() {
  while (m_pFirstRange != nullptr) {
    CW3VertexRange* range = m_pFirstRange;
    m_pFirstRange = range->m_pNext;
    delete range;
  }
  delete m_pBuffer;
}

CW3VertexRange* CW3BufferPoolBlock::NewRange(UINT offset, UINT size, CW3VertexRange* prev, CW3VertexRange* next) {
  CW3VertexRange* range = new CW3VertexRange;
  range->m_pBuffer = m_pBuffer;
  range->m_nOffset = offset;
  range->m_nSize = size;
  range->m_nStride = m_pBuffer->GetStride();
  range->m_pBlock = this;
  range->m_pPrev = prev;
  range->m_pNext = next;
  if (prev != nullptr) {
    prev->m_pNext = range;
  } else {
    m_pFirstRange = range;
  }
  if (next != nullptr) next->m_pPrev = range;
  return range;
}

CW3VertexRange* CW3BufferPoolBlock::Allocate(UINT size, DWORD usage, DWORD fvf, D3DPOOL pool, UINT stride) {
  if (m_pBuffer->GetFvf() != fvf || m_pBuffer->GetUsage() != usage || m_pBuffer->GetPool() != pool ||
      m_pBuffer->GetStride() != stride || m_pBuffer->GetSize() < size) {
    return nullptr;
  }
  // Every range of a dynamic block spans the shared ring from its start.
  if (m_pFirstRange == nullptr || m_pBuffer->IsDynamic()) return NewRange(0, size, nullptr, m_pFirstRange);
  // Static: first fit after the first range, in offset order; a gap must be
  // larger than the request, the space after the last range at least as
  // large.
  CW3VertexRange* previous = m_pFirstRange;
  // With ranges at 0-100 and 300-400, a request for 150 goes to offset 100. A request for 200
  // equals the gap and so goes to 400, if the buffer reaches at least 600.
  UINT end = previous->m_nOffset + previous->m_nSize;
  for (CW3VertexRange* range = previous->m_pNext; range != nullptr; range = range->m_pNext) {
    if (range->m_nOffset > end && range->m_nOffset - end > size) return NewRange(end, size, previous, range);
    end = range->m_nOffset + range->m_nSize;
    previous = range;
  }
  if (end <= m_pBuffer->GetSize() && m_pBuffer->GetSize() - end >= size) return NewRange(end, size, previous, nullptr);
  return nullptr;
}

void CW3BufferPoolBlock::RemoveRange(CW3VertexRange* range) {
  if (range->m_pPrev != nullptr) {
    range->m_pPrev->m_pNext = range->m_pNext;
  } else {
    m_pFirstRange = range->m_pNext;
  }
  if (range->m_pNext != nullptr) range->m_pNext->m_pPrev = range->m_pPrev;
  range->m_pPrev = nullptr;
  range->m_pNext = nullptr;
}

// ---------------------------------------------------------------------------
// The pool

CW3BufferPool::~CW3BufferPool() {
  while (m_pFirstBlock != nullptr) {
    CW3BufferPoolBlock* block = m_pFirstBlock;
    m_pFirstBlock = block->m_pNext;
    delete block;
  }
}

DWORD CW3BufferPool::Allocate(UINT size, DWORD usage, DWORD fvf, D3DPOOL pool, UINT stride, CW3VertexRange** range) {
  *range = nullptr;
  try {
    for (CW3BufferPoolBlock* block = m_pFirstBlock; block != nullptr; block = block->m_pNext) {
      CW3VertexRange* found = block->Allocate(size, usage, fvf, pool, stride);
      if (found != nullptr) {
        *range = found;
        return XXX_OK;
      }
    }
    // A static request for 5000 bytes makes a 1 MiB buffer that later requests can share; a
    // dynamic one makes a ring of exactly 5000, too small for any bigger request.
    const UINT blockSize = (usage & D3DUSAGE_DYNAMIC) == 0 && size < kStaticBlockSize ? kStaticBlockSize : size;
    CW3PooledVertexBuffer* buffer = new CW3PooledVertexBuffer(m_pDevice, blockSize, usage, fvf, stride, pool);
    const DWORD result = buffer->Create();
    if (XxxFailed(result)) {
      delete buffer;
      return result;
    }
    CW3BufferPoolBlock* block = nullptr;
    // Until the block exists nothing owns the buffer, so it is deleted before the exception goes
    // on to the outer handler.
    try {
      block = new CW3BufferPoolBlock(this, buffer);
    } catch (const CXxxException&) {
      delete buffer;
      throw;
    }
    block->m_pNext = m_pFirstBlock;
    if (m_pFirstBlock != nullptr) m_pFirstBlock->m_pPrev = block;
    // The block is linked in first; being empty and made with these parameters, it then gives a
    // range at offset 0.
    m_pFirstBlock = block;
    *range = block->Allocate(size, usage, fvf, pool, stride);
    return XXX_OK;
  } catch (const CXxxException&) {
    return XXX_E_OUTOFMEMORY;
  }
}

void CW3BufferPool::BeginFrame() {
  for (CW3BufferPoolBlock* block = m_pFirstBlock; block != nullptr; block = block->m_pNext) {
    if (block->m_pBuffer->IsDynamic()) block->m_pBuffer->RequestDiscard();
  }
}

void CW3BufferPool::RemoveBlock(CW3BufferPoolBlock* block) {
  // Unlinks before deleting, as the block's destructor does not mend the list.
  if (block->m_pPrev != nullptr) {
    block->m_pPrev->m_pNext = block->m_pNext;
  } else {
    m_pFirstBlock = block->m_pNext;
  }
  if (block->m_pNext != nullptr) block->m_pNext->m_pPrev = block->m_pPrev;
  delete block;
}

// The replay list of frame checksums: a chain of records, each a server
// frame and its 18 checksum words. This program records no such node and
// stores no list in its game files; a reader accepts files without it.
#pragma once

#include <vector>

#include "core/objects/VirtualStruct.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;

class CGSReplay {
 public:
  static constexpr int kWordCount = 18;
  // The archive entry that a save with a non-empty list would carry.
  static constexpr const char* kEntryName = "GSReplay.bin";

  class CNode : public _VirtualStruct {
   public:
    XXX_DECLARE_VIRTUAL_STRUCT(CNode, "CGSReplay::CNode")
    // The frame and the 18 words, four bytes each, little-endian.
    static constexpr DWORD kSerializedSize = 4 + 4 * kWordCount;

    CNode() = default;
    CNode(const CNode& other) : _VirtualStruct(other), m_dwFrame(other.m_dwFrame) {
      for (int i = 0; i < kWordCount; ++i) m_adwWords[i] = other.m_adwWords[i];
    }
    CNode& operator=(const CNode&) = delete;

    // Saving: the class identifier, then the 76 bytes. Loading: the 76
    // bytes (the identifier was read by whoever chose the class).
    void Serialize(CXxxMemStream& stream) override;

    CNode* m_pNext = nullptr;
    DWORD m_dwFrame = 0;
    DWORD m_adwWords[kWordCount] = {};
  };

  CGSReplay() = default;
  CGSReplay(const CGSReplay&) = delete;
  CGSReplay& operator=(const CGSReplay&) = delete;
  ~CGSReplay();

  // The per-frame recording step: records nothing.
  void Record() {}
  // The bytes of the list's archive entry: none, so no entry is written.
  std::vector<BYTE> Save() const { return {}; }
  // The entry's bytes, or null with size 0 when the game file has no such
  // entry: both load, and the list stays as it is.
  void Load(const BYTE* data, DWORD size) {}
  int GetCount() const;

 private:
  CNode* m_pFirst = nullptr;
};

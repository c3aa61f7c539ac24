// Small persistent items that live in a world's item grid, and the entry
// points of linked tunnels that garrison hosts place there.
#pragma once

#include "core/objects/VirtualStruct.h"
#include "world/worldgrid/WorldGrid.h"

class _WorldItem : public _VirtualStruct {
 public:
  XXX_DECLARE_VIRTUAL_STRUCT(_WorldItem, "_WorldItem()")
  static constexpr DWORD kVersion = 1002;

  _WorldItem() = default;
  // A copy is not linked anywhere.
  _WorldItem(const _WorldItem& other) : _VirtualStruct(other), m_dwRef(other.m_dwRef) {}
  _WorldItem& operator=(const _WorldItem&) = delete;
  // Leaves the item grid.
  ~_WorldItem() override { CWorldAttribute::UnlinkItem(&m_Link); }
  DWORD GetVersion() const override { return kVersion; }

  SGridItem m_Link;
  DWORD m_dwRef = 0;
};

// What the host gives an entry point when it links its tunnel.
struct SEntryPointInit {
  EntityId eidHost;
  MapPos mpEntry;
  BYTE ucSector = 0;
  DWORD dwPartnerIndex = 0;
  DWORD dwPartnerCount = 0;
};

class EntryPointItem : public _VirtualStruct {
 public:
  XXX_DECLARE_VIRTUAL_STRUCT(EntryPointItem, "EntryPointItem")
  static constexpr DWORD kVersion = 1003;

  EntryPointItem() = default;
  EntryPointItem(const EntryPointItem&) = default;
  EntryPointItem& operator=(const EntryPointItem&) = delete;
  // The embedded item leaves the grid with it.
  ~EntryPointItem() override = default;
  DWORD GetVersion() const override { return kVersion; }

  // Copies the record and links the item into the item grid of the entry
  // position's world at the position's half cell.
  void Init(const SEntryPointInit& init);

  _WorldItem m_Item;
  EntityId m_eidHost;
  MapPos m_mpEntry;
  BYTE m_ucSector = 0;
  DWORD m_dwPartnerIndex = 0;
  DWORD m_dwPartnerCount = 0;
  DWORD m_adwSpare[2] = {0, 0};
};

// The ground a building site reserves for its owner while it stands: every
// cell within the site's radius carries the owner's bit in its world's
// per-cell player mask. Each player keeps the list of his reserved sites;
// every change unmarks and marks all of them again, so that a cell stays
// reserved as long as any reserved site of that player covers it.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SEntity;

// What the marks need to know of a site entity and its world.
class ISiteGround {
 public:
  virtual ~ISiteGround() = default;
  virtual BYTE GetOwner(const SEntity* site) = 0;
  virtual bool HasOnBuildData(const SEntity* site) = 0;
  virtual bool HasOnWorldData(const SEntity* site) = 0;
  // The OnBuild shell's radius.
  virtual float GetRadius(const SEntity* site) = 0;
  // Hands the player mask of every cell of the grid shape of range r
  // around the site's cell to the visitor.
  virtual void WalkMasks(const SEntity* site, int r, const std::function<void(DWORD& mask)>& visit) = 0;
};

class CSiteMarks;

// One site entity's reservation; destroying it releases the reservation.
class SiteRecord {
 public:
  explicit SiteRecord(CSiteMarks& marks) : m_Marks(marks) {}
  ~SiteRecord();
  SiteRecord(const SiteRecord&) = delete;
  SiteRecord& operator=(const SiteRecord&) = delete;

  void SetEntity(SEntity* site) { m_pEntity = site; }
  SEntity* GetEntity() const { return m_pEntity; }
  bool IsReserved() const { return m_bReserved != 0; }
  bool IsMarked() const { return m_bMarked != 0; }

  // When not reserved: reserved, and the owner's sites marked again with
  // this one appended to his list.
  void Reserve();
  // When reserved: released, and the owner's other sites marked again.
  void Release();

 private:
  friend class CSiteMarks;
  CSiteMarks& m_Marks;
  SEntity* m_pEntity = nullptr;
  BYTE m_bReserved = 0;
  BYTE m_bMarked = 0;
  // The owner the record was listed under.
  BYTE m_ucListedOwner = 0;
};

// The per-player lists of reserved sites and their change counts.
class CSiteMarks {
 public:
  static constexpr int kPlayers = 32;

  explicit CSiteMarks(ISiteGround& ground) : m_Ground(ground) {}

  // Raise the player's change count and unmark / mark each of his
  // reserved sites in order.
  void UnmarkAll(int player);
  void MarkAll(int player);
  DWORD GetChangeCount(int player) const;
  const std::vector<SiteRecord*>& GetSites(int player) const;

  // r = radius + 0.4995 rounded to the nearest integer.
  static int MarkRange(float radius);

 private:
  friend class SiteRecord;
  void MarkSite(SiteRecord& record);
  void UnmarkSite(SiteRecord& record);
  void Reserve(SiteRecord& record);
  void Release(SiteRecord& record);

  ISiteGround& m_Ground;
  std::array<std::vector<SiteRecord*>, kPlayers> m_Sites;
  std::array<DWORD, kPlayers> m_ChangeCounts{};
};

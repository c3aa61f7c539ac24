// The sight part: the Sight controller's per-entity data. It decides when
// the entity's view must be marked again, keeps the players whose view the
// entity feeds (its sight groups), owns the entity's two sight markers (the
// normal one and the one on the other level of the pair), keeps the view a
// while after death, counts the reveal bits and computes the fade with
// which the entity fades in and out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/sight/LineOfSight.h"

struct SightShell;

inline constexpr int kSightGroupCount = 27;
inline constexpr BYTE kSightGroupFree = 255;
// Player slot whose entities never update their view.
inline constexpr BYTE kSightNeverUpdatingSlot = 12;
// Frames the view lasts after death with keep-after-death.
inline constexpr DWORD kSightKeepAfterDeathFrames = 120;
// The frames a fade out lasts (a saved end lies at most this far ahead).
inline constexpr DWORD kSightFadeOutFrames = 30;
// Sight flags: the fading ones, and the one that shares the view with
// every player.
inline constexpr DWORD kSightFadeFlags = 0x20 | 0x40 | 0x80 | 0x100;
inline constexpr DWORD kSightFlagShareAll = 0x10;
// Bytes of the part's saved record.
// The record's first part (ranges, keep-after-death word, fade stamps,
// groups) and the view's centre (a byte, 1 when the view is marked, then
// the entity's centre position the view was marked from, three floats).
// A marked view's markers follow: a byte (1, or 2 with the other level's
// marker), then per marker its eye cell (two signed 16-bit words), its
// range and the 8 fast ranges (a byte each), and its marked cells past
// the fast part (a count, then 4 bytes a cell: the index in the octant's
// table, 16 bits, the octant and the seen/detected bits), then the levels
// carriers in view carry (a count, then per level the carrier's id, 8
// bytes, the shift from the marker's cells to the level's, two signed
// 16-bit words, and its marked cells as above).
inline constexpr std::size_t kSightPartGroupsRecordSize = 47;
inline constexpr std::size_t kSightPartRecordSize = kSightPartGroupsRecordSize + 1 + 12;
inline constexpr std::size_t kSightMarkerRecordSize = 2 + 2 + 1 + 8 + 4 + 4;
inline constexpr std::size_t kSightSavedMarkBytes = 4;
// The most marked cells one saved marker may hold (on one level).
inline constexpr DWORD kSightSavedMarkLimit = 16000;
// A carried level's record without marks, and the most levels one saved
// marker may hold.
inline constexpr std::size_t kSightSavedCarriedBytes = 8 + 2 + 2 + 4;
inline constexpr DWORD kSightSavedCarriedLimit = 256;

// 32 flag bits, each with a use count: a bit is set while its count is
// above 0.
struct SSightFlagSet {
  DWORD dwBits = 0;
  BYTE aucCounts[32] = {};

  void Add(int bit);
  void Remove(int bit);
};
static_assert(sizeof(SSightFlagSet) == 36);

class CSightPart : public CAttributePart {
 public:
  CSightPart(SEntity* entity, AttributeControl* control, const SightShell* shell);
  ~CSightPart() override;

  // Sight range, level range, keep-after-death word, fade-in start,
  // fade-out end, sight groups, the view's centre: 60 bytes, no part
  // record; with a marked view, its markers' marks. A view byte above 1, a
  // centre that is no number, a marker count other than 1 or 2, a range
  // past 29, a fast range past the range, more than 16,000 cells or a cell
  // that is not one past the marker's fast part fails the load
  // (0x80048811) with the part as it was; so does a record cut short or a
  // count of cells the bytes left cannot hold (0x80048005). A part of a
  // loaded game marks the saved cells again once every block is read
  // (MarkLoadedView), one without a marked view on its next step.
  void SerializePart(CWorldStream& stream) override;
  // The cells a loaded record's markers had marked are marked again (line
  // of sight is not worked out anew: the entity may have walked on since,
  // and what stands in the way may have changed since they were marked);
  // nothing without a marked view.
  void MarkLoadedView();
  // The think step.
  void Step() override;
  void OnWaitEnd(CThinker* awaited, DWORD_PTR value) override;
  void Dump(std::string& text) const override;

  void UpdateView();
  // The marks withdrawn and made again (ClearMarks, then UpdateView). A
  // lone view marker marks over its own marks, which gives the same cells
  // and writes fewer of them when it marks from the same cell again.
  void RemarkView();
  void ReleaseRecords();
  // Clears the markers' marks without letting them go.
  void ClearMarks();
  BYTE AddSightGroup(BYTE player);
  void RemoveSightGroup(BYTE player);
  void RebuildSightGroups();
  bool HasSightGroup(BYTE player) const;
  void AddRange(LONG delta);
  void SetSightRange(LONG cells);
  void UpdateFadeFlag();
  float GetFade() const;
  void UpdateFade();
  // Half the footprint's width (integer halving), 0 without a footprint.
  LONG HalfFootprint() const;

  BYTE m_ucDisabled = 0;
  // The entity's centre position the view was last marked from.
  Vec3 m_vMarkedCentre = {0.0f, 0.0f, 0.0f};
  // A loaded record's markers' marks, still to be marked again (none
  // without a marked view).
  std::vector<SSightSavedMarks> m_LoadedMarks;
  Vec3 m_vLoadedCentre = {0.0f, 0.0f, 0.0f};
  SSightFlagSet m_Flags;
  std::unique_ptr<CSightMarker> m_pViewMarker;
  std::unique_ptr<CSightMarker> m_pLevelMarker;
  float m_fHeightFactor = 1.5f;
  DWORD m_dwKeepAfterDeath = 0;
  BYTE m_aucGroups[kSightGroupCount];
  DWORD m_dwFadeInStart = 0;
  DWORD m_dwFadeOutEnd = 0;
  BYTE m_ucFades = 0;
  LONG m_lSightRange = 0;
  LONG m_lLevelRange = 0;
  // What the controller keeps beside the record: the range bonus of line of
  // sight (floored), the revealing flag, the frame of the last touch, the
  // frame of the last reveal marker (0: none yet) and the frame the part
  // saw its entity dead first (0: alive).
  float m_fRangeBonus = 0.0f;
  BYTE m_ucRevealing = 0;
  DWORD m_dwTouchFrame = 0;
  DWORD m_dwLastMarkerFrame = 0;
  bool m_bMarkerMade = false;
  DWORD m_dwDeathFrame = 0;
};

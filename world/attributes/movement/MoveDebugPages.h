// The debug pages of the debug-selected entity's movement: its move dump,
// path and two test paths ("Move"), its formation ("Formation"), and a
// garrison host's occupants and entry points ("OnGarrison"). Each element
// works only while the debug centre shows it; without a valid selection, or
// without the data a page needs, the page leaves its elements as they were.
#pragma once

#include <vector>

#include "files/DebugCentre.h"
#include "world/attributes/control/ShapePage.h"
#include "world/math/WorldIds.h"

inline constexpr int kMovePagePath = 0;
inline constexpr int kMovePagePathTest = 1;
inline constexpr int kMovePageAttackPathTest = 2;
inline constexpr int kMovePageTargetPoses = 3;
inline constexpr int kMovePageRange = 4;
inline constexpr int kMovePageEntryPoints = 5;

// The canvas the pages draw on in place of their own graphics elements
// (null, as in the game: their elements).
void SetMovePageCanvas(IDebugPageCanvas* canvas);

// What the host page reads of a garrison host.
class IHostPageSource {
 public:
  virtual ~IHostPageSource() = default;
  virtual float GetOccupiedSpace(const SEntity* host) = 0;
  virtual std::vector<EntityId> GetOccupants(const SEntity* host) = 0;
  virtual std::vector<EntityId> GetComing(const SEntity* host) = 0;
  // The entry positions of one of the six sectors.
  virtual std::vector<MapPos> GetEntryPoints(const SEntity* host, int sector) = 0;
};

// The host data the page shows (null: the page shows nothing).
void SetHostPageSource(IHostPageSource* source);

// The page of the Move controller: "Info", "Path", "PathTest",
// "AttackPathTest".
class CMovePathPage : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;
  // The point limit of the test paths.
  static constexpr LONG kTestPathLimit = 1999;
  static constexpr std::size_t kDumpLimit = 100000;

  explicit CMovePathPage(CDebugNode* parentNode);
  ~CMovePathPage() override;
  void Update() override;
  CDebugTextElement* GetInfo() { return &m_Info; }
  CDebugGfxElement* GetPath() { return m_pPath; }
  CDebugGfxElement* GetPathTest() { return m_pPathTest; }
  CDebugGfxElement* GetAttackPathTest() { return m_pAttackPathTest; }

 private:
  void DrawTestPath(SEntity* entity, int element, bool standAside);

  CDebugTextElement m_Info;
  CDebugGfxElement* m_pPath = nullptr;
  CDebugGfxElement* m_pPathTest = nullptr;
  CDebugGfxElement* m_pAttackPathTest = nullptr;
  CDebugGfxCanvas m_Canvas;
};

// The formation page: "Info" and "TargetPoses".
class CFormationPage : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;

  explicit CFormationPage(CDebugNode* parentNode);
  ~CFormationPage() override;
  void Update() override;
  CDebugTextElement* GetInfo() { return &m_Info; }
  CDebugGfxElement* GetTargetPoses() { return m_pTargetPoses; }

 private:
  CDebugTextElement m_Info;
  CDebugGfxElement* m_pTargetPoses = nullptr;
  CDebugGfxCanvas m_Canvas;
};

// The page of the OnGarrison controller: "TextInfo", "Range",
// "EntryPoints".
class CHostPage : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;
  static constexpr int kSectorCount = 6;

  explicit CHostPage(CDebugNode* parentNode);
  ~CHostPage() override;
  void Update() override;
  CDebugTextElement* GetInfo() { return &m_Info; }
  CDebugGfxElement* GetRange() { return m_pRange; }
  CDebugGfxElement* GetEntryPoints() { return m_pEntryPoints; }

 private:
  void PrintEntities(const std::vector<EntityId>& ids);

  CDebugTextElement m_Info;
  CDebugGfxElement* m_pRange = nullptr;
  CDebugGfxElement* m_pEntryPoints = nullptr;
  CDebugGfxCanvas m_Canvas;
};

// The vector debug page of the game server's debug component: the vector
// from the selected entity to the map position under the mouse, with its
// quadrant or octant, drawn as an arrow and a text into the page's two
// graphics elements (each view into its own element, which the world
// renderer draws while it is visible).
#pragma once

#include <memory>

#include "files/DebugCentre.h"
#include "files/DebugGfxElement.h"
#include "world/math/Vectors.h"

struct SEntity;

// What the page reads of the debug component: its selected entity (null
// when none is live) and the map position under the mouse.
class IVectorDebugSource {
 public:
  virtual ~IVectorDebugSource() = default;
  virtual const SEntity* GetSelectedEntity() = 0;
  virtual Vec3 GetMouseMapPos() = 0;
};

class CVectorDebugPage : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;

  static constexpr DWORD kColour = 0xFFFFFFFFu;
  static constexpr float kArrowSize = 1.0f;

  CVectorDebugPage(CDebugNode* parent, IVectorDebugSource* source);
  ~CVectorDebugPage() override;
  CVectorDebugPage(const CVectorDebugPage&) = delete;
  CVectorDebugPage& operator=(const CVectorDebugPage&) = delete;

  // Empties both drawings, then draws each view whose element is visible.
  void Update() override;

  CDebugTextElement* GetInfo() const { return m_pInfo.get(); }
  CDebugGfxElement* GetQuarter() const { return m_pQuarter.get(); }
  CDebugGfxElement* GetEighth() const { return m_pEighth.get(); }

 private:
  void DrawVector(CDebugGfxElement& element, bool octant);

  IVectorDebugSource* m_pSource;
  std::unique_ptr<CDebugTextElement> m_pInfo;
  std::unique_ptr<CDebugGfxElement> m_pQuarter;
  std::unique_ptr<CDebugGfxElement> m_pEighth;
};

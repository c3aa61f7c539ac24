// The vector debug page of the game server's debug component: the vector
// from the selected entity to the map position under the mouse, with its
// quadrant or octant, drawn as an arrow and a text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/DebugCentre.h"
#include "world/math/Vectors.h"

struct SEntity;

// The debug drawing list the page fills: arrows and texts in map space.
class CDebugDrawList {
 public:
  struct SArrow {
    Vec3 from;
    Vec3 to;
    float width;
    DWORD color;
  };
  struct SText {
    Vec3 position;
    std::string text;
    DWORD color;
  };
  void Clear() {
    m_Arrows.clear();
    m_Texts.clear();
  }
  void AddArrow(const Vec3& from, const Vec3& to, float width, DWORD color) { m_Arrows.push_back({from, to, width, color}); }
  void AddText(const Vec3& position, const char* text, DWORD color) { m_Texts.push_back({position, text, color}); }
  const std::vector<SArrow>& GetArrows() const { return m_Arrows; }
  const std::vector<SText>& GetTexts() const { return m_Texts; }

 private:
  std::vector<SArrow> m_Arrows;
  std::vector<SText> m_Texts;
};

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

  CVectorDebugPage(CDebugNode* parent, IVectorDebugSource* source, CDebugDrawList* drawList);
  ~CVectorDebugPage() override;
  CVectorDebugPage(const CVectorDebugPage&) = delete;
  CVectorDebugPage& operator=(const CVectorDebugPage&) = delete;

  void Update() override;

  CDebugTextElement* GetInfo() const { return m_pInfo.get(); }
  CDebugElement* GetQuarter() const { return m_pQuarter.get(); }
  CDebugElement* GetEighth() const { return m_pEighth.get(); }

 private:
  void DrawVector(bool octant);

  IVectorDebugSource* m_pSource;
  CDebugDrawList* m_pDrawList;
  std::unique_ptr<CDebugTextElement> m_pInfo;
  std::unique_ptr<CDebugElement> m_pQuarter;
  std::unique_ptr<CDebugElement> m_pEighth;
};

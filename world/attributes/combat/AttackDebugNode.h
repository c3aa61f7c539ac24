// The attack debug node: for the debug-selected entity its attack dump
// ("TextInfo"), its weapon range ("Range"), the line to its attack target
// ("Target") and its attack path ("AttackPath"); "MassTarget" draws the
// attack lines of every entity near the mouse. The selection and the mouse
// come through the shape pages' source; each element works only while the
// debug centre shows it.
#pragma once

#include "files/DebugCentre.h"
#include "world/attributes/control/ShapePage.h"

// The node's drawing elements on the debug canvas; colours are 0xAARRGGBB.
inline constexpr int kAttackNodeRange = 0;
inline constexpr int kAttackNodeTarget = 1;
inline constexpr int kAttackNodeMassTarget = 2;
inline constexpr int kAttackNodeAttackPath = 3;

// The canvas the node draws on in place of its own graphics elements
// (null, as in the game: its elements).
void SetAttackPageCanvas(IDebugPageCanvas* canvas);

class CAttackDebugNode : public CDebugNode {
 public:
  static constexpr int kInfoLines = 45;
  static constexpr std::size_t kDumpLimit = 100000;
  // The reach of "MassTarget" around the mouse, in world units.
  static constexpr float kMassTargetRadius = 20.0f;
  static constexpr DWORD kPlayerColour = 0xFFFF0000u;
  static constexpr DWORD kNatureColour = 0xFF0000FFu;

  CAttackDebugNode(const char* name, CDebugNode* parentNode);
  ~CAttackDebugNode() override;
  void Update() override;
  CDebugTextElement* GetInfo() { return &m_Info; }
  CDebugGfxElement* GetRange() { return m_pRange; }
  CDebugGfxElement* GetTarget() { return m_pTarget; }
  CDebugGfxElement* GetMassTarget() { return m_pMassTarget; }
  CDebugGfxElement* GetAttackPath() { return m_pAttackPath; }

 private:
  void DrawMassTargets(IDebugPageCanvas* canvas);
  // The canvas while the element is visible, else null.
  IDebugPageCanvas* CanvasFor(const CDebugElement* element);

  CDebugTextElement m_Info;
  CDebugGfxElement* m_pRange = nullptr;
  CDebugGfxElement* m_pTarget = nullptr;
  CDebugGfxElement* m_pMassTarget = nullptr;
  CDebugGfxElement* m_pAttackPath = nullptr;
  CDebugGfxCanvas m_Canvas;
};

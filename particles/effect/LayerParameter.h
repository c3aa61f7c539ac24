// Named layer parameters and the effect's track. Every tunable value of a
// layer is a parameter bound to an expression node of the effect's node
// table; a parameter holds no value of its own, each read evaluates the
// bound tree with the x and t the layer passes. The track is the effect's
// own list of five parameters that fills the owner's line strip once, when
// the script is compiled.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CPmsNode;
class CParticleEffect;
class CW3LineStrip;

class CLayerParameter {
 public:
  CLayerParameter() = default;
  // Sets the name, then binds the node (which takes the node's name).
  CLayerParameter(CPmsNode* pNode, const char* pszName);

  // A copy of the text; null leaves no name.
  void SetName(const char* pszName);
  // The node (not owned); with a node, its name becomes the parameter's.
  void Bind(CPmsNode* pNode);

  const std::string& GetName() const { return m_strName; }
  CPmsNode* GetNode() const { return m_pNode; }
  // The bound tree at (x, t); 0 without a node.
  float Evaluate(float x, LONG t) const;

 private:
  std::string m_strName;
  CPmsNode* m_pNode = nullptr;
};

// The short names and defaults of a kind's parameters, in the kind's order:
// a number, or a text (no text for the default).
struct SLayerParameterInfo {
  const char* pszName;
  float fDefault;
  bool bText;
};

enum ETrackParameter {
  TRACK_CONTROL_NUM = 0,
  TRACK_LENGTH_IN_MS = 1,
  TRACK_EPOS_X = 2,
  TRACK_EPOS_Y = 3,
  TRACK_EPOS_Z = 4,
  TRACK_PARAMETER_COUNT = 5,
};

// The most points a track pushes.
inline constexpr UINT kTrackMaxPoints = 128;

class CParticleTrack {
 public:
  explicit CParticleTrack(CParticleEffect* pEffect) : m_pEffect(pEffect) {}

  // Five parameters "Track.ControlNum" (1), "Track.LengthInMS" (0) and
  // "Track.EPosX" ... "Track.EPosZ" (0), each with a constant default node
  // added to the effect's node table and bound to it.
  void BuildParameters();
  // Binds each parameter to the table's node of its name; false at the
  // first name the table lacks.
  bool ResolveNames();
  // Fills the strip: ControlNum points (taken unsigned, 0 counting as 1,
  // at most 128) at u = 0, 1/(n-1), ... 1, each keyed by the time
  // LengthInMS x u and placed at (EPosX, EPosY, EPosZ) evaluated at
  // (min(u, 1), time). Nothing without a strip.
  void PushPoints(CW3LineStrip* pStrip);
  void BindParameter(int index, CPmsNode* pNode) {
    if (index >= 0 && index < TRACK_PARAMETER_COUNT) m_Params[index].Bind(pNode);
  }
  // Parameters bound to old are bound to new.
  void RebindNode(CPmsNode* pOld, CPmsNode* pNew);
  // Forgets the parameters' nodes (the table that held them was emptied).
  void Clear();

  const CLayerParameter& GetParam(int index) const { return m_Params[index]; }
  INT GetLength() const { return m_nLength; }

 private:
  CParticleEffect* m_pEffect;
  CLayerParameter m_Params[TRACK_PARAMETER_COUNT];
  INT m_nLength = 0;
};

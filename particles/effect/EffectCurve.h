// The curves of a particle effect: piecewise-linear functions over 0 to 1
// that an effect file stores and its script names; a layer passes the
// progress of a particle as x and the curve answers y.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SCurvePoint {
  float x = 0.0f;
  float y = 0.0f;
};

class CCurve {
 public:
  CCurve() = default;

  // The value at x: the last point's y from x = 1 on, the first point's y up
  // to x = 0, between them the straight line between the point before and
  // the first point whose x reaches the argument. A curve without points
  // answers 0; when no point reaches the argument (points that end before
  // x = 1 or are out of order) the last point's y.
  float Evaluate(float x) const;

  // Reads the payload of a 'CRVE' chunk after clearing the curve: 'CRVD'
  // (id, colour, mode word, point count, range), 'CRVN' (the name up to its
  // zero or the chunk's end), 'CRVP' (at most the point count of the 'CRVD'
  // before it and at most what the chunk holds). Other chunks are skipped;
  // a chunk running past the payload ends the reading there.
  void Load(const BYTE* pData, std::size_t size);
  // Frees the name and the points; mode word 1, colour 0xFF000000.
  void Clear();

  DWORD GetId() const { return m_dwId; }
  void SetId(DWORD id) { m_dwId = id; }
  DWORD GetColour() const { return m_dwColour; }
  void SetColour(DWORD colour) { m_dwColour = colour; }
  DWORD GetMode() const { return m_dwMode; }
  void SetMode(DWORD mode) { m_dwMode = mode; }
  const std::string& GetName() const { return m_strName; }
  void SetName(const std::string& name) { m_strName = name; }
  const std::vector<SCurvePoint>& GetPoints() const { return m_Points; }
  int GetPointCount() const { return static_cast<int>(m_Points.size()); }
  void SetPoints(std::vector<SCurvePoint> points) { m_Points = std::move(points); }
  // x minimum, y minimum, x maximum, y maximum.
  const float* GetRange() const { return m_fRange; }
  void SetRange(float xMin, float yMin, float xMax, float yMax);
  bool IsUsed() const { return m_bUsed; }
  void SetUsed(bool used) { m_bUsed = used; }

 private:
  DWORD m_dwId = 0;
  DWORD m_dwColour = 0xFF000000u;
  DWORD m_dwMode = 1;
  std::vector<SCurvePoint> m_Points;
  float m_fRange[4] = {0.0f, -1.0f, 1.0f, 1.0f};
  std::string m_strName = "Curve";
  bool m_bUsed = false;
};

class CCurveList {
 public:
  CCurveList() = default;
  CCurveList(const CCurveList&) = delete;
  CCurveList& operator=(const CCurveList&) = delete;
  CCurveList(CCurveList&&) = default;
  CCurveList& operator=(CCurveList&&) = default;

  // Reads the payload of a 'CRLS' chunk after clearing the list: 'CRLD'
  // (count and next id counter) and one curve per 'CRVE'. The count only
  // reserves room, at most as many curves as the payload can hold; every
  // 'CRVE' adds a curve, more than counted too. Other chunks are skipped.
  void Load(const BYTE* pData, std::size_t size);
  // Destroys every curve; selected -1.
  void Clear();

  int GetCount() const { return static_cast<int>(m_Curves.size()); }
  CCurve* GetAt(int index) const {
    return index >= 0 && index < GetCount() ? m_Curves[static_cast<std::size_t>(index)].get() : nullptr;
  }
  // The first curve of that name (case-sensitive), or null.
  CCurve* Find(const char* name) const;
  // Appends the curve and owns it; answers its index.
  int Add(std::unique_ptr<CCurve> curve);
  LONG GetNextId() const { return m_lNextId; }
  void SetNextId(LONG id) { m_lNextId = id; }
  int GetSelected() const { return m_iSelected; }
  std::size_t GetCapacity() const { return m_Curves.capacity(); }

 private:
  std::vector<std::unique_ptr<CCurve>> m_Curves;
  int m_iSelected = -1;
  LONG m_lNextId = 0;
};

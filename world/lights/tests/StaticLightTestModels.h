// Models made in code for the static light tests: light definitions of
// nine words and small meshes facing up.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "engine/objects/W3Object.h"

inline DWORD SleFloatBits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// A light definition of a model: nine words.
inline SW3Record36 SleLightDef(DWORD flags, float offsetY, float minRadius, float maxRadius, DWORD diffuse,
                               DWORD fadeTime = 0, DWORD specular = 0) {
  SW3Record36 record;
  record.dwFirst = flags;
  record.Position = {0.0f, offsetY, 0.0f};
  record.adw[0] = SleFloatBits(minRadius);
  record.adw[1] = SleFloatBits(maxRadius);
  record.adw[2] = diffuse;
  record.adw[3] = specular;
  record.adw[4] = fadeTime;
  return record;
}

// A mesh of three vertices in the model's own space, facing up.
inline CW3Mesh SleMesh(float y = 0.0f) {
  CW3Mesh mesh;
  mesh.m_Positions = {{0.0f, y, 0.0f}, {1.0f, y, 0.0f}, {0.0f, y, 1.0f}};
  mesh.m_Normals = {{0.0f, 1.0f, 0.0f}};
  mesh.m_Corners = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  return mesh;
}

// A model made in code with its light definitions and meshes.
struct SleModel {
  explicit SleModel(std::vector<SW3Record36> lights, std::vector<CW3Mesh> meshes = {SleMesh()}) {
    CW3ModelData model;
    model.m_Records36 = std::move(lights);
    model.m_Meshes = std::move(meshes);
    std::vector<SW3Animation> animations(1);
    animations[0].iFrameCount = 1;
    object.InitFromModel(nullptr, nullptr, "lit model", model, animations, false, 0, nullptr);
  }
  SleModel(const SleModel&) = delete;
  SleModel& operator=(const SleModel&) = delete;
  CW3Object object;
  CW3ObjectInstance instance{&object, 0};
};

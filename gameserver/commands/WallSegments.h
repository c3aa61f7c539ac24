// The segments of a wall: a length of 0 or below is a single post (one
// segment), anything longer one segment for every 4 map units begun.
#pragma once

inline constexpr float kWallSegmentsPerUnit = 0.25f;

int WallSegmentCount(float length);

// The sprite batch's two vertex shaders, as the shader tests assemble and
// run them.
#pragma once

// r0.z keeps the depth for the fog line, since vs_1_1 cannot read oPos back. With c4 = (10, 0.5),
// depth 15 gives fog 2.5.
inline constexpr const char* kDistanceFogShader =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "dcl_texcoord0 v2\n"
    "dp4 oPos.x, v0, c0   ; clip position\n"
    "dp4 oPos.y, v0, c1\n"
    "dp4 oPos.w, v0, c3\n"
    "dp4 r0.z, v0, c2\n"
    "mov oPos.z, r0.z\n"
    "mov oD0, v1\n"
    "mov oT0, v2\n"
    "mad oFog, -r0.z, c4.y, c4.x  // linear fog from depth\n";

// Fog comes from the untransformed height v0.y, not the depth: height 2 with c4 = (10, 0.5) gives
// 11.
inline constexpr const char* kHeightFogShader =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "dcl_texcoord0 v2\n"
    "dp4 oPos.x, v0, c0\n"
    "dp4 oPos.y, v0, c1\n"
    "dp4 oPos.w, v0, c3\n"
    "dp4 r0.z, v0, c2\n"
    "mov oPos.z, r0.z\n"
    "mov oD0, v1\n"
    "mov oT0, v2\n"
    "mad oFog, v0.y, c4.y, c4.x\n";

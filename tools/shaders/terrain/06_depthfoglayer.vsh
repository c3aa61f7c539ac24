; A fog layer by depth: colour rgb c12, alpha = c11.z - (c11.x - z) *
; c11.y; second colour c11.w.
vs_1_1
dcl_position v0
dcl_color0 v1
dcl_color1 v2
dcl_normal v3
dcl_texcoord0 v4
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.w, v0, c3
dp4 r0.z, v0, c2
mov oPos.z, r0.z
add r1.x, c11.x, -r0.z
mad oD0.w, -r1.x, c11.y, c11.z
mov oD0.xyz, c12
mov oD1, c11.w

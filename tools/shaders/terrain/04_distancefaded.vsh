; The terrain's distance-faded program: colour rgb = c9 + (colour - c9) *
; clamp((c8.x - z) * c8.y, c8.w, c8.z), alpha c8.z; the second colour and
; the texture coordinates passed on.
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
add r1.x, c8.x, -r0.z
mul r1.x, r1.x, c8.y
max r1.x, r1.x, c8.w
min r1.x, r1.x, c8.z
add r2.xyz, v1, -c9
mad oD0.xyz, r2, r1.x, c9
mov oD0.w, c8.z
mov oD1, v2
mov oT0, v4

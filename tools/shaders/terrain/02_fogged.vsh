; The terrain's fogged program: the position, fog = c8.x - z * c8.y, the
; colours and texture coordinates passed on.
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
mov oD0, v1
mov oD1, v2
mov oT0, v4
mad oFog, -r0.z, c8.y, c8.x

; The terrain's projected program: texture u = c4 . position, v = c5 .
; position; colour c8.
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
dp4 oT0.x, v0, c4
dp4 oT0.y, v0, c5
mov oD0, c8

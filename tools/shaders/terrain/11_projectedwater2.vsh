; Water under a projected texture, without pixel shaders: as with them but
; layer 0 = (c4 . position, c5 . position) and layer 1 = world xz * c10.xy
; + c10.zw.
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
mad oFog, -r0.z, c11.y, c11.x
max r1.x, r0.z, c12.w
mul oD0, v1, r1.x
dp4 oT0.x, v0, c4
dp4 oT0.y, v0, c5
mov r9.xy, v0.xzzz
mad oT1.xy, r9, c10.xyyy, c10.zwww

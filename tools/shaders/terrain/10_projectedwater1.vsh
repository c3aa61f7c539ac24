; Water under a projected texture, with pixel shaders: fog from c11;
; colour = colour * max(z, c12.w); layer 0 = texture coordinates * c8.xy +
; c8.zw; layer 1 = (c4 . position, c5 . position); layer 2 = world xz *
; c9.xy + c9.zw.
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
mad oT0.xy, v4, c8.xyyy, c8.zwww
dp4 oT1.x, v0, c4
dp4 oT1.y, v0, c5
mov r9.xy, v0.xzzz
mad oT2.xy, r9, c9.xyyy, c9.zwww

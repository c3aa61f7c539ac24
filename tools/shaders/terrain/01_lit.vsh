; The terrain's lit program. n = normal * 2 - 1, d = max(n . c7.xyz, 0);
; colour rgb = (c5 * d + c4) * second colour alpha + colour rgb, alpha the
; colour's; second colour rgb = c6 * d^c7.w (0 when d is 0) + second colour
; rgb, alpha c11.w; fog = c12.x - z * c12.y. c8 holds (2, 1, 0.5, 0).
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
mad r1.xyz, v3, c8.x, -c8.y
dp3 r2.x, r1, c7
max r2.x, r2.x, c8.w
mov r2.y, r2.x
mov r2.w, c7.w
lit r3, r2
mov r5, c4
mad r4.xyz, c5, r2.x, r5
mad oD0.xyz, r4, v2.w, v1
mov oD0.w, v1.w
mad oD1.xyz, c6, r3.z, v2
mov oD1.w, c11.w
mad oFog, -r0.z, c12.y, c12.x
mov oT0, v4

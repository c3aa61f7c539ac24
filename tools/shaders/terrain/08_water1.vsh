; Water with pixel shaders. The view vector to the eye c9 and its
; reflection on the level surface; the specular term of the half vector
; with power c7.w into the colour alpha; fog from c16; layers 0-2 = world
; xz * c11..c13.xy + c11..c13.zw; layer 3 = the reflected ray met with the
; plane at height -c15.x, mapped by c14.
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
add r1.xyz, c9, -v0
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
add r2.xyz, r1, c7
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
mov r3.x, c7.y
mov r3.y, r2.y
mov r3.w, c7.w
lit r4, r3
add r6.x, -c15.x, -v0.y
max r6.z, r1.y, c15.y
rcp r6.z, r6.z
mul r6.x, r6.x, r6.z
mul r7.xyz, r1, r6.x
add r8.x, v0.x, -r7.x
add r8.y, v0.z, -r7.z
mov r9.xy, v0.xzzz
mov oD0.xyz, v1
mov oD0.w, r4.z
mov oD1, v2
mad oFog, -r0.z, c16.y, c16.x
mad oT0.xy, r9, c11.xyyy, c11.zwww
mad oT1.xy, r9, c12.xyyy, c12.zwww
mad oT2.xy, r9, c13.xyyy, c13.zwww
mad oT3.xy, r8, c14.xyyy, c14.zwww

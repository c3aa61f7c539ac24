; template_light: the light on the unit normal r1: the facing f =
; max(r1 . c4, 0); r6 = ambient c5 + f times diffuse c6 with the diffuse
; alpha; r7 = f squared times specular c7 with the specular alpha.
dp3 r10.x, r1, cLightDir
max r10.x, r10.x, cConsts.x
mul r6.xyz, r10.x, cDiffuse
add r6.xyz, r6, cAmbient
mov r6.w, cDiffuse.w
mul r10.y, r10.x, r10.x
mul r7.xyz, r10.y, cSpecular
mov r7.w, cSpecular.w

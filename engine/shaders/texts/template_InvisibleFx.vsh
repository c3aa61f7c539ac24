; template_InvisibleFx: the invisibility effect, with _cCameraDir = (camera
; direction in object space, 6 times the amount): the alpha of r6 becomes
; (1 - |r1 . direction|) times the fourth value, at most 1, so that the
; outline shows and the faces towards the camera fade.
dp3 r10.x, r1, c[_cCameraDir]
max r10.x, r10.x, -r10.x
add r10.x, cConsts.y, -r10.x
mul r10.x, r10.x, c[_cCameraDir].w
min r6.w, r10.x, cConsts.y

#pragma QOR source(1, "shadow.glsl")
#pragma QOR source(2, "lighting.glsl")

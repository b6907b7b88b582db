#pragma QOR source(1, "lighting.glsl")

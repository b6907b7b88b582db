#pragma QOR source(1, "_sky.glsl")

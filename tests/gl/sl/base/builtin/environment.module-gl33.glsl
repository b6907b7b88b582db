#pragma QOR source(1, "environment.glsl")

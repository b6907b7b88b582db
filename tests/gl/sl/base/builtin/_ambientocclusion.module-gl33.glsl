#pragma QOR source(1, "_ambientocclusion.glsl")

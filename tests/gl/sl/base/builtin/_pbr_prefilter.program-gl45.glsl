#pragma QOR source(1, "_pbr_prefilter.glsl")

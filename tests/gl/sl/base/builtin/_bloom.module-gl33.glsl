#pragma QOR source(1, "_bloom.glsl")

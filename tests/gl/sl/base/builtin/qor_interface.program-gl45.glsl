#pragma QOR source(1, "qor_interface.glsl")

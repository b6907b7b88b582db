#ifndef QOR_TESTS_DEMO_DEMO_FILES_H
#define QOR_TESTS_DEMO_DEMO_FILES_H

#include <array>
#include <string>
#include <vector>
#include "tests/gl/material/text_resources.h"

namespace Qor { namespace GL { class Framebuffer; class Texture2D; } }

namespace QorTest {

/** The files the demo's classes name, small enough for a test: full-view quads for the
kaleidoscope and the background, a kaleidoscope that shows its content unfolded, a sprite
quad scaled by "size", and "fill.glsl" that paints (time/64, 1, 0, 1). */
void add_demo_files(TextResources&);

/// A 2D RGBA8 texture of one colour, stored in the collection under name.
const Qor::GL::Texture2D& add_texture(TextResources&, const std::string& name, unsigned w, unsigned h,
	std::array<unsigned char, 4> rgba = { 255, 0, 0, 255 });

/// A pixel of colour attachment 0.
std::array<int, 4> pixel_at(const Qor::GL::Framebuffer&, int x, int y);

/// The RGBA bytes of colour attachment 0, rows bottom up.
std::vector<unsigned char> read_pixels(const Qor::GL::Framebuffer&, unsigned w, unsigned h);

} // namespace QorTest

#endif

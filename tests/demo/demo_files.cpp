#include "tests/demo/demo_files.h"
#include <memory>
#include <vector>
#include "datafile/collection_item_type.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/extensions/ext_framebuffer_object.h"
#include "gl/framebuffer.h"
#include "gl/texture_2d.h"

using namespace Qor::GL;

namespace QorTest {

namespace {

// The corners run left top, left bottom, right top, right bottom, the order in which a strip's two
// triangles cover the whole square from -1 to 1.
const char quad_mesh[] =
	"vertices VERTEX2 { vertex -1 1; vertex -1 -1; vertex 1 1; vertex 1 -1; };\n"
	"batch TRIANGLE_STRIP { indices 0 1 2 3; };\n";

const char kaleidoscope_module[] =
	"import flat_effect;\n"
	"layout(set=2) uniform sampler2D content;\n"
	"#pragma QOR stage(fragment)\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"\tfrag_color = texture(content, texcoord);\n"
	"}\n";

// The colour reveals the time that reached the shader: 32 gives red 0.5, read back as 128.
const char fill_module[] =
	"import flat_effect;\n"
	"layout(set=2) uniform Beat\n"
	"{\n"
	"\tfloat time;\n"
	"};\n"
	"#pragma QOR stage(fragment)\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"\tfrag_color = vec4(time/64.0, 1.0, 0.0, 1.0);\n"
	"}\n";

// The size scales the corners before the object's matrix. As the quad spans -1 to 1, it acts as a
// half extent: (2, 1) draws 4 by 2 units.
const char sprite_module[] =
	"import qor_interface;\n"
	"layout(set=1) uniform sampler2D sprite;\n"
	"layout(set=1) uniform SpriteShape\n"
	"{\n"
	"\tvec2 size;\n"
	"};\n"
	"#pragma QOR stage(vertex)\n"
	"void main()\n"
	"{\n"
	"\tgl_Position = clip_eye_matrix*(eye_world_matrix*(world_obj_matrix*vec4(vertex.xy*size, 0.0, 1.0)));\n"
	"\tpassthrough;\n"
	"}\n"
	"#pragma QOR stage(fragment)\n"
	"layout(location=0) out vec4 frag_color;\n"
	"void main()\n"
	"{\n"
	"\tfrag_color = texture(sprite, texcoord.xy);\n"
	"}\n";

const char sprite_mesh[] =
	"vertices VERTEX2 TEXCOORD2\n"
	"{\n"
	"\ttexcoord 0 1; vertex -1 1;\n"
	"\ttexcoord 0 0; vertex -1 -1;\n"
	"\ttexcoord 1 1; vertex 1 1;\n"
	"\ttexcoord 1 0; vertex 1 -1;\n"
	"};\n"
	"batch TRIANGLE_STRIP { indices 0 1 2 3; };\n";

} // namespace

void add_demo_files(TextResources& res)
{
	res.add_file("kaleidoscope.mesh", quad_mesh);
	res.add_file("background.mesh", quad_mesh);
	res.add_file("linear_clamp.samp", "filter LINEAR;\nwrap CLAMP_TO_EDGE;\n");
	res.add_file("kaleidoscope.glsl", kaleidoscope_module);
	res.add_file("fill.glsl", fill_module);
	res.add_file("sprite.glsl", sprite_module);
	res.add_file("sprite_quad.mesh", sprite_mesh);
	// The names form a chain: sprite.object names this technique and the quad, and the technique
	// names the program made from sprite.glsl.
	res.add_file("sprite.tech", "method \"\" { shader \"sprite.glsl.shader\"; };\n");
	res.add_file("sprite.object", "mesh \"sprite_quad.mesh\";\ntechnique \"sprite.tech\";\n");
}

const Texture2D& add_texture(TextResources& res, const std::string& name, unsigned w, unsigned h,
	std::array<unsigned char, 4> rgba)
{
	auto tex = std::make_unique<Texture2D>();
	tex->storage(RGBA8, w, h, 1);
	std::vector<unsigned char> pixels;
	for(unsigned i=0; i<w*h; ++i)
		pixels.insert(pixels.end(), rgba.begin(), rgba.end());
	tex->image(0, pixels.data(), pixels.size());
	// Ownership passes to the collection and tex is empty afterwards, so the reference is fetched
	// by name.
	res.add(name, std::move(tex));
	return res.get<Texture2D>(name);
}

std::array<int, 4> pixel_at(const Framebuffer& fb, int x, int y)
{
	unsigned char p[4] = { };
	glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.get_id());
	glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	return { p[0], p[1], p[2], p[3] };
}

std::vector<unsigned char> read_pixels(const Framebuffer& fb, unsigned w, unsigned h)
{
	// Four bytes per pixel keep each row a multiple of four, so GL's default pack alignment adds
	// no padding.
	std::vector<unsigned char> pixels(w*h*4);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.get_id());
	glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	return pixels;
}

} // namespace QorTest

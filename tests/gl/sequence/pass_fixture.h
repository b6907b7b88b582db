#ifndef QOR_TESTS_GL_SEQUENCE_PASS_FIXTURE_H
#define QOR_TESTS_GL_SEQUENCE_PASS_FIXTURE_H

#include <cstring>
#include <memory>
#include <vector>
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/material/program_data.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/rect.h"
#include "gl/render/render_target.h"
#include "gl/render/renderable.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/sequence/sequence.h"
#include "gl/sequence/sequence_template.h"
#include "gl/texture.h"
#include "gl/texture_2d.h"
#include "tests/gl/gl_device_fixture.h"

namespace QorTest {

/// The floats of a uniform, empty when absent.
inline std::vector<float> uniform_floats(const Qor::GL::ProgramData& data, Qor::GL::Tag tag)
{
	const Qor::GL::ProgramData::UniformRecord* r = data.find_uniform(tag);
	if(!r)
		return { };
	const float* p = reinterpret_cast<const float*>(data.get_values().data()+r->data_offset);
	return std::vector<float>(p, p+r->data_size/4);
}

/// Fills the target with a background and one rectangle with another colour, by clearing.
class Patch: public Qor::GL::Renderable
{
public:
	Qor::GL::Color background;
	Qor::GL::Color color;
	Qor::GL::Rect rect;

	Patch(const Qor::GL::Color& b, const Qor::GL::Color& c, const Qor::GL::Rect& r): background(b), color(c), rect(r) { }

	void render(Qor::GL::Renderer& renderer, Qor::GL::Tag) override
	{
		Qor::GL::ClearValue values[2] = { background, Qor::GL::ClearValue(1.0f) };
		renderer.clear(values);
		renderer.push_state();
		renderer.set_scissor(&rect);
		values[0] = color;
		renderer.clear(values);
		renderer.pop_state();
	}
};

/// A device, the global resources and a begun renderer drawing into a target of the test's format.
class PassTest: public GLDeviceTest
{
protected:
	Qor::GL::Resources resources{true};
	Qor::GL::Renderer renderer;
	std::unique_ptr<Qor::GL::RenderTarget> caller;
	/// Kept alive, so that no new target takes an address the renderer has seen.
	std::vector<std::unique_ptr<Qor::GL::RenderTarget>> old_callers;

	PassTest() { renderer.begin(); }
	~PassTest() override { renderer.end(); }

	/// The framebuffer that the sequence's last pass draws into.
	void make_caller(unsigned width, unsigned height, Qor::GL::PixelFormat pf)
	{
		using namespace Qor::GL;
		if(caller)
			old_callers.push_back(std::move(caller));
		caller = std::make_unique<RenderTarget>(width, height,
			(FrameFormat(make_typed_attachment(COLOR_ATTACHMENT, pf)), DEPTH_ATTACHMENT));
		renderer.set_framebuffer(&caller->get_framebuffer());
	}

	/// Level 0 of a texture as floats, four per texel, rows from the bottom.
	static std::vector<float> read_floats(const Qor::GL::Texture& tex, unsigned n_texels, GLenum target = GL_TEXTURE_2D)
	{
		glFinish();
		std::vector<float> data(n_texels*4);
		glBindTexture(target, tex.get_id());
		glGetTexImage(target, 0, GL_RGBA, GL_FLOAT, data.data());
		return data;
	}

	static std::vector<int> read_bytes(const Qor::GL::Texture& tex, unsigned n_texels, GLenum target = GL_TEXTURE_2D)
	{
		glFinish();
		std::vector<unsigned char> data(n_texels*4);
		glBindTexture(target, tex.get_id());
		glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
		return std::vector<int>(data.begin(), data.end());
	}

	/// A template read from text with the global resources as its collection.
	std::unique_ptr<Qor::GL::SequenceTemplate> load_template(const char* text)
	{
		auto tmpl = std::make_unique<Qor::GL::SequenceTemplate>();
		Qor::IO::Memory mem(text, std::strlen(text));
		Qor::DataFile::Parser parser(mem, "test.seq");
		Qor::GL::SequenceTemplate::Loader ldr(*tmpl, resources);
		ldr.load(parser);
		return tmpl;
	}

	const Qor::GL::Texture2D& output() const { return caller->get_target_texture(Qor::GL::COLOR_ATTACHMENT); }
};

} // namespace QorTest

#endif

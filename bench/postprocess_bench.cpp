// Film grain then vignette at 1920x1080 through the renderer, against the same two passes in
// plain GL: the same GLSL (our compiler's output for the two built-in modules), the same noise
// texture and source, uniforms set once.  Wall time around glFinish; run it under
// tests/run-with-xvfb with LP_NUM_THREADS=2.  Prints the medians and ours divided by theirs.
#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "core/io/seekable.h"
#include "datafile/builtin_source.h"
#include "demoscene/film_grain.h"
#include "demoscene/resources.h"
#include "demoscene/vignette.h"
#include "gl/backends/opengl/extension.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"
#include "gl/pipeline/clear_value.h"
#include "gl/pipeline/module.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/sl/compiler.h"
#include "gl/texture_2d.h"
#include "graphics/display.h"
#include "graphics/window.h"

using namespace Qor;
using namespace Qor::GL;

namespace {

constexpr unsigned WIDTH = 1920;
constexpr unsigned HEIGHT = 1080;
constexpr unsigned FRAMES = 10;
constexpr unsigned REPEATS = 7;

template<typename F>
F proc(const char* name)
{
	F f = reinterpret_cast<F>(get_proc_address(name));
	if(!f)
		throw std::runtime_error(name);
	return f;
}

std::string read_builtin(const std::string& name)
{
	std::unique_ptr<IO::Seekable> in = DemoScene::Resources::get_builtins().open(name);
	std::string text;
	char buf[1024];
	while(std::size_t n = (in ? in->read(buf, sizeof(buf)) : 0))
		text.append(buf, n);
	return text;
}

/// A program linked by hand from the GLSL our compiler makes of a built-in module.
class HandProgram
{
private:
	GLuint id = 0;

	static GLuint compile(GLenum type, const std::string& text)
	{
		static auto create = proc<PFNGLCREATESHADERPROC>("glCreateShader");
		static auto source = proc<PFNGLSHADERSOURCEPROC>("glShaderSource");
		static auto comp = proc<PFNGLCOMPILESHADERPROC>("glCompileShader");
		GLuint s = create(type);
		const char* p = text.c_str();
		source(s, 1, &p, nullptr);
		comp(s);
		return s;
	}

public:
	explicit HandProgram(const std::string& module)
	{
		SL::Compiler compiler(Module::get_compiler_features());
		compiler.set_source(read_builtin(module), module);
		compiler.specialize({});
		compiler.compile(SL::Compiler::PROGRAM);
		static auto create = proc<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
		static auto attach = proc<PFNGLATTACHSHADERPROC>("glAttachShader");
		static auto lnk = proc<PFNGLLINKPROGRAMPROC>("glLinkProgram");
		static auto get = proc<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
		static auto bind_attrib = proc<PFNGLBINDATTRIBLOCATIONPROC>("glBindAttribLocation");
		id = create();
		attach(id, compile(GL_VERTEX_SHADER, compiler.get_stage_glsl(SL::Stage::VERTEX)));
		attach(id, compile(GL_FRAGMENT_SHADER, compiler.get_stage_glsl(SL::Stage::FRAGMENT)));
		bind_attrib(id, 0, "vertex");
		lnk(id);
		GLint ok = 0;
		get(id, GL_LINK_STATUS, &ok);
		if(!ok)
			throw std::runtime_error("link failed: "+module);
	}

	GLuint get_id() const { return id; }

	/// Puts a sampler uniform on a texture unit.
	void texture_unit(const char* name, int unit) const
	{
		static auto set = proc<PFNGLPROGRAMUNIFORM1IPROC>("glProgramUniform1i");
		static auto location = proc<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
		set(id, location(id, name), unit);
	}

	/** A buffer for the named block, bound at the binding point, holding the
	floats of each member where the program's layout puts it; the member
	named int_member gets an int. */
	GLuint block(const char* block_name, GLuint binding, const std::vector<std::pair<const char*, std::vector<float>>>& members) const
	{
		static auto block_index = proc<PFNGLGETUNIFORMBLOCKINDEXPROC>("glGetUniformBlockIndex");
		static auto block_iv = proc<PFNGLGETACTIVEUNIFORMBLOCKIVPROC>("glGetActiveUniformBlockiv");
		static auto block_binding = proc<PFNGLUNIFORMBLOCKBINDINGPROC>("glUniformBlockBinding");
		static auto indices = proc<PFNGLGETUNIFORMINDICESPROC>("glGetUniformIndices");
		static auto uniforms_iv = proc<PFNGLGETACTIVEUNIFORMSIVPROC>("glGetActiveUniformsiv");
		static auto create_buffers = proc<PFNGLCREATEBUFFERSPROC>("glCreateBuffers");
		static auto storage = proc<PFNGLNAMEDBUFFERSTORAGEPROC>("glNamedBufferStorage");
		static auto bind_base = proc<PFNGLBINDBUFFERBASEPROC>("glBindBufferBase");

		GLuint index = block_index(id, block_name);
		if(index==GL_INVALID_INDEX)
			throw std::runtime_error(std::string("no block ")+block_name);
		GLint size = 0;
		block_iv(id, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
		std::vector<unsigned char> data(size);
		for(const auto& m: members)
		{
			GLuint u = GL_INVALID_INDEX;
			indices(id, 1, &m.first, &u);
			if(u==GL_INVALID_INDEX)
				throw std::runtime_error(std::string("no member ")+m.first);
			GLint offset = 0;
			uniforms_iv(id, 1, &u, GL_UNIFORM_OFFSET, &offset);
			std::copy_n(reinterpret_cast<const unsigned char*>(m.second.data()), m.second.size()*4, data.begin()+offset);
		}
		GLuint buffer = 0;
		create_buffers(1, &buffer);
		storage(buffer, size, data.data(), 0);
		block_binding(id, index, binding);
		bind_base(GL_UNIFORM_BUFFER, binding, buffer);
		return buffer;
	}
};

/// The two passes with the fewest plain GL calls.
class HandPasses
{
private:
	HandProgram grain{"filmgrain.glsl"};
	HandProgram vignette{"vignette.glsl"};
	GLuint noise;
	GLuint intermediate = 0;
	GLuint framebuffers[2] = { };
	GLuint samplers[2] = { };
	GLuint vao = 0;
	GLuint vbo = 0;
	GLint layer_location = -1;
	GLuint layer_block = 0;
	unsigned layer = 0;
	GLuint grain_params = 0;
	GLuint vignette_params = 0;

public:
	HandPasses(const Texture2D& output, GLuint noise_id, const ProgramData& grain_data, const ProgramData& vignette_data):
		noise(noise_id)
	{
		auto create_textures = proc<PFNGLCREATETEXTURESPROC>("glCreateTextures");
		auto storage = proc<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D");
		auto create_fbos = proc<PFNGLCREATEFRAMEBUFFERSPROC>("glCreateFramebuffers");
		auto attach = proc<PFNGLNAMEDFRAMEBUFFERTEXTUREPROC>("glNamedFramebufferTexture");
		auto create_samplers = proc<PFNGLCREATESAMPLERSPROC>("glCreateSamplers");
		auto samp_param = proc<PFNGLSAMPLERPARAMETERIPROC>("glSamplerParameteri");
		auto create_vao = proc<PFNGLCREATEVERTEXARRAYSPROC>("glCreateVertexArrays");
		auto create_buffers = proc<PFNGLCREATEBUFFERSPROC>("glCreateBuffers");
		auto buffer_storage = proc<PFNGLNAMEDBUFFERSTORAGEPROC>("glNamedBufferStorage");
		auto vertex_buffer = proc<PFNGLVERTEXARRAYVERTEXBUFFERPROC>("glVertexArrayVertexBuffer");
		auto attrib_format = proc<PFNGLVERTEXARRAYATTRIBFORMATPROC>("glVertexArrayAttribFormat");
		auto attrib_binding = proc<PFNGLVERTEXARRAYATTRIBBINDINGPROC>("glVertexArrayAttribBinding");
		auto enable_attrib = proc<PFNGLENABLEVERTEXARRAYATTRIBPROC>("glEnableVertexArrayAttrib");
		auto location = proc<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
		auto block_index = proc<PFNGLGETUNIFORMBLOCKINDEXPROC>("glGetUniformBlockIndex");

		create_textures(GL_TEXTURE_2D, 1, &intermediate);
		storage(intermediate, 1, GL_RGBA8, WIDTH, HEIGHT);
		create_fbos(2, framebuffers);
		attach(framebuffers[0], GL_COLOR_ATTACHMENT0, intermediate, 0);
		attach(framebuffers[1], GL_COLOR_ATTACHMENT0, output.get_id(), 0);

		create_samplers(2, samplers);
		samp_param(samplers[0], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		samp_param(samplers[0], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		samp_param(samplers[0], GL_TEXTURE_WRAP_S, GL_REPEAT);
		samp_param(samplers[0], GL_TEXTURE_WRAP_T, GL_REPEAT);
		samp_param(samplers[1], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		samp_param(samplers[1], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		samp_param(samplers[1], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		samp_param(samplers[1], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

		const float corners[] = { -1, 1, -1, -1, 1, 1, 1, -1 };
		create_buffers(1, &vbo);
		buffer_storage(vbo, sizeof(corners), corners, 0);
		create_vao(1, &vao);
		vertex_buffer(vao, 0, vbo, 0, 8);
		attrib_format(vao, 0, 2, GL_FLOAT, GL_FALSE, 0);
		attrib_binding(vao, 0, 0);
		enable_attrib(vao, 0);

		grain.texture_unit("source", 0);
		grain.texture_unit("grain", 1);
		vignette.texture_unit("source", 2);
		auto floats = [](const ProgramData& data, const char* name){
			const ProgramData::UniformRecord* r = data.find_uniform(name);
			const float* p = reinterpret_cast<const float*>(data.get_values().data()+r->data_offset);
			return std::make_pair(name, std::vector<float>(p, p+r->data_size/4));
		};
		grain_params = grain.block("GrainParams", 0, { floats(grain_data, "coarseness"), floats(grain_data, "strength") });
		vignette_params = vignette.block("Vignette", 1, { floats(vignette_data, "coord_scale"), floats(vignette_data, "optical"),
			floats(vignette_data, "optical_range"), floats(vignette_data, "natural") });
		// The per-frame layer is a plain uniform or a block, as the compiler made it.
		layer_location = location(grain.get_id(), "grain_layer");
		if(layer_location<0 && block_index(grain.get_id(), "GrainAnim")!=GL_INVALID_INDEX)
			layer_block = grain.block("GrainAnim", 2, { { "grain_layer", { 0.0f } } });
	}

	void render(GLuint source)
	{
		static auto bind_fbo = proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
		static auto use = proc<PFNGLUSEPROGRAMPROC>("glUseProgram");
		static auto bind_unit = proc<PFNGLBINDTEXTUREUNITPROC>("glBindTextureUnit");
		static auto bind_sampler = proc<PFNGLBINDSAMPLERPROC>("glBindSampler");
		static auto bind_vao = proc<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
		static auto uniform1i = proc<PFNGLUNIFORM1IPROC>("glUniform1i");
		static auto sub_data = proc<PFNGLNAMEDBUFFERSUBDATAPROC>("glNamedBufferSubData");
		static auto bind_base = proc<PFNGLBINDBUFFERBASEPROC>("glBindBufferBase");

		layer = (layer+1)%16;
		glViewport(0, 0, WIDTH, HEIGHT);
		bind_vao(vao);
		bind_fbo(GL_FRAMEBUFFER, framebuffers[0]);
		use(grain.get_id());
		int l = layer;
		if(layer_location>=0)
			uniform1i(layer_location, l);
		else if(layer_block)
			sub_data(layer_block, 0, 4, &l);
		bind_base(GL_UNIFORM_BUFFER, 0, grain_params);
		bind_unit(0, source);
		bind_unit(1, noise);
		bind_sampler(0, samplers[0]);
		bind_sampler(1, samplers[0]);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

		bind_fbo(GL_FRAMEBUFFER, framebuffers[1]);
		use(vignette.get_id());
		bind_base(GL_UNIFORM_BUFFER, 1, vignette_params);
		bind_unit(2, intermediate);
		bind_sampler(2, samplers[1]);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
	}
};

template<typename F>
double time_frames(F frame)
{
	auto start = std::chrono::steady_clock::now();
	for(unsigned i=0; i<FRAMES; ++i)
		frame();
	glFinish();
	return std::chrono::duration<double>(std::chrono::steady_clock::now()-start).count()/FRAMES;
}

std::vector<unsigned char> read_pixels(const Texture2D& tex)
{
	glFinish();
	std::vector<unsigned char> data(WIDTH*HEIGHT*4);
	glBindTexture(GL_TEXTURE_2D, tex.get_id());
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
	return data;
}

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size()/2];
}

} // namespace

int main()
{
	Graphics::Display display;
	Graphics::Window window(display, 64, 64);
	Device device(window);
	DemoScene::Resources& resources = DemoScene::Resources::get_global();
	(void)resources;
	Renderer renderer;

	FrameFormat format = make_typed_attachment(COLOR_ATTACHMENT, RGBA8);
	RenderTarget source(WIDTH, HEIGHT, format);
	RenderTarget intermediate(WIDTH, HEIGHT, format);
	RenderTarget output(WIDTH, HEIGHT, format);
	renderer.begin();
	renderer.set_framebuffer(&source.get_framebuffer());
	ClearValue grey(Color(0.5f, 0.25f, 0.75f, 1.0f));
	renderer.clear(&grey);
	renderer.end();
	const Texture2D& source_texture = source.get_target_texture(COLOR_ATTACHMENT);
	const Texture2D& intermediate_texture = intermediate.get_target_texture(COLOR_ATTACHMENT);

	DemoScene::FilmGrain grain(256, 16);
	DemoScene::Vignette vignette(float(WIDTH)/HEIGHT);
	auto ours = [&]{
		renderer.begin();
		renderer.set_framebuffer(&intermediate.get_framebuffer());
		grain.render(renderer, source_texture, source_texture);
		renderer.set_framebuffer(&output.get_framebuffer());
		vignette.render(renderer, intermediate_texture, intermediate_texture);
		renderer.end();
	};
	HandPasses hand(output.get_target_texture(COLOR_ATTACHMENT), grain.get_noise().get_id(), grain.get_shader_data(), vignette.get_shader_data());
	auto theirs = [&]{ hand.render(source_texture.get_id()); };

	// Warm up both, then alternate so that both see the same machine state.
	time_frames(ours);
	time_frames(theirs);
	std::vector<double> ours_times, their_times;
	for(unsigned r=0; r<REPEATS; ++r)
	{
		ours_times.push_back(time_frames(ours));
		their_times.push_back(time_frames(theirs));
	}

	// Both sides have drawn as many frames, so they show the same grain layer: the pictures must agree.
	ours();
	std::vector<unsigned char> our_pixels = read_pixels(output.get_target_texture(COLOR_ATTACHMENT));
	theirs();
	std::vector<unsigned char> their_pixels = read_pixels(output.get_target_texture(COLOR_ATTACHMENT));
	int worst = 0;
	for(std::size_t i=0; i<our_pixels.size(); ++i)
		worst = std::max(worst, std::abs(our_pixels[i]-their_pixels[i]));
	if(worst>1)
	{
		std::fprintf(stderr, "the two sides draw different pictures (difference %d)\n", worst);
		return 1;
	}

	double a = median(ours_times);
	double b = median(their_times);
	std::printf("grain and vignette through the renderer   %8.3f ms\n", a*1e3);
	std::printf("same GLSL in hand-written GL              %8.3f ms\n", b*1e3);
	std::printf("%-40s %.2f\n", "film grain + vignette 1920x1080", a/b);
	return 0;
}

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
#include "bench/gl_bench.h"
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

// Both sides draw at this size, and read_pixels relies on it too: 1920*1080*4 is 8,294,400 bytes
// for one picture.
constexpr unsigned WIDTH = 1920;
constexpr unsigned HEIGHT = 1080;

using QorBench::proc;

// Gives the whole text of a built-in module. If open yields a null stream the loop gets a count of
// zero at once, so the result is an empty string and the compiler is the first to notice.
std::string read_builtin(const std::string& name)
{
	std::unique_ptr<IO::Seekable> in = DemoScene::Resources::get_builtins().open(name);
	std::string text;
	char buf[1024];
	// The count ends the loop, not the buffer's contents: a last piece of 100 bytes appends just
	// those 100, and the next read of zero stops it.
	while(std::size_t n = (in ? in->read(buf, sizeof(buf)) : 0))
		text.append(buf, n);
	return text;
}

/// A program linked by hand from the GLSL our compiler makes of a built-in module.
class HandProgram
{
private:
	GLuint id = 0;

public:
	// Needs a current GL context, as it links a program. The source has to be set before
	// specialize and compile, and the stage texts exist only after compile; both stages come from
	// the one compile, so their interfaces match.
	explicit HandProgram(const std::string& module)
	{
		SL::Compiler compiler(Module::get_compiler_features());
		compiler.set_source(read_builtin(module), module);
		compiler.specialize({});
		compiler.compile(SL::Compiler::PROGRAM);
		id = QorBench::link_program(compiler.get_stage_glsl(SL::Stage::VERTEX).c_str(),
			compiler.get_stage_glsl(SL::Stage::FRAGMENT).c_str(), "vertex", "link failed: "+module);
	}

	GLuint get_id() const { return id; }

	/// Puts a sampler uniform on a texture unit.
	void texture_unit(const char* name, int unit) const
	{
		// The entry points are looked up at the first call and kept. glProgramUniform1i writes to
		// the program named by id, so nothing has to be in use and the current program stays as it
		// is.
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
		// GL reports an unknown or inactive block by this index and not by an error, so it is
		// tested before the index goes into the size query.
		if(index==GL_INVALID_INDEX)
			throw std::runtime_error(std::string("no block ")+block_name);
		GLint size = 0;
		block_iv(id, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
		// Starts as zeros, so padding and members that the caller doesn't list have a defined
		// value.
		std::vector<unsigned char> data(size);
		for(const auto& m: members)
		{
			GLuint u = GL_INVALID_INDEX;
			indices(id, 1, &m.first, &u);
			// GL_INVALID_INDEX is both the starting value and GL's answer for a name that isn't
			// active, so either way a misspelt member ends here and not at a wrong offset.
			if(u==GL_INVALID_INDEX)
				throw std::runtime_error(std::string("no member ")+m.first);
			GLint offset = 0;
			uniforms_iv(id, 1, &u, GL_UNIFORM_OFFSET, &offset);
			// Copies the floats tightly packed: two floats at offset 16 fill bytes 16 to 23. That
			// suits scalars and vectors; a std140 float array, with 16 bytes per element, would
			// need its elements spread out.
			std::copy_n(reinterpret_cast<const unsigned char*>(m.second.data()), m.second.size()*4, data.begin()+offset);
		}
		GLuint buffer = 0;
		create_buffers(1, &buffer);
		storage(buffer, size, data.data(), 0);
		// The program's block and the buffer meet at the binding number, so both calls must use
		// the same one. The block's binding is program state, while the buffer's is context state
		// that others can replace, which is why render binds the buffers again.
		block_binding(id, index, binding);
		bind_base(GL_UNIFORM_BUFFER, binding, buffer);
		return buffer;
	}
};

/// The two passes with the fewest plain GL calls.
class HandPasses
{
private:
	// Members are built before the constructor body runs, so both programs are linked by the time
	// their samplers and blocks are set up.
	HandProgram grain{"filmgrain.glsl"};
	HandProgram vignette{"vignette.glsl"};
	GLuint noise;
	GLuint intermediate = 0;
	// The first draws into the intermediate texture, the second into the output texture handed in
	// by the caller.
	GLuint framebuffers[2] = { };
	// The first filters linearly and repeats, for both textures of the grain pass; the second
	// takes the nearest texel and clamps, for the vignette pass.
	GLuint samplers[2] = { };
	GLuint vao = 0;
	GLuint vbo = 0;
	GLint layer_location = -1;
	GLuint layer_block = 0;
	unsigned layer = 0;
	GLuint grain_params = 0;
	GLuint vignette_params = 0;

public:
	// Copies the parameter values into its own buffers, so later changes to either ProgramData
	// don't reach this side. The output and noise textures are held by GL name alone and must
	// outlive this object.
	HandPasses(const Texture2D& output, GLuint noise_id, const ProgramData& grain_data, const ProgramData& vignette_data):
		noise(noise_id)
	{
		const QorBench::Calls& gl = QorBench::once<QorBench::Calls>();
		auto block_index = proc<PFNGLGETUNIFORMBLOCKINDEXPROC>("glGetUniformBlockIndex");

		gl.create_textures(GL_TEXTURE_2D, 1, &intermediate);
		// The same 8-bit format as the renderer's intermediate target, so both sides round alike
		// between the passes.
		gl.texture_storage(intermediate, 1, GL_RGBA8, WIDTH, HEIGHT);
		gl.create_fbos(2, framebuffers);
		gl.fbo_texture(framebuffers[0], GL_COLOR_ATTACHMENT0, intermediate, 0);
		gl.fbo_texture(framebuffers[1], GL_COLOR_ATTACHMENT0, output.get_id(), 0);

		gl.create_samplers(2, samplers);
		gl.sampler_param(samplers[0], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		gl.sampler_param(samplers[0], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		gl.sampler_param(samplers[0], GL_TEXTURE_WRAP_S, GL_REPEAT);
		gl.sampler_param(samplers[0], GL_TEXTURE_WRAP_T, GL_REPEAT);
		gl.sampler_param(samplers[1], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		gl.sampler_param(samplers[1], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		gl.sampler_param(samplers[1], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		gl.sampler_param(samplers[1], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

		// A strip in the order top left, bottom left, top right, bottom right: its two triangles
		// cover the whole clip square.
		const float corners[] = { -1, 1, -1, -1, 1, 1, 1, -1 };
		gl.create_buffers(1, &vbo);
		gl.buffer_storage(vbo, sizeof(corners), corners, 0);
		gl.create_vao(1, &vao);
		gl.vertex_buffer(vao, 0, vbo, 0, 8);
		gl.attrib_format(vao, 0, 2, GL_FLOAT, GL_FALSE, 0);
		gl.attrib_binding(vao, 0, 0);
		gl.enable_attrib(vao, 0);

		grain.texture_unit("source", 0);
		grain.texture_unit("grain", 1);
		vignette.texture_unit("source", 2);
		// The name must already be set in the store, since its record is read straight away. The
		// size is in bytes, so a two-component value of 8 bytes gives two floats.
		auto floats = [](const ProgramData& data, const char* name){
			const ProgramData::UniformRecord* r = data.find_uniform(name);
			const float* p = reinterpret_cast<const float*>(data.get_values().data()+r->data_offset);
			return std::make_pair(name, std::vector<float>(p, p+r->data_size/4));
		};
		grain_params = grain.block("GrainParams", 0, { floats(grain_data, "coarseness"), floats(grain_data, "strength") });
		vignette_params = vignette.block("Vignette", 1, { floats(vignette_data, "coord_scale"), floats(vignette_data, "optical"),
			floats(vignette_data, "optical_range"), floats(vignette_data, "natural") });
		// The per-frame layer is a plain uniform or a block, as the compiler made it.
		layer_location = gl.location(grain.get_id(), "grain_layer");
		if(layer_location<0 && block_index(grain.get_id(), "GrainAnim")!=GL_INVALID_INDEX)
			layer_block = grain.block("GrainAnim", 2, { { "grain_layer", { 0.0f } } });
	}

	void render(GLuint source)
	{
		const QorBench::Calls& gl = QorBench::once<QorBench::Calls>();
		static auto uniform1i = proc<PFNGLUNIFORM1IPROC>("glUniform1i");
		static auto sub_data = proc<PFNGLNAMEDBUFFERSUBDATAPROC>("glNamedBufferSubData");

		// Steps before drawing, so the first frame shows layer 1 and the sixteenth wraps to
		// (15+1)%16 = 0. The 16 has to agree with the layer count given to FilmGrain in main.
		layer = (layer+1)%16;
		glViewport(0, 0, WIDTH, HEIGHT);
		gl.bind_vao(vao);
		gl.bind_fbo(GL_FRAMEBUFFER, framebuffers[0]);
		gl.use(grain.get_id());
		int l = layer;
		if(layer_location>=0)
			uniform1i(layer_location, l);
		else if(layer_block)
			sub_data(layer_block, 0, 4, &l);
		gl.bind_base(GL_UNIFORM_BUFFER, 0, grain_params);
		gl.bind_unit(0, source);
		gl.bind_unit(1, noise);
		gl.bind_sampler(0, samplers[0]);
		gl.bind_sampler(1, samplers[0]);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

		// The target changes before the intermediate texture is bound for reading; sampling a
		// texture while drawing into it is undefined in GL.
		gl.bind_fbo(GL_FRAMEBUFFER, framebuffers[1]);
		gl.use(vignette.get_id());
		gl.bind_base(GL_UNIFORM_BUFFER, 1, vignette_params);
		gl.bind_unit(2, intermediate);
		gl.bind_sampler(2, samplers[1]);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
	}
};

std::vector<unsigned char> read_pixels(const Texture2D& tex)
{
	glFinish();
	// Rows are 7680 bytes, a multiple of four, so GL's default pack alignment adds no padding and
	// the size fits exactly.
	std::vector<unsigned char> data(WIDTH*HEIGHT*4);
	glBindTexture(GL_TEXTURE_2D, tex.get_id());
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
	return data;
}

} // namespace

int main()
{
	// Comes first because what follows needs a current context; being destroyed last, it also
	// outlives the GL objects declared below.
	QorBench::WindowDevice context;
	DemoScene::Resources& resources = DemoScene::Resources::get_global();
	(void)resources;
	Renderer renderer;

	FrameFormat format = make_typed_attachment(COLOR_ATTACHMENT, RGBA8);
	RenderTarget source(WIDTH, HEIGHT, format);
	RenderTarget intermediate(WIDTH, HEIGHT, format);
	RenderTarget output(WIDTH, HEIGHT, format);
	const Texture2D& source_texture = QorBench::cleared_source(renderer, source, Color(0.5f, 0.25f, 0.75f, 1.0f));
	const Texture2D& intermediate_texture = intermediate.get_target_texture(COLOR_ATTACHMENT);

	DemoScene::FilmGrain grain(256, 16);
	// The cast comes before the division: 1920/1080 in integers would be 1, not 1.78.
	DemoScene::Vignette vignette(float(WIDTH)/HEIGHT);
	auto ours = [&]{
		renderer.begin();
		renderer.set_framebuffer(&intermediate.get_framebuffer());
		grain.render(renderer, source_texture, source_texture);
		renderer.set_framebuffer(&output.get_framebuffer());
		vignette.render(renderer, intermediate_texture, intermediate_texture);
		renderer.end();
	};
	// Made after the two effects because it takes their noise texture and parameters. It shares
	// the renderer's output texture, so each picture must be read before the other side draws.
	HandPasses hand(output.get_target_texture(COLOR_ATTACHMENT), grain.get_noise().get_id(), grain.get_shader_data(), vignette.get_shader_data());
	auto theirs = [&]{ hand.render(source_texture.get_id()); };

	const auto [a, b] = QorBench::time_alternating(QorBench::FRAMES, QorBench::REPEATS, ours, theirs);

	// Both sides have drawn as many frames, so they show the same grain layer: the pictures must agree.
	ours();
	std::vector<unsigned char> our_pixels = read_pixels(output.get_target_texture(COLOR_ATTACHMENT));
	theirs();
	std::vector<unsigned char> their_pixels = read_pixels(output.get_target_texture(COLOR_ATTACHMENT));
	int worst = 0;
	for(std::size_t i=0; i<our_pixels.size(); ++i)
		worst = std::max(worst, std::abs(our_pixels[i]-their_pixels[i]));
	// One step of 255 is accepted as rounding. From two steps on the program fails before it
	// prints a time, since a ratio between different pictures would mean nothing.
	if(worst>1)
	{
		std::fprintf(stderr, "the two sides draw different pictures (difference %d)\n", worst);
		return 1;
	}

	std::printf("grain and vignette through the renderer   %8.3f ms\n", a*1e3);
	std::printf("same GLSL in hand-written GL              %8.3f ms\n", b*1e3);
	std::printf("%-40s %.2f\n", "film grain + vignette 1920x1080", a/b);
	return 0;
}

#ifndef QOR_GL_RENDER_RENDERER_H
#define QOR_GL_RENDER_RENDERER_H

#include <cstddef>
#include <cstdint>
#include <vector>
#include "core/non_copyable.h"
#include "gl/backends/opengl/opengl_commands.h"
#include "gl/face_winding.h"
#include "gl/material/program_data.h"
#include "gl/matrix.h"
#include "gl/pipeline/cull_mode.h"
#include "gl/pipeline/pipeline_state.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

class Batch;
class Buffer;
class Camera;
class Framebuffer;
class Program;
class QueryPool;
class Sampler;
class Texture;
class VertexSetup;
struct Blend;
struct DepthTest;
struct Rect;
struct StencilTest;
union ClearValue;

/**
The one road from drawables to the GPU.  Callers push a state, change it,
draw and pop it again; each draw compares the top state with what was
applied last and hands only the differences to the pipeline state.  Nothing
a state points to is owned: it must outlive the frame in which it was set.
Setters and accessors need a begun frame (invalid_operation naming them).
*/
class Renderer: public NonCopyable
{
public:
	/// One level of the state stack; copied by value on push.
	struct State
	{
		std::uint64_t object_key = 0;
		const Camera* camera = nullptr;
		Matrix model_matrix;
		const Framebuffer* framebuffer = nullptr;
		/// Null covers the whole framebuffer.
		const Rect* viewport = nullptr;
		const Rect* scissor = nullptr;
		bool clip_origin_upper_left = false;
		/// Entries of the texture list owned by this state and those below.
		std::uint32_t texture_count = 0;
		const Program* shader_program = nullptr;
		std::uint32_t shader_data_count = 0;
		std::uint32_t storage_block_count = 0;
		const VertexSetup* vertex_setup = nullptr;
		FaceWinding front_face = NON_MANIFOLD;
		CullMode face_cull = NO_CULL;
		/// Null means the default test or blend.
		const DepthTest* depth_test = nullptr;
		const StencilTest* stencil_test = nullptr;
		const Blend* blend = nullptr;
		std::uint32_t object_lod = 0;
	};

	enum ChangeBits: std::uint8_t
	{
		OBJECT_KEY = 0x01,
		MATRIX = 0x02,
		SHADER_DATA = 0x10
	};

private:
	struct BoundProgramData
	{
		const ProgramData* data;
		std::uint32_t generation;
	};

	struct BoundStorageBlock
	{
		Tag tag;
		/// Cached program binding; -1 until looked up.
		std::int32_t binding;
		/// Index of a later entry of the same tag, -1 when none overrides this one.
		std::int32_t replaced;
		const Buffer* buffer;
	};

	struct BoundTexture
	{
		Tag tag;
		std::int32_t binding;
		std::int32_t replaced;
		const Texture* texture;
		const Sampler* sampler;
		std::int32_t level;
	};

	PipelineState pipeline;
	bool manual_frames = false;
	std::uint32_t frame = 0;
	std::uint8_t changes = 0;
	std::vector<State> states;
	State* current = nullptr;
	ProgramData standard_shdata;
	std::vector<BoundProgramData> shdata_stack;
	std::vector<BoundStorageBlock> storage_blocks;
	std::vector<BoundTexture> textures;
	const Texture* placeholder_texture = nullptr;
	const Sampler* default_sampler = nullptr;
	const PipelineState* last_pipeline = nullptr;
	OpenGLCommands commands;

public:
	Renderer();
	~Renderer();

	/// Starts a frame with one fresh state; "Renderer::begin" when one is begun.
	void begin();
	/// Needs exactly one state on the stack; empties the lists and resets the GL context.
	void end();
	/// Advances the frame number, which from now on only this call does.
	void next_frame();
	bool is_begun() const { return current!=nullptr; }
	std::uint32_t get_frame() const { return frame; }

	void push_state();
	/// stack_underflow "Renderer::pop_state" with one state or none.
	void pop_state();

	const State& get_state() const;
	const Camera* get_camera() const;
	const Framebuffer* get_framebuffer() const;
	unsigned get_object_lod() const;

	/// An opaque identity of what the next draws belong to.
	void set_object_key(std::uint64_t);
	/// Also resets the model matrix to the identity.
	void set_camera(const Camera&);
	void set_matrix(const Matrix&);
	const Matrix& get_matrix() const;
	void set_framebuffer(const Framebuffer* fb) { set_framebuffer(fb, false); }
	void set_framebuffer(const Framebuffer*, bool upper_left_origin);
	void set_viewport(const Rect*);
	void set_scissor(const Rect*);
	void add_shader_data(const ProgramData&);
	/// With data, also add_shader_data.
	void set_shader_program(const Program*, const ProgramData* = nullptr);
	void set_vertex_setup(const VertexSetup*);
	void set_front_face(FaceWinding);
	void set_face_cull(CullMode);
	void set_depth_test(const DepthTest*);
	void set_stencil_test(const StencilTest*);
	void set_blend(const Blend*);
	void set_object_lod(unsigned);
	/** A texture for the program's sampler of that name.  An unloaded texture
	is drawn as the placeholder, a null sampler is the default one, and a null
	texture binds nothing for the tag. */
	void set_texture(Tag tag, const Texture* tex, const Sampler* samp) { set_texture(tag, tex, -1, samp); }
	void set_texture(Tag, const Texture*, int level, const Sampler*);
	/// Bound as an image, level 0.
	void set_storage_texture(Tag, const Texture*);
	void set_storage_block(Tag, const Buffer*);
	void update_buffer(const Buffer&, std::size_t offset, std::size_t size, const void* data);

	/// One value per attachment of the current framebuffer; needs no program.
	void clear(const ClearValue*);
	void draw(const Batch&);
	void draw_instanced(const Batch&, unsigned count);
	void dispatch_compute(unsigned x, unsigned y, unsigned z);
	/// "Renderer::resolve_multisample" without a framebuffer.
	void resolve_multisample();
	void begin_query(const QueryPool&, unsigned index);
	void end_query(const QueryPool&, unsigned index);

private:
	State& require_state(const char* caller);
	const State& require_state(const char* caller) const;
	void apply_framebuffer();
	void apply_state();
	void apply_shader_data(bool program_changed, bool pipeline_changed);
	void apply_textures(bool program_changed);
	void apply_storage_blocks(bool program_changed);
	void apply_batch(const Batch&);
	void cut_shader_data();
	template<typename T>
	static void cut_list(std::vector<T>&, std::uint32_t n);
	template<typename T>
	static void mark_replaced(std::vector<T>&, Tag, std::uint32_t index);
	const Texture& get_placeholder_texture();
	const Sampler& get_default_sampler();
};

} // namespace GL
} // namespace Qor

#endif

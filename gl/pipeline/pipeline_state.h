#ifndef QOR_GL_PIPELINE_PIPELINE_STATE_H
#define QOR_GL_PIPELINE_PIPELINE_STATE_H

#include <cstdint>
#include <vector>
#include "gl/backends/opengl/opengl_pipeline_state.h"
#include "gl/face_winding.h"
#include "gl/pipeline/blend.h"
#include "gl/pipeline/cull_mode.h"
#include "gl/pipeline/depth_test.h"
#include "gl/pipeline/rect.h"
#include "gl/pipeline/stencil_test.h"
#include "gl/primitive_type.h"

namespace Qor {
namespace GL {

class Buffer;
class Framebuffer;
class Program;
class Sampler;
class Texture;
class UniformBlock;
class VertexSetup;

/**
Everything a draw, clear or dispatch needs besides the command.  Setters
record a change bit per group only when the value differs, so the whole
state can be set before every command; apply then sends just those groups.
Nothing pointed to is owned.
*/
class PipelineState: public OpenGLPipelineState
{
	friend class OpenGLPipelineState;
	friend class OpenGLCommands;

public:
	enum ChangeMask: std::uint32_t
	{
		FRAMEBUFFER = 0x1,
		VIEWPORT = 0x2,
		SCISSOR = 0x4,
		SHADER_PROGRAM = 0x8,
		RESOURCES = 0x10,
		VERTEX_SETUP = 0x40,
		FACE_CULL = 0x80,
		DEPTH_TEST = 0x100,
		STENCIL_TEST = 0x200,
		BLEND = 0x400,
		PRIMITIVE_TYPE = 0x800,
		PATCH_SIZE = 0x1000
	};

	enum ResourceType: std::uint8_t
	{
		NO_RESOURCE,
		UNIFORM_BLOCK,
		STORAGE_BLOCK,
		SAMPLED_TEXTURE,
		STORAGE_TEXTURE
	};

	/// What is bound at one binding index; entries are emptied, never removed.
	struct BoundResource
	{
		int binding = 0;
		ResourceType type = NO_RESOURCE;
		bool changed = false;
		bool used = false;
		/// The UniformBlock or the Texture.
		const void* object = nullptr;
		/// The Buffer of a block, the storage Buffer, or the Sampler.
		const void* buffer_or_sampler = nullptr;
		int mipmap_level = -1;

		explicit BoundResource(int b): binding(b) { }
	};

private:
	mutable std::uint32_t changes = 0;
	const Framebuffer* framebuffer = nullptr;
	Rect viewport;
	Rect scissor;
	const Program* shprog = nullptr;
	mutable std::vector<BoundResource> resources;
	/* The default blocks set since the last apply, in order: one draw can take
	its loose uniforms from several program data stores. */
	mutable std::vector<const UniformBlock*> default_blocks;
	const VertexSetup* vertex_setup = nullptr;
	PrimitiveType primitive_type = TRIANGLES;
	unsigned patch_size = 0;
	FaceWinding front_face = COUNTERCLOCKWISE;
	CullMode face_cull = NO_CULL;
	DepthTest depth_test;
	StencilTest stencil_test;
	Blend blend;
	bool clip_origin_upper_left = false;

public:
	void set_framebuffer(const Framebuffer*, bool upper_left_origin = false);
	void set_viewport(const Rect&);
	void set_scissor(const Rect&);
	void set_shader_program(const Program*);
	/// Binding -1 is the program's default block; setting it always counts as a change.
	void set_uniform_block(int binding, const UniformBlock*);
	void set_storage_block(int binding, const Buffer*);
	/** Texture and sampler both or neither (std::invalid_argument); a level
	above 0 is invalid_operation.  Level -1 means all levels. */
	void set_texture(int binding, const Texture*, int level, const Sampler*);
	void set_texture(int binding, const Texture* tex, const Sampler* samp) { set_texture(binding, tex, -1, samp); }
	void set_storage_texture(int binding, const Texture*);
	void set_vertex_setup(const VertexSetup*);
	void set_primitive_type(PrimitiveType);
	void set_patch_size(unsigned);
	void set_front_face(FaceWinding);
	void set_face_cull(CullMode);
	void set_depth_test(const DepthTest&);
	void set_stencil_test(const StencilTest&);
	void set_blend(const Blend&);

	/// Back to the values of a new state, flagging the groups that change.
	void reset();

	/// Writes a warning to standard error for each binding of the program that has no entry.
	void check_bound_resources() const;

	std::uint32_t get_changes() const { return changes; }
	const Framebuffer* get_framebuffer() const { return framebuffer; }
	const Rect& get_viewport() const { return viewport; }
	const Rect& get_scissor() const { return scissor; }
	const Program* get_shader_program() const { return shprog; }
	const std::vector<BoundResource>& get_resources() const { return resources; }
	const VertexSetup* get_vertex_setup() const { return vertex_setup; }
	const DepthTest& get_depth_test() const { return depth_test; }
	const Blend& get_blend() const { return blend; }

private:
	/// Empties every field and resource entry that points at the object, flagging its group.
	void forget(const void* object) noexcept;
	BoundResource& get_resource(int binding);
	bool has_resource_entry(int binding) const;
	void set_resource(int binding, ResourceType, const void* object, const void* buffer_or_sampler, int level);
};

} // namespace GL
} // namespace Qor

#endif

/*
 * Keeps a stack of drawing states and turns the top one into pipeline settings when something is
 * drawn. Setters mostly record pointers and values in the current state; draws and compute
 * dispatches then go through apply_state, which refreshes dirty objects and fills the one
 * PipelineState before the command object issues the call. Shader data, textures and storage
 * blocks sit in lists shared by all levels, and a state holds just its count of entries, so a pop
 * shortens no list. A frame runs from begin to end, with pushes and pops balanced in between.
 */
#include "gl/render/renderer.h"
#include "datafile/collection_item_type.h"
#include "gl/batch.h"
#include "gl/buffer.h"
#include "gl/error.h"
#include "gl/framebuffer.h"
#include "gl/linal/matrix.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/camera.h"
#include "gl/resource_manager.h"
#include "gl/resources/resources.h"
#include "gl/texture.h"
#include "gl/vertex_array.h"
#include "gl/vertex_setup.h"

namespace Qor {
namespace GL {

namespace {

const Tag world_obj_matrix_tag("world_obj_matrix");
const Tag world_obj_normal_matrix_tag("world_obj_normal_matrix");

// The defaults of null state fields, built once.
const Rect whole_framebuffer;
const DepthTest default_depth_test;
const StencilTest default_stencil_test;
const Blend default_blend;

// Takes the inverse transpose of the upper 3x3 part, which keeps normals perpendicular to their
// surfaces under uneven scaling: a scale of (2, 1, 1) gives (0.5, 1, 1).
LinAl::Matrix<float, 3, 3> normal_matrix(const Matrix& m)
{
	LinAl::Matrix<float, 3, 3> upper;
	for(unsigned r=0; r<3; ++r)
		for(unsigned c=0; c<3; ++c)
			upper(r, c) = m(r, c);
	return transpose(upper.invert());
}

} // namespace

Renderer::Renderer()
{
	// Reserved room, not a limit: push_state fetches the address of the top state again after the
	// vector may have moved.
	states.reserve(16);
	shdata_stack.reserve(32);
	textures.reserve(32);
}

Renderer::~Renderer() = default;

void Renderer::begin()
{
	if(current)
		throw invalid_operation("Renderer::begin");
	// Two begin calls give frames 1 and 2; if next_frame then makes it 3, the following begin
	// stays at 3.
	if(!manual_frames)
		++frame;
	states.emplace_back();
	current = &states.back();
}

void Renderer::end()
{
	// More than one state means a push without its pop. The throw comes before anything is torn
	// down, so the frame stays open.
	if(!current || states.size()!=1)
		throw invalid_operation("Renderer::end");
	commands.use_pipeline(nullptr);
	current = nullptr;
	states.clear();
	textures.clear();
	shdata_stack.clear();
	storage_blocks.clear();
	pipeline.reset();
}

void Renderer::next_frame()
{
	++frame;
	manual_frames = true;
}

void Renderer::push_state()
{
	// The copy includes the list counts, so the new level starts with everything bound below it
	// and appends after that.
	State copy = require_state("Renderer::push_state");
	states.push_back(copy);
	current = &states.back();
}

void Renderer::pop_state()
{
	// The bottom state belongs to begin and end. Outside a frame the stack is empty, which ends up
	// here too.
	if(states.size()<=1)
		throw stack_underflow("Renderer::pop_state");
	std::uint64_t popped_key = states.back().object_key;
	states.pop_back();
	current = &states.back();
	// Set without comparing, as the uncovered state may have another matrix or camera, and the
	// next draw would otherwise keep the popped level's values.
	changes |= MATRIX;
	if(current->object_key!=popped_key)
		changes |= OBJECT_KEY;
}

// The reference points into the state vector, so a later push or pop can invalidate it.
Renderer::State& Renderer::require_state(const char* caller)
{
	if(!current)
		throw invalid_operation(caller);
	return *current;
}

const Renderer::State& Renderer::require_state(const char* caller) const
{
	if(!current)
		throw invalid_operation(caller);
	return *current;
}

const Renderer::State& Renderer::get_state() const
{
	return require_state("Renderer::get_state");
}

const Camera* Renderer::get_camera() const
{
	return require_state("Renderer::get_camera").camera;
}

const Framebuffer* Renderer::get_framebuffer() const
{
	return require_state("Renderer::get_framebuffer").framebuffer;
}

unsigned Renderer::get_object_lod() const
{
	return require_state("Renderer::get_object_lod").object_lod;
}

void Renderer::set_object_key(std::uint64_t key)
{
	State& state = require_state("Renderer::set_object_key");
	if(key!=state.object_key)
		changes |= OBJECT_KEY;
	state.object_key = key;
}

void Renderer::set_camera(const Camera& camera)
{
	require_state("Renderer::set_camera").camera = &camera;
	// This also raises the MATRIX bit, which is what makes the next draw apply the new camera's
	// shader data.
	set_matrix(Matrix());
}

void Renderer::set_matrix(const Matrix& m)
{
	require_state("Renderer::set_matrix").model_matrix = m;
	changes |= MATRIX;
}

const Matrix& Renderer::get_matrix() const
{
	return require_state("Renderer::get_matrix").model_matrix;
}

void Renderer::set_framebuffer(const Framebuffer* fb, bool upper_left_origin)
{
	State& state = require_state("Renderer::set_framebuffer");
	state.framebuffer = fb;
	state.clip_origin_upper_left = upper_left_origin;
}

// Only the pointer is kept, and it is read at the next draw, clear or resolve, so the rectangle
// must still exist then.
void Renderer::set_viewport(const Rect* r)
{
	require_state("Renderer::set_viewport").viewport = r;
}

void Renderer::set_scissor(const Rect* r)
{
	require_state("Renderer::set_scissor").scissor = r;
}

void Renderer::add_shader_data(const ProgramData& data)
{
	State& state = require_state("Renderer::add_shader_data");
	std::uint32_t i = state.shader_data_count;
	// The entry of a just-popped state is taken over when nothing changed.
	if(i<shdata_stack.size() && shdata_stack[i].data==&data && shdata_stack[i].generation==data.get_generation())
	{
		state.shader_data_count = i+1;
		return;
	}
	// Drops what popped states left from this position on, so that the new entry lands at index i.
	shdata_stack.resize(i);
	shdata_stack.push_back(BoundProgramData{ &data, 0 });
	state.shader_data_count = shdata_stack.size();
	changes |= SHADER_DATA;
}

void Renderer::set_shader_program(const Program* program, const ProgramData* data)
{
	require_state("Renderer::set_shader_program").shader_program = program;
	// Data passed along with a null program is ignored.
	if(program && data)
		add_shader_data(*data);
}

void Renderer::set_vertex_setup(const VertexSetup* setup)
{
	require_state("Renderer::set_vertex_setup").vertex_setup = setup;
}

void Renderer::set_front_face(FaceWinding winding)
{
	require_state("Renderer::set_front_face").front_face = winding;
}

void Renderer::set_face_cull(CullMode cull)
{
	require_state("Renderer::set_face_cull").face_cull = cull;
}

void Renderer::set_depth_test(const DepthTest* test)
{
	require_state("Renderer::set_depth_test").depth_test = test;
}

void Renderer::set_stencil_test(const StencilTest* test)
{
	require_state("Renderer::set_stencil_test").stencil_test = test;
}

void Renderer::set_blend(const Blend* blend)
{
	require_state("Renderer::set_blend").blend = blend;
}

void Renderer::set_object_lod(unsigned lod)
{
	require_state("Renderer::set_object_lod").object_lod = lod;
}

// Shortens a list to its first n entries and repairs the override marks. If entries 0 and 1 share
// a tag, entry 0 has replaced = 1; cutting to n = 1 removes entry 1 and sets entry 0 back to -1.
template<typename T>
void Renderer::cut_list(std::vector<T>& list, std::uint32_t n)
{
	if(list.size()<=n)
		return;
	list.erase(list.begin()+n, list.end());
	// An entry that only a removed one overrode counts again.
	for(T& entry: list)
		if(entry.replaced>=static_cast<std::int32_t>(n))
			entry.replaced = -1;
}

// Marks the latest entry of the tag as overridden by the one about to be added at index. One match
// is enough, since older entries of the tag were marked when that one came in. It must run before
// the push_back, or the new entry would find itself.
template<typename T>
void Renderer::mark_replaced(std::vector<T>& list, Tag tag, std::uint32_t index)
{
	for(auto i=list.rbegin(); i!=list.rend(); ++i)
		if(i->tag==tag)
		{
			i->replaced = index;
			return;
		}
}

void Renderer::set_texture(Tag tag, const Texture* texture, int level, const Sampler* sampler)
{
	State& state = require_state("Renderer::set_texture");
	if(texture)
	{
		// Reported before the placeholder can step in, so the manager hears of the texture that
		// was asked for.
		if(ResourceManager* manager = texture->get_manager())
			manager->resource_used(*texture);
		// The entry stores the placeholder itself. Once the real texture has loaded, setting it
		// again no longer matches that entry and replaces it.
		if(!texture->is_loaded())
			texture = &get_placeholder_texture();
		// A texture set here must end up with a sampler, because apply_textures takes an entry
		// without one for a storage image.
		if(!sampler)
			sampler = &get_default_sampler();
	}
	else
		sampler = nullptr;

	std::uint32_t i = state.texture_count;
	if(i<textures.size())
	{
		const BoundTexture& e = textures[i];
		// An equal entry left by a popped state is kept; leftovers behind it go at the next cut.
		if(e.tag==tag && e.texture==texture && e.sampler==sampler && e.level==level)
		{
			state.texture_count = i+1;
			return;
		}
	}
	cut_list(textures, i);
	mark_replaced(textures, tag, i);
	textures.push_back(BoundTexture{ tag, -1, -1, texture, sampler, level });
	state.texture_count = textures.size();
}

// Shares its list with set_texture, so either kind overrides the other under the same tag. Here
// the texture is stored as given, with no placeholder.
void Renderer::set_storage_texture(Tag tag, const Texture* texture)
{
	State& state = require_state("Renderer::set_storage_texture");
	std::uint32_t i = state.texture_count;
	if(i<textures.size())
	{
		const BoundTexture& e = textures[i];
		if(e.tag==tag && e.texture==texture && !e.sampler && e.level==0)
		{
			state.texture_count = i+1;
			return;
		}
	}
	cut_list(textures, i);
	mark_replaced(textures, tag, i);
	textures.push_back(BoundTexture{ tag, -1, -1, texture, nullptr, 0 });
	state.texture_count = textures.size();
}

void Renderer::set_storage_block(Tag tag, const Buffer* buffer)
{
	State& state = require_state("Renderer::set_storage_block");
	std::uint32_t i = state.storage_block_count;
	if(i<storage_blocks.size() && storage_blocks[i].tag==tag && storage_blocks[i].buffer==buffer)
	{
		state.storage_block_count = i+1;
		return;
	}
	cut_list(storage_blocks, i);
	mark_replaced(storage_blocks, tag, i);
	// A null buffer still takes an entry, which hides the earlier blocks of its tag.
	storage_blocks.push_back(BoundStorageBlock{ tag, -1, -1, buffer });
	state.storage_block_count = storage_blocks.size();
}

const Texture& Renderer::get_placeholder_texture()
{
	// Looked up on first use and kept across frames, so the global resources must hold on to the
	// object as long as the renderer uses it.
	if(!placeholder_texture)
		placeholder_texture = &Resources::get_global().get<Texture>("_placeholder.png");
	return *placeholder_texture;
}

const Sampler& Renderer::get_default_sampler()
{
	if(!default_sampler)
		default_sampler = &Resources::get_global().get<Sampler>("_linear_clamp.samp");
	return *default_sampler;
}

// Writes at once rather than at the next draw, and needs no begun frame.
void Renderer::update_buffer(const Buffer& buffer, std::size_t offset, std::size_t size, const void* data)
{
	// The renderer holds everything const; writing the contents is the caller's request.
	const_cast<Buffer&>(buffer).sub_data(offset, size, data);
}

// Draws, clears and resolves all come through here, so it must not depend on a shader program.
void Renderer::apply_framebuffer()
{
	const State& state = *current;
	if(state.framebuffer && state.framebuffer->get_dirty_mask())
		const_cast<Framebuffer*>(state.framebuffer)->refresh();
	pipeline.set_framebuffer(state.framebuffer, state.clip_origin_upper_left);
	pipeline.set_viewport(state.viewport ? *state.viewport : whole_framebuffer);
	pipeline.set_scissor(state.scissor ? *state.scissor : whole_framebuffer);
}

void Renderer::apply_state()
{
	const State& state = *current;
	// Checked first, since the steps below dereference the program.
	if(!state.shader_program)
		throw invalid_operation("Renderer::apply_state");

	apply_framebuffer();

	changes &= ~OBJECT_KEY;
	// Compared before the new program is stored, because afterwards the two would always be equal.
	bool program_changed = (pipeline.get_shader_program()!=state.shader_program);
	const PipelineState* previous_pipeline = last_pipeline;
	last_pipeline = &pipeline;
	pipeline.set_shader_program(state.shader_program);

	// last_pipeline is null until the first apply, so the second argument is true only then.
	apply_shader_data(program_changed, previous_pipeline!=last_pipeline);

	if(const VertexSetup* setup = state.vertex_setup)
	{
		if(setup->get_dirty())
			setup->refresh();
		// Uploading clears only the pending flag of data the renderer otherwise treats as read-only.
		if(const VertexArray* array = setup->get_vertex_array())
			const_cast<VertexArray*>(array)->refresh(frame);
		if(const VertexArray* array = setup->get_instance_array())
			const_cast<VertexArray*>(array)->refresh(frame);
	}
	pipeline.set_vertex_setup(state.vertex_setup);
	pipeline.set_front_face(state.front_face);
	pipeline.set_face_cull(state.face_cull);

	apply_textures(program_changed);
	apply_storage_blocks(program_changed);

	pipeline.set_depth_test(state.depth_test ? *state.depth_test : default_depth_test);
	pipeline.set_stencil_test(state.stencil_test ? *state.stencil_test : default_stencil_test);
	pipeline.set_blend(state.blend ? *state.blend : default_blend);
}

void Renderer::apply_shader_data(bool program_changed, bool pipeline_changed)
{
	const State& state = *current;
	// A list longer than the state's count means that data of a popped state may still be in
	// effect, so the remaining entries have to be applied over it.
	bool must_apply = (changes&(MATRIX|SHADER_DATA)) || program_changed || pipeline_changed
		|| shdata_stack.size()>state.shader_data_count;
	// Data edited since its last apply shows a different generation, even if no setter was called.
	for(const BoundProgramData& d: shdata_stack)
		if(d.generation!=d.data->get_generation())
			must_apply = true;

	// Comes after must_apply is worked out, since it clears a bit that was read there.
	if(changes&MATRIX)
	{
		standard_shdata.uniform(world_obj_matrix_tag, state.model_matrix);
		standard_shdata.uniform(world_obj_normal_matrix_tag, normal_matrix(state.model_matrix));
		changes &= ~MATRIX;
	}

	if(!must_apply)
		return;

	shdata_stack.resize(state.shader_data_count);
	const Program& program = *state.shader_program;
	// The order runs from the standard matrices over the camera to the stacked data, lowest state
	// first.
	standard_shdata.apply(program, pipeline, frame);
	if(state.camera)
		state.camera->get_shader_data().apply(program, pipeline, frame);
	for(BoundProgramData& d: shdata_stack)
	{
		d.data->apply(program, pipeline, frame);
		d.generation = d.data->get_generation();
	}
	changes &= ~SHADER_DATA;
}

void Renderer::apply_textures(bool program_changed)
{
	// Entries of popped states go only now, which also revives those they had overridden.
	cut_list(textures, current->texture_count);
	const Program& program = *current->shader_program;
	for(BoundTexture& t: textures)
	{
		// An entry without a texture only cancels the earlier ones of its tag.
		if(!t.texture || t.replaced>=0)
			continue;
		if(t.binding<0 || program_changed)
			t.binding = program.get_uniform_binding(t.tag);
		// A tag for which the program reports no binding is skipped without an error, and looked
		// up again at the next apply.
		if(t.binding<0)
			continue;
		if(t.sampler)
		{
			if(t.sampler->get_dirty())
				const_cast<Sampler*>(t.sampler)->refresh();
			pipeline.set_texture(t.binding, t.texture, t.level, t.sampler);
		}
		else
			pipeline.set_storage_texture(t.binding, t.texture);
	}
}

// Follows the scheme of apply_textures, without the choice between sampled and image bindings.
void Renderer::apply_storage_blocks(bool program_changed)
{
	cut_list(storage_blocks, current->storage_block_count);
	const Program& program = *current->shader_program;
	for(BoundStorageBlock& b: storage_blocks)
	{
		if(!b.buffer || b.replaced>=0)
			continue;
		if(b.binding<0 || program_changed)
			b.binding = program.get_uniform_block_binding(b.tag);
		if(b.binding>=0)
			pipeline.set_storage_block(b.binding, b.buffer);
	}
}

void Renderer::apply_batch(const Batch& batch)
{
	if(batch.get_dirty())
		const_cast<Batch&>(batch).refresh(frame);
	pipeline.set_primitive_type(batch.get_type());
	if(batch.get_type()==PATCHES)
		pipeline.set_patch_size(batch.get_patch_size());
	commands.use_pipeline(&pipeline);
}

void Renderer::draw(const Batch& batch)
{
	// Has to come first, because apply_state reads the current state without a check of its own.
	require_state("Renderer::draw");
	apply_state();
	apply_batch(batch);
	commands.draw(batch);
}

void Renderer::draw_instanced(const Batch& batch, unsigned count)
{
	require_state("Renderer::draw_instanced");
	apply_state();
	apply_batch(batch);
	commands.draw_instanced(batch, count);
}

void Renderer::dispatch_compute(unsigned x, unsigned y, unsigned z)
{
	require_state("Renderer::dispatch_compute");
	apply_state();
	// There is no batch here, so the step that apply_batch does for draws is done directly.
	commands.use_pipeline(&pipeline);
	commands.dispatch_compute(x, y, z);
}

void Renderer::clear(const ClearValue* values)
{
	require_state("Renderer::clear");
	apply_framebuffer();
	// A clear must reach depth and colour whatever the last draw masked.
	if(!pipeline.get_depth_test().write)
		pipeline.set_depth_test(default_depth_test);
	// Only the pipeline changes, not the state, so the next draw puts the state's own settings
	// back. A mask that lets some channels through is kept.
	if(pipeline.get_blend().write_mask==ColorWriteMask::NONE)
		pipeline.set_blend(default_blend);
	commands.use_pipeline(&pipeline);
	commands.clear(values);
}

void Renderer::resolve_multisample()
{
	// The same error covers a missing frame and a missing framebuffer.
	if(!require_state("Renderer::resolve_multisample").framebuffer)
		throw invalid_operation("Renderer::resolve_multisample");
	apply_framebuffer();
	commands.use_pipeline(&pipeline);
	commands.resolve_multisample();
}

// Goes straight to the commands, with no check for a begun frame and no state applied.
void Renderer::begin_query(const QueryPool& pool, unsigned index)
{
	commands.begin_query(pool, index);
}

void Renderer::end_query(const QueryPool& pool, unsigned index)
{
	commands.end_query(pool, index);
}

} // namespace GL
} // namespace Qor

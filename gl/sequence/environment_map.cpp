/*
 * Captures an environment into a cube, filters it and lends the results to the content's shaders.
 * setup_frame decides whether a frame captures and from which point; capture draws the six faces
 * first, because the irradiance and specular passes read them; render then binds the cubes and
 * matrices around the content's own drawing. Each setup_frame needs its finish_frame, or the next
 * setup_frame does nothing.
 */
#include "gl/sequence/environment_map.h"
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include "core/exceptions.h"
#include "datafile/collection_item_type.h"
#include "gl/device.h"
#include "gl/error.h"
#include "gl/matrix.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/sequence/detail/state_push.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

/* Every level down to the smallest specular one must stay above one texel, and
the cube must fit the device.  Checked before anything is allocated; the shift
is bounded, since no unsigned size reaches 2^32. */
unsigned checked_size(unsigned size, unsigned levels)
{
	// With 5 levels, 1<<4 = 16 must be below the size, so 512 passes and its smallest level is 32
	// texels wide. With 10 levels 512 fails, as the last would be a single texel.
	if(!levels || levels-1>=32 || (uint64_t(1)<<(levels-1))>=size)
		throw invalid_argument("EnvironmentMap::EnvironmentMap");
	if(size>Device::get_current().get_info().limits.max_texture_size)
		throw invalid_argument("EnvironmentMap::EnvironmentMap");
	return size;
}

FrameFormat make_color_format(PixelFormat format)
{
	return FrameFormat(make_typed_attachment(COLOR_ATTACHMENT, format));
}

} // namespace

EnvironmentMap::EnvironmentMap(unsigned s, PixelFormat format, unsigned levels, Renderable& content, Renderable& env):
	Effect(content),
	size(checked_size(s, levels)),
	environment(env)
{
	env_map.storage(format, size, levels);
	depth_map.storage(DEPTH_COMPONENT32F, size, 1);
	irradiance_map.storage(format, size/4, 1);

	const FrameFormat face_format = (make_color_format(format), make_typed_attachment(DEPTH_ATTACHMENT, DEPTH_COMPONENT32F));
	float face_axes[6*9];
	for(unsigned i=0; i<6; ++i)
	{
		const TextureCubeFace face = static_cast<TextureCubeFace>(i);
		Face& f = faces[i];
		f.fbo.set_format(face_format);
		f.fbo.attach(COLOR_ATTACHMENT, env_map, face, 0);
		f.fbo.attach(DEPTH_ATTACHMENT, depth_map, face, 0);
		f.camera.set_look_direction(get_face_direction(face));
		f.camera.set_up_direction(get_t_direction(face));
		// A quarter turn (pi/2) with a square aspect: six such views cover all directions and meet
		// exactly at the cube's edges.
		f.camera.set_field_of_view(1.5707964f);
		f.camera.set_aspect_ratio(1.0f);

		// Nine floats per face, column after column: the face's s, t and view directions. Face 2,
		// column 1, row 0 lands at 2*9+1*3+0 = 21.
		const LinAl::Vector3* columns[3] = { &get_s_direction(face), &get_t_direction(face), &get_face_direction(face) };
		for(unsigned c=0; c<3; ++c)
			for(unsigned r=0; r<3; ++r)
				face_axes[i*9+c*3+r] = (*columns[c])[r];
	}

	irradiance_fbo.set_format(make_color_format(format));
	irradiance_fbo.attach_layered(COLOR_ATTACHMENT, irradiance_map, 0);
	// Reserving keeps the framebuffers from being moved as the vector grows. Entry j-1 draws into
	// level j; level 0 is the capture itself, so a map with one level has no entries here.
	specular_fbos.reserve(env_map.get_n_levels()-1);
	for(unsigned j=1; j<env_map.get_n_levels(); ++j)
	{
		specular_fbos.emplace_back(make_color_format(format));
		specular_fbos.back().attach_layered(COLOR_ATTACHMENT, env_map, j);
	}

	Resources& res = Resources::get_global();
	irradiance_shprog = &res.get<Program>("_envmap_irradiance.glsl.shader");
	specular_shprog = &res.get<Program>("_envmap_specular.glsl.shader");
	quad = &res.get<Mesh>("_fullscreen_quad.mesh");
	linear_sampler = &res.get<Sampler>("_linear_clamp.samp");
	mip_sampler = &res.get<Sampler>("_mip_clamp.samp");

	prefilter_shdata.uniform_matrix3_array(Tag("faces"), 6, face_axes);
	prefilter_shdata.uniform(Tag("n_samples"), 128);
	prefilter_shdata.uniform(Tag("roughness"), 1.0f);

	shdata.uniform(Tag("env_world_matrix"), Matrix());
	shdata.uniform(Tag("world_env_matrix"), Matrix());
	set_depth_clip(0.1f, 100.0f);
}

EnvironmentMap::EnvironmentMap(unsigned s, PixelFormat format, Renderable& content, Renderable& env):
	EnvironmentMap(s, format, 1, content, env)
{ }

EnvironmentMap::~EnvironmentMap() = default;

void EnvironmentMap::set_fixed_position(const LinAl::Vector3& p)
{
	fixed_position = p;
	use_fixed_position = true;
}

void EnvironmentMap::set_depth_clip(float near, float far)
{
	for(Face& f: faces)
		f.camera.set_depth_clip(near, far);
	// The six cameras share field of view, aspect and depth range, so the first one's projection
	// stands for them all.
	const Matrix& projection = faces[0].camera.get_projection_matrix();
	shdata.uniform(Tag("env_projection_matrix"), projection);
	Matrix inverse = projection;
	inverse.invert();
	shdata.uniform(Tag("env_projection_inverse"), inverse);
}

void EnvironmentMap::set_update_interval(unsigned n)
{
	update_interval = n;
	// An interval of 0 wraps to the largest value and leaves the delay.
	update_delay = min(update_delay, n-1);
}

void EnvironmentMap::setup_frame(Renderer& renderer)
{
	// The flag stays up until finish_frame, so neither a second step sharing this effect nor an
	// environment containing it sets it up twice in a frame.
	if(in_setup_frame)
		return;
	in_setup_frame = true;

	renderable.setup_frame(renderer);

	// update_delay counts the frames still to skip. With interval 4 a capture sets it to 3, and
	// the next three frames bring it down to 0. With interval 0 a capture sets it to the largest
	// unsigned value and nothing counts it down, so the wait lasts until queue_update or a new
	// interval.
	if(update_delay)
	{
		if(update_interval)
			--update_delay;
		return;
	}

	update_delay = update_interval-1;
	environment.setup_frame(renderer);

	LinAl::Vector3 point = fixed_position;
	if(!use_fixed_position)
	{
		const Matrix* matrix = renderable.get_matrix();
		if(!matrix)
			return;
		// Elements 12 to 14 of the column-major matrix are its translation, the content's
		// position.
		point = LinAl::Vector3(matrix->data()+12);
	}

	// render draws nothing while capturing is set, so the old value must come back on the error
	// path too, or the content would vanish from later frames.
	const bool was_capturing = capturing;
	capturing = true;
	try
	{
		capture(renderer, point);
	}
	catch(...)
	{
		capturing = was_capturing;
		throw;
	}
	capturing = was_capturing;
}

void EnvironmentMap::capture(Renderer& renderer, const LinAl::Vector3& point)
{
	// The capture's space is shifted but not turned, since the face cameras look along the fixed
	// cube axes. For the point (1, 2, 3) the first matrix adds it and the second subtracts it.
	shdata.uniform(Tag("world_env_matrix"), Matrix::translation(point));
	shdata.uniform(Tag("env_world_matrix"), Matrix::translation(-point));

	Internal::StatePush push(renderer);
	for(Face& f: faces)
	{
		f.camera.set_position(point);
		renderer.set_framebuffer(&f.fbo);
		renderer.set_camera(f.camera);
		environment.render(renderer, Tag());
	}

	const uint64_t key = reinterpret_cast<uintptr_t>(this);
	renderer.set_object_key(key);
	renderer.set_framebuffer(&irradiance_fbo);
	renderer.set_shader_program(irradiance_shprog, &prefilter_shdata);
	// This binding also serves the specular passes below, which draw into levels 1 and up of the
	// same cube.
	renderer.set_texture(Tag("environment_map"), &env_map, 0, linear_sampler);
	quad->draw(renderer);

	renderer.set_shader_program(specular_shprog, &prefilter_shdata);
	const unsigned n = specular_fbos.size();
	for(unsigned j=1; j<=n; ++j)
	{
		// Roughness rises slowly at first and ends at 1: with n = 4 the levels get about 0.13,
		// 0.29, 0.5 and 1. The inverse, level = n*r*(2-r), leads from roughness 0.5 back to level
		// 3.
		prefilter_shdata.uniform(Tag("roughness"), 1.0f-sqrt(1.0f-float(j)/n));
		renderer.set_object_key(key^(uint64_t(j)<<28));
		renderer.set_framebuffer(&specular_fbos[j-1]);
		quad->draw(renderer);
	}
}

void EnvironmentMap::finish_frame()
{
	if(!in_setup_frame)
		return;
	// Lowered before the calls below, so that an environment containing this effect comes back
	// here and returns at once.
	in_setup_frame = false;
	renderable.finish_frame();
	environment.finish_frame();
}

void EnvironmentMap::render(Renderer& renderer, Tag tag)
{
	// Neither the effect nor its content appears in its own capture.
	if(capturing)
		return;
	if(!is_enabled_for_method(tag))
	{
		renderable.render(renderer, tag);
		return;
	}

	// The push spans the content's drawing, so the cubes and the shader data do not reach what is
	// drawn afterwards.
	Internal::StatePush push(renderer);
	renderer.set_texture(Tag("environment_map"), &env_map, mip_sampler);
	renderer.set_texture(Tag("environment_depth"), &depth_map, linear_sampler);
	renderer.set_texture(Tag("irradiance_map"), &irradiance_map, linear_sampler);
	renderer.add_shader_data(shdata);
	renderable.render(renderer, tag);
}


EnvironmentMap::Template::Loader::Loader(Template& t, DataFile::Collection& c):
	DerivedObjectLoader<Template, Effect::Template::Loader>(t, c)
{
	add("depth_clip", &Loader::depth_clip);
	add("environment", &Template::environment);
	add("fixed_position", &Loader::fixed_position);
	add("format", &Template::format);
	add("roughness_levels", &Template::roughness_levels);
	add("size", &Template::size);
}

void EnvironmentMap::Template::Loader::depth_clip(float near, float far)
{
	obj.depth_near = near;
	obj.depth_far = far;
}

void EnvironmentMap::Template::Loader::fixed_position(float x, float y, float z)
{
	obj.fixed_position = LinAl::Vector3(x, y, z);
	obj.use_fixed_position = true;
}

unique_ptr<Effect> EnvironmentMap::Template::create(const map<string, Renderable*>& slots) const
{
	// Both names are looked up before either pointer is tested, so a missing slot is reported
	// ahead of an empty one.
	auto content_slot = slots.find(content);
	if(content_slot==slots.end())
		throw key_error(content);
	auto env_slot = slots.find(environment);
	if(env_slot==slots.end())
		throw key_error(environment);
	if(!content_slot->second || !env_slot->second)
		throw invalid_operation("EnvironmentMap::Template::create");

	auto env_map = make_unique<EnvironmentMap>(size, format, roughness_levels, *content_slot->second, *env_slot->second);
	if(use_fixed_position)
		env_map->set_fixed_position(fixed_position);
	env_map->set_depth_clip(depth_near, depth_far);
	apply_enabled_methods(*env_map);
	return env_map;
}

} // namespace GL
} // namespace Qor

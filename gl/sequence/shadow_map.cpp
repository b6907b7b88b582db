/*
 * Draws its content with shadows looked up in one depth texture that the lights share. add_light
 * reserves a square of the texture and appends one view for a directional light or four for a
 * point light. setup_frame, once per frame, places the view cameras, uploads their matrices and
 * has each light's caster draw into its square; render then binds the texture and the shadow data
 * around the content. Shadow entries are indexed by light, matrices by view, and matrix_index ties
 * the two together. The template reads the settings from a file and creates the effect.
 */
#include "gl/sequence/shadow_map.h"
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include "core/exceptions.h"
#include "core/format.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "gl/error.h"
#include "gl/material/directional_light.h"
#include "gl/material/lighting.h"
#include "gl/material/point_light.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/sequence/detail/state_push.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

const Tag world_matrix_tag("shd_world_matrix");

/// Upper-left 3x3 part of m times v: a direction, translations ignored.
Vector3 rotate_only(const Matrix& m, const Vector3& v)
{
	Vector3 r;
	for(unsigned i=0; i<3; ++i)
		r[i] = m(i, 0)*v.x+m(i, 1)*v.y+m(i, 2)*v.z;
	return r;
}

/// v rounded to whole multiples of step, halves away from zero.
float snap(float v, float step)
{
	return step*round(v/step);
}

} // namespace

ShadowMap::ShadowMap(unsigned w, unsigned h, Renderable& content, const Lighting& l):
	Effect(content),
	width(w),
	height(h),
	lighting(&l)
{
	init();
}

ShadowMap::ShadowMap(unsigned size, Renderable& content, const DirectionalLight& light, Renderable& caster):
	Effect(content),
	width(size),
	height(size),
	lighting(nullptr)
{
	init();
	add_light(light, size, caster);
}

ShadowMap::~ShadowMap() = default;

void ShadowMap::init()
{
	sampler = &Resources::get_global().get<Sampler>("_linear_clamp_shadow.samp");
	depth_buf.storage(DEPTH_COMPONENT32F, width, height, 1);
	fbo.set_format(FrameFormat(make_typed_attachment(DEPTH_ATTACHMENT, DEPTH_COMPONENT32F)));
	fbo.attach(DEPTH_ATTACHMENT, depth_buf, 0);

	set_darkness(1.0f);
	for(unsigned i=0; i<MAX_SHADOWS; ++i)
	{
		// add_light writes 1 or 2 here, so 0 marks an entry that no light has taken.
		shdata.uniform(Tag(entry_name(i, "type")), 0);
		shdata.uniform(Tag(entry_name(i, "darkness")), darkness);
		shdata.uniform(Tag(entry_name(i, "matrix_index")), 0);
		shdata.uniform(Tag(entry_name(i, "region")), 0.0f, 0.0f, 1.0f, 1.0f);
		shdata.uniform(Tag(entry_name(i, "bias")), 0.0f, 1.0f);
	}
	shdata.uniform(world_matrix_tag, Matrix());
}

string ShadowMap::entry_name(int index, const char* member)
{
	return format("shadows[%d]", index)+"."+member;
}

// Takes effect at the next setup_frame. Directional views cover a box reaching radius from about
// the target on each side; point lights use the radius as their far plane and ignore the target.
void ShadowMap::set_target(const LinAl::Vector3& t, float r)
{
	target = t;
	radius = r;
}

void ShadowMap::set_depth_bias(float bias)
{
	if(!(bias>=0.0f))
		throw invalid_argument("ShadowMap::set_depth_bias");
	depth_bias = bias;
}

void ShadowMap::set_darkness(float d)
{
	// Written so that a NaN is refused as well.
	if(!(d>=0.0f && d<=1.0f))
		throw invalid_argument("ShadowMap::set_darkness");
	darkness = d;
	for(const ShadowedLight& l: lights)
		shdata.uniform(Tag(format("shadows[%d].darkness", l.shadow_index)), d);
}

void ShadowMap::add_light(const DirectionalLight& light, unsigned size, Renderable& caster)
{
	add_light(light, 1, size, caster);
}

void ShadowMap::add_light(const PointLight& light, unsigned size, Renderable& caster)
{
	add_light(light, 2, size, caster);
}

// With a lighting, a shadow entry has the same index as its light there. Without one only entry 0
// is used, so a second light is refused.
int ShadowMap::find_shadow_index(const Light& light) const
{
	if(!lighting)
	{
		if(!lights.empty())
			throw invalid_operation("ShadowMap::add_light");
		return 0;
	}
	int index = lighting->find_light_index(light);
	if(index<0)
		throw invalid_argument("ShadowMap::add_light");
	// The block has no entry beyond these; refused before anything is added.
	if(index>=static_cast<int>(MAX_SHADOWS))
		throw invalid_operation("ShadowMap::add_light");
	return index;
}

// The checks of index, size and space all run before lights, views or shdata change, so a rejected
// light leaves the map as it was.
void ShadowMap::add_light(const Light& light, int type, unsigned size, Renderable& caster)
{
	const int shadow_index = find_shadow_index(light);
	// A zero square would divide the depth bias by zero.
	if(!size)
		throw invalid_argument("ShadowMap::add_light");
	const Rect region = allocate_region(size);

	// Index of the light's first matrix. After a point light with views 0 to 3, a directional
	// light gets 4.
	const int view_index = views.size();
	const unsigned n_views = (type==2 ? 4 : 1);
	lights.push_back(ShadowedLight{ &light, shadow_index, region, type, view_index, &caster });
	for(unsigned i=0; i<n_views; ++i)
		views.push_back(ShadowView{ static_cast<int>(lights.size()-1), static_cast<int>(i), Camera(), Matrix() });
	if(type==2)
		setup_point_views(view_index);

	shdata.uniform(Tag(entry_name(shadow_index, "type")), type);
	shdata.uniform(Tag(entry_name(shadow_index, "darkness")), darkness);
	shdata.uniform(Tag(entry_name(shadow_index, "matrix_index")), view_index);
	// The square as fractions of the atlas: 512 texels at left 512, bottom 0 in a 1024 by 1024
	// atlas become 0.5, 0, 0.5, 0.5.
	shdata.uniform(Tag(entry_name(shadow_index, "region")), static_cast<float>(region.left)/width,
		static_cast<float>(region.bottom)/height, static_cast<float>(size)/width, static_cast<float>(size)/height);
}

// Tries positions from left to right and bottom to top. In a 1024 by 1024 atlas with 512 squares
// at (0, 0) and (512, 0), a third one tries x 0 and 512, finds no room at 1024, and moves up to y
// 512, the lowest top edge above the current y, where (0, 512) is free.
Rect ShadowMap::allocate_region(unsigned size) const
{
	// Checked for every light, the first included: a square larger than the atlas has no place.
	if(size>width || size>height)
		throw invalid_operation("ShadowMap::add_light");

	unsigned x = 0;
	unsigned y = 0;
	while(true)
	{
		unsigned next_y = height;
		unsigned new_x = 0;
		bool overlap = false;
		for(const ShadowedLight& l: lights)
		{
			const Rect& r = l.region;
			const unsigned left = r.left;
			const unsigned bottom = r.bottom;
			const unsigned top = bottom+r.height;
			// Squares that end at or below y can't overlap, and taking their top as next_y would
			// keep the search from moving up.
			if(top<=y)
				continue;
			next_y = min(next_y, top);
			if(left<x+size && x<left+r.width && bottom<y+size && y<top)
			{
				overlap = true;
				new_x = max(new_x, left+r.width);
			}
		}

		if(!overlap)
			return Rect(x, y, size, size);
		if(new_x+size<=width)
			x = new_x;
		else
		{
			if(next_y+size>height)
				throw invalid_operation("ShadowMap::add_light");
			x = 0;
			y = next_y;
		}
	}
}

void ShadowMap::setup_point_views(size_t first)
{
	for(unsigned face=0; face<4; ++face)
	{
		ShadowView& view = views[first+face];
		if(face>0)
		{
			// Face 0 keeps the light's own direction. Faces 1, 2 and 3 are turned by 60, 180 and
			// 300 degrees, for example (1-0.5)/3 = 1/6 of a circle, and then tilted by about 109.5
			// degrees, which spreads the four directions evenly.
			const float turn = (face-0.5f)/3;
			view.face_matrix.rotate(static_cast<float>(turn*2*M_PI), Vector3(0, 0, 1));
			view.face_matrix.rotate(1.9106333f, Vector3(1, 0, 0));
		}
		Camera& camera = view.camera;
		camera.set_field_of_view(2.678638f);
		camera.set_aspect_ratio(0.57735026f);
		camera.set_frustum_axis(0.0f, 0.6666666f);
		// All four faces draw into the light's one square; each frustum is turned a quarter circle
		// further than the one before, from 0 to -270 degrees.
		camera.set_frustum_rotation(static_cast<float>(0-0.25*face*2*M_PI));
	}
}

void ShadowMap::setup_frame(Renderer& renderer)
{
	if(rendered)
		return;
	// Set before the nested calls, so that one leading back here returns at once.
	rendered = true;

	renderable.setup_frame(renderer);
	for(const ShadowedLight& l: lights)
		l.shadow_caster->setup_frame(renderer);

	for(const ShadowedLight& l: lights)
	{
		const Tag bias_tag(entry_name(l.shadow_index, "bias"));
		const float size = l.region.width;
		// A texel of the square is 2*radius/size wide and the directional view is 2*radius deep,
		// so depth_bias counts texels: 4 at size 1024 gives 4/1024 of the depth range, about
		// 0.0039.
		if(l.type==1)
			shdata.uniform(bias_tag, depth_bias/size, 0.0f);
		else
		{
			// The depth range of the previous frame, as the matrices of that frame were built with it.
			const float p = views[l.view_index].camera.get_projection_matrix()(2, 2);
			shdata.uniform(bias_tag, p, 1-(depth_bias*2)/(size*0.4082483f));
		}
	}

	vector<float> matrices;
	matrices.reserve(views.size()*16);
	// Maps x and y from -1..1 to 0..1 and leaves depth alone. The result is relative to the
	// light's own square; the region entry says where that lies in the atlas.
	const Matrix to_texture = Matrix().translate(Vector3(0.5f, 0.5f, 0.0f)).scale(Vector3(0.5f, 0.5f, 1.0f));
	for(ShadowView& v: views)
	{
		place_view(v);
		const Matrix shadow_matrix = to_texture*v.camera.get_projection_matrix()*v.camera.get_view_matrix();
		matrices.insert(matrices.end(), shadow_matrix.data(), shadow_matrix.data()+16);
	}
	if(!views.empty())
		shdata.uniform_matrix4_array(world_matrix_tag, views.size(), matrices.data());

	for(const ShadowView& v: views)
		render_view(renderer, v);
}

void ShadowMap::place_view(ShadowView& view)
{
	const ShadowedLight& l = lights[view.light];
	Camera& camera = view.camera;
	if(l.type==2)
	{
		camera.set_object_matrix(l.light->get_matrix()*view.face_matrix);
		camera.set_depth_clip(radius/1000, radius);
		return;
	}

	camera.set_object_matrix(l.light->get_matrix());
	// Moving sideways only by whole texels keeps the shadow edges from crawling.
	const Vector3 e = rotate_only(camera.get_view_matrix(), target);
	const float tx = 2*radius/l.region.width;
	const float ty = 2*radius/l.region.height;
	// With radius 16 and a square of 1024, a texel is 32/1024 = 0.03125 wide: an x of 1.01 is
	// 32.32 texels and snaps to 32, or 1.0. Depth is left as it is, since it doesn't shift the
	// texel grid.
	const Vector3 snapped(snap(e.x, tx), snap(e.y, ty), e.z);
	camera.set_position(rotate_only(camera.get_object_matrix(), snapped));
	camera.set_orthographic(2*radius, 2*radius);
	camera.set_depth_clip(-radius, radius);
}

void ShadowMap::render_view(Renderer& renderer, const ShadowView& view)
{
	const ShadowedLight& l = lights[view.light];
	Internal::StatePush push(renderer);
	renderer.set_framebuffer(&fbo);
	renderer.set_viewport(&l.region);
	// OpenGL clears ignore the viewport but obey the scissor; without it a caster that clears
	// would wipe the squares of the other lights.
	renderer.set_scissor(&l.region);
	renderer.set_camera(view.camera);
	// Only the first view may clear the light's square.
	l.shadow_caster->render(renderer, (view.face==0 ? Tag() : Tag("noclear")));
}

void ShadowMap::finish_frame()
{
	if(!rendered)
		return;
	rendered = false;
	renderable.finish_frame();
}

void ShadowMap::render(Renderer& renderer, Tag tag)
{
	// Methods that are not enabled draw the content plain, without the shadow texture or data.
	if(!is_enabled_for_method(tag))
	{
		renderable.render(renderer, tag);
		return;
	}

	Internal::StatePush push(renderer);
	renderer.set_texture("shadow_map", &depth_buf, sampler);
	renderer.add_shader_data(shdata);
	renderable.render(renderer, tag);
}


ShadowMap::Template::ShadowedLight::Loader::Loader(ShadowedLight& l):
	ObjectLoader<ShadowedLight>(l)
{
	add("shadow_caster", &ShadowedLight::shadow_caster);
	add("size", &ShadowedLight::size);
}

ShadowMap::Template::Loader::Loader(Template& t, DataFile::Collection& c):
	DerivedObjectLoader<Template, Effect::Template::Loader>(t, c)
{
	add("darkness", &Template::darkness);
	add("depth_bias", &Template::depth_bias);
	add("light", &Loader::light);
	add("lighting", &Loader::lighting);
	add("radius", &Template::radius);
	// One number gives a square atlas, two give its width and height.
	add("size", &Loader::size);
	add("size", &Template::width, &Template::height);
	add("target", &Loader::target);
}

void ShadowMap::Template::Loader::light(const string& name)
{
	ShadowedLight entry;
	entry.light = &get_collection().get<Light>(name);
	ShadowedLight::Loader ldr(entry);
	load_sub(ldr);
	// The size is the square's edge and divides the depth bias: there is no sensible default.
	if(!entry.size)
		throw invalid_argument(format("light \"%s\" needs a size above 0", name));
	obj.lights.push_back(entry);
}

void ShadowMap::Template::Loader::lighting(const string& name)
{
	obj.lighting = &get_collection().get<Lighting>(name);
}

void ShadowMap::Template::Loader::size(unsigned s)
{
	obj.width = s;
	obj.height = s;
}

void ShadowMap::Template::Loader::target(float x, float y, float z)
{
	obj.target = LinAl::Vector3(x, y, z);
}

unique_ptr<Effect> ShadowMap::Template::create(const map<string, Renderable*>& slots) const
{
	Renderable& content = get_content(slots, "ShadowMap::Template::create");
	if(!lighting)
		throw invalid_operation("ShadowMap::Template::create");

	auto shadow_map = make_unique<ShadowMap>(width, height, content, *lighting);
	shadow_map->set_target(target, radius);
	shadow_map->set_depth_bias(depth_bias);
	shadow_map->set_darkness(darkness);
	for(const ShadowedLight& entry: lights)
	{
		auto i = slots.find(entry.shadow_caster);
		if(i==slots.end())
			throw key_error(entry.shadow_caster);
		// A null slot exists but has no renderable yet: SequenceBuilder fills slots in file order,
		// so a caster that it creates must be declared before this effect.
		if(!entry.light || !i->second)
			throw invalid_operation("ShadowMap::Template::create");
		// The concrete type decides between one view and four; another kind of light is refused.
		if(auto directional = dynamic_cast<const DirectionalLight*>(entry.light))
			shadow_map->add_light(*directional, entry.size, *i->second);
		else if(auto point = dynamic_cast<const PointLight*>(entry.light))
			shadow_map->add_light(*point, entry.size, *i->second);
		else
			throw invalid_operation("ShadowMap::Template::create");
	}
	apply_enabled_methods(*shadow_map);
	return shadow_map;
}

} // namespace GL
} // namespace Qor

/*
 * Computes ambient occlusion in two full-screen passes and supplies the shader parameters for it.
 * render draws the occlusion estimate into occlude_target, then combines it with the colour in the
 * framebuffer that was set on entry. The setters write straight into shdata, which the first pass
 * uses. Programs, samplers, the quad and the rotation texture come from the global Resources, so
 * one must exist before an instance is built and must outlive it.
 */
#include "gl/sequence/ambient_occlusion.h"
#include <cstdint>
#include <stdexcept>
#include "datafile/collection_item_type.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/sequence/detail/post_tables.h"
#include "gl/sequence/detail/state_push.h"
#include "gl/texture_2d.h"

using namespace std;

namespace Qor {
namespace GL {

namespace {

const char rotate_lookup_name[] = "_ambientocclusion_rotate.tex";

} // namespace

AmbientOcclusion::AmbientOcclusion(unsigned width, unsigned height):
	rotate_lookup(get_or_create_rotate_lookup()),
	occlude_target(width, height, FrameFormat(make_typed_attachment(COLOR_ATTACHMENT, R8))),
	occlude_shader(&Resources::get_global().get<Program>("_ambientocclusion_occlude.glsl.shader")),
	combine_shader(&Resources::get_global().get<Program>("_ambientocclusion_combine.glsl.shader")),
	quad(Resources::get_global().get<Mesh>("_fullscreen_quad.mesh")),
	linear_sampler(&Resources::get_global().get<Sampler>("_linear_clamp.samp")),
	nearest_clamp_sampler(&Resources::get_global().get<Sampler>("_nearest_clamp.samp")),
	nearest_sampler(&Resources::get_global().get<Sampler>("_nearest.samp"))
{
	// The same values as the defaults in Template. Setting all four here means that shdata is
	// complete before the first render.
	set_n_samples(16);
	set_occlusion_radius(0.5f);
	set_darkness(1.0f);
	set_edge_depth_threshold(0.1f);
}

const Texture2D& AmbientOcclusion::get_or_create_rotate_lookup()
{
	Resources& res = Resources::get_global();
	// Later instances find the stored texture and share it.
	if(Texture2D* existing = res.find<Texture2D>(rotate_lookup_name))
		return *existing;

	// 4x4 texels of 4 bytes each make 64.
	uint8_t texels[64];
	Internal::compute_occlusion_rotations(texels);
	auto texture = make_unique<Texture2D>();
	texture->storage(RGBA8, 4, 4, 1);
	texture->image(0, texels, sizeof(texels));
	// The reference is taken before the move, which leaves the local pointer null; the texture
	// itself stays at the same address.
	const Texture2D& ref = *texture;
	res.add(rotate_lookup_name, move(texture));
	return ref;
}

void AmbientOcclusion::set_n_samples(unsigned n)
{
	// Checked before the array is filled: each sample takes three floats, so 128 samples use all
	// 384 of them.
	if(n<1 || n>max_samples)
		throw out_of_range("AmbientOcclusion::set_n_samples");
	float points[max_samples*3];
	Internal::compute_occlusion_samples(n, points);
	shdata.uniform3_array("sample_points", n, points);
	// Array and count are set together, so the shader never sees a count that belongs to another
	// set of points.
	shdata.uniform("n_samples", static_cast<int>(n));
}

void AmbientOcclusion::set_occlusion_radius(float r)
{
	shdata.uniform("occlusion_radius", r);
}

void AmbientOcclusion::set_darkness(float d)
{
	shdata.uniform("darkness", d);
}

void AmbientOcclusion::set_edge_depth_threshold(float t)
{
	shdata.uniform("edge_depth_threshold", t);
}

void AmbientOcclusion::render(Renderer& renderer, const Texture2D& color, const Texture2D& depth)
{
	// Remembered before the first pass replaces it, because the second pass has to draw there.
	const Framebuffer* out = renderer.get_state().framebuffer;
	Internal::StatePush push(renderer);

	renderer.set_texture("source", &color, nearest_clamp_sampler);
	renderer.set_texture("depth", &depth, nearest_clamp_sampler);
	renderer.set_texture("occlusion", &occlude_target.get_target_texture(COLOR_ATTACHMENT), linear_sampler);
	renderer.set_texture("rotate", &rotate_lookup, nearest_sampler);

	renderer.set_shader_program(occlude_shader, &shdata);
	renderer.set_framebuffer(&occlude_target.get_framebuffer());
	quad.draw(renderer);

	renderer.set_framebuffer(out);
	renderer.set_shader_program(combine_shader);
	quad.draw(renderer);
}


AmbientOcclusion::Template::Loader::Loader(Template& t):
	DerivedObjectLoader<Template, PostProcessor::Template::Loader>(t)
{
	// The values are stored unchecked. A bad sample count shows up only in create, where
	// set_n_samples throws out_of_range.
	add("samples", &Template::n_samples);
	add("occlusion_radius", &Template::occlusion_radius);
	add("darkness", &Template::darkness);
	add("edge_depth_threshold", &Template::edge_depth_threshold);
}

unique_ptr<PostProcessor> AmbientOcclusion::Template::create(unsigned width, unsigned height) const
{
	auto ao = make_unique<AmbientOcclusion>(divide_size(width), divide_size(height));
	ao->set_n_samples(n_samples);
	ao->set_occlusion_radius(occlusion_radius);
	ao->set_darkness(darkness);
	ao->set_edge_depth_threshold(edge_depth_threshold);
	return ao;
}

} // namespace GL
} // namespace Qor

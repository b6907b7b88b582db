/*
 * Blurs the colour image in two one-dimensional passes and mixes the result back in. render blurs
 * the input along x into target[0], blurs that along y into target[1], and combines the latter
 * with the original colour in the caller's framebuffer. common_shdata holds the kernel and the
 * strength, while blur_shdata holds the direction of each blur pass.
 */
#include "gl/sequence/bloom.h"
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include "datafile/collection_item_type.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/pipeline/sampler.h"
#include "gl/render/render_target.h"
#include "gl/render/renderer.h"
#include "gl/resources/resources.h"
#include "gl/sequence/detail/post_tables.h"
#include "gl/sequence/detail/state_push.h"
#include "gl/texture_2d.h"

using namespace std;

namespace Qor {
namespace GL {

Bloom::Bloom(unsigned width, unsigned height)
{
	Resources& res = Resources::get_global();
	blur_shader = &res.get<Program>("_bloom_blur.glsl.shader");
	combine_shader = &res.get<Program>("_bloom_combine.glsl.shader");
	quad = &res.get<Mesh>("_fullscreen_quad.mesh");
	nearest_sampler = &res.get<Sampler>("_nearest_clamp.samp");
	linear_sampler = &res.get<Sampler>("_linear_clamp.samp");

	// One texel per step: a width of 800 gives the delta (0.00125, 0) for the first pass, and the
	// second moves only in y.
	blur_shdata[0].uniform("delta", 1.0f/width, 0.0f);
	blur_shdata[1].uniform("delta", 0.0f, 1.0f/height);

	FrameFormat format = make_typed_attachment(COLOR_ATTACHMENT, RGBA16F);
	for(unique_ptr<RenderTarget>& t: target)
		t = make_unique<RenderTarget>(width, height, format);

	set_radius(2.0f);
	set_strength(0.2f);
}

Bloom::~Bloom() = default;

void Bloom::set_radius(float radius)
{
	// NaN fails every comparison, so it is refused by name.
	if(!std::isfinite(radius) || radius<=0.0f)
		throw invalid_argument("Bloom::set_radius");

	// Sized for the widest kernel. A half width n uses 2n+1 factors, so n = 3 uploads 7 of them,
	// centre included.
	float factors[2*Internal::max_bloom_half_width+1];
	unsigned n = Internal::compute_bloom_kernel(radius, factors);
	common_shdata.uniform("size", static_cast<int>(n));
	common_shdata.uniform1_array("factors", 2*n+1, factors);
}

void Bloom::set_strength(float strength)
{
	// Written as a negated range test so that NaN is refused too; 0 and 1 are both accepted.
	if(!(strength>=0.0f && strength<=1.0f))
		throw invalid_argument("Bloom::set_strength");
	common_shdata.uniform("strength", strength);
}

void Bloom::render(Renderer& renderer, const Texture2D& color, const Texture2D&)
{
	// The address tells instances apart, and XOR with the pass number shifted by 28 bits gives
	// each of the three draws its own key.
	const uint64_t key = reinterpret_cast<uintptr_t>(this);
	Internal::StatePush outer(renderer);
	renderer.set_shader_program(blur_shader, &common_shdata);

	for(unsigned i=0; i<2; ++i)
	{
		// Ends with each iteration, so the target framebuffer and the pass's delta do not carry
		// over into the next pass or the combine step.
		Internal::StatePush pass(renderer);
		renderer.set_object_key(key^(static_cast<uint64_t>(i)<<28));
		renderer.set_framebuffer(&target[i]->get_framebuffer());
		renderer.clear(nullptr);
		// The second pass reads what the first one wrote, so the order of the passes matters.
		const Texture2D& source = (i==0 ? color : target[0]->get_target_texture(COLOR_ATTACHMENT));
		renderer.set_texture("source", &source, nearest_sampler);
		renderer.add_shader_data(blur_shdata[i]);
		quad->draw(renderer);
	}

	renderer.set_object_key(key^(static_cast<uint64_t>(2)<<28));
	renderer.clear(nullptr);
	renderer.set_texture("source", &color, nearest_sampler);
	renderer.set_texture("blurred", &target[1]->get_target_texture(COLOR_ATTACHMENT), linear_sampler);
	renderer.set_shader_program(combine_shader);
	quad->draw(renderer);
}


Bloom::Template::Loader::Loader(Template& t):
	DerivedObjectLoader<Template, PostProcessor::Template::Loader>(t)
{
	// No range check happens while reading; create passes the values to the setters, which throw
	// invalid_argument for bad ones.
	add("radius", &Template::radius);
	add("strength", &Template::strength);
}

unique_ptr<PostProcessor> Bloom::Template::create(unsigned width, unsigned height) const
{
	auto bloom = make_unique<Bloom>(divide_size(width), divide_size(height));
	bloom->set_radius(radius);
	bloom->set_strength(strength);
	return bloom;
}

} // namespace GL
} // namespace Qor

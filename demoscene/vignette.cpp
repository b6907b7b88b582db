/*
 * Works out the vignette's shader inputs on the CPU and draws the colour image through one
 * full-screen pass with them. The setters check their arguments before rewriting the uniforms. The
 * template stores the values unchecked and passes them through those setters when it creates an
 * effect.
 */
#include "demoscene/vignette.h"
#include <cmath>
#include <stdexcept>
#include "datafile/collection_item_type.h"
#include "gl/texture_2d.h"

using namespace std;

namespace Qor {
namespace DemoScene {

Vignette::Vignette(float aspect)
{
	pass.look_up("vignette.glsl.shader", "nearest_clamp.samp");

	// The longer side spans -1 to 1, the shorter one less.
	float sx = aspect;
	float sy = 1.0f/aspect;
	// An aspect of 2 gives the scale (1, 0.5), an aspect of 0.5 gives (0.5, 1).
	shdata.uniform("coord_scale", (sx>1.0f ? 1.0f : sx), (sy>1.0f ? 1.0f : sy));

	set_optical(1.0f, 0.5f);
	set_natural(1.0f, 1.0f);
}

void Vignette::set_optical(float center, float spread)
{
	// Written so that NaN fails too.
	if(!(center>=0.0f && spread>=0.0f && spread<=center))
		throw invalid_argument("Vignette::set_optical");
	const float pi = 3.1415927f;
	float spread_sq = spread*spread;
	shdata.uniform("optical", center, spread, spread_sq, pi*spread_sq);
	float t = (center+center)*spread;
	float center_sq = center*center;
	// The bounds are the squares of center - spread and center + spread: 1 and 0.5 give 0.25 and
	// 2.25.
	shdata.uniform("optical_range", (center_sq-t)+spread_sq, (center_sq+t)+spread_sq);
}

void Vignette::set_natural(float distance, float stops)
{
	if(!(distance>0.0f && stops>=0.0f))
		throw invalid_argument("Vignette::set_natural");
	float c = powf(2.0f, -stops);
	// Solves 1/(1 + k*distance^2)^2 = 2^-stops for k, the cosine-fourth fall-off: one stop at
	// distance 1 gives about 0.414, and zero stops give 0, no darkening.
	shdata.uniform("natural", (1.0f/sqrtf(c)-1.0f)/(distance*distance));
}

void Vignette::render(GL::Renderer& renderer, const GL::Texture2D& color, const GL::Texture2D&)
{
	pass.draw(renderer, this, shdata, { { "source", &color } });
}


Vignette::Template::Loader::Loader(Template& t):
	DerivedObjectLoader<Template, GL::PostProcessor::Template::Loader>(t)
{
	add("optical", &Loader::optical);
	add("natural", &Loader::natural);
}

void Vignette::Template::Loader::optical(float center, float spread)
{
	obj.optical[0] = center;
	obj.optical[1] = spread;
}

void Vignette::Template::Loader::natural(float distance, float stops)
{
	obj.natural[0] = distance;
	obj.natural[1] = stops;
}

unique_ptr<GL::PostProcessor> Vignette::Template::create(unsigned width, unsigned height) const
{
	// Dividing as floats keeps the fraction; integers would turn 1920 by 1080 into 1.
	auto vignette = make_unique<Vignette>(float(width)/float(height));
	vignette->set_optical(optical[0], optical[1]);
	vignette->set_natural(natural[0], natural[1]);
	return vignette;
}

} // namespace DemoScene
} // namespace Qor

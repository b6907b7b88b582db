/*
 * Draws a full-screen quad whose shader samples the source colour and a 256x1 lookup texture. The
 * setters do the maths ahead of time: exposure and brightness response become uniforms, while
 * gamma, sRGB and linear each fill a table that upload_curve sends to the same texture, so the
 * latest of the three holds. The template passes its loaded values through these setters, so their
 * range checks apply to data files too.
 */
#include "gl/sequence/color_curve.h"
#include <cmath>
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

ColorCurve::ColorCurve()
{
	Resources& res = Resources::get_global();
	shprog = &res.get<Program>("_colorcurve.glsl.shader");
	quad = &res.get<Mesh>("_fullscreen_quad.mesh");
	linear_sampler = &res.get<Sampler>("_linear_clamp.samp");
	nearest_sampler = &res.get<Sampler>("_nearest_clamp.samp");

	// The texture needs its storage before set_linear uploads into it. The three setters give both
	// uniforms and the curve a value, so a new object can render at once.
	curve.storage(LUMINANCE8, 256, 1);
	set_exposure_adjust(0.0f);
	set_brightness_response(0.4f);
	set_linear();
}

void ColorCurve::set_exposure_adjust(float ev)
{
	shdata.uniform("exposure", pow(2.0f, ev));
}

void ColorCurve::set_brightness_response(float b)
{
	// Written so that NaN fails too.
	if(!(b>0.0f && b<=1.0f))
		throw invalid_argument("ColorCurve::set_brightness_response");
	// y is the point where x^b has slope 1, and z is the curve's value there: b = 0.4 gives y =
	// 0.4^(1/0.6), about 0.217, and z about 0.543. At b = 1 the exponent would divide by zero, so
	// both stay 0.
	float y = 0.0f;
	float z = 0.0f;
	if(b<1.0f)
	{
		y = pow(b, 1.0f/(1.0f-b));
		z = pow(y, b);
	}
	shdata.uniform("brightness_response", b, y, z);
}

void ColorCurve::set_gamma(float g)
{
	// As a double, 0.1f lies slightly above 0.1, so the lower bound admits it. NaN fails the
	// negated test.
	double wide = g;
	if(!(wide>=0.1 && g<=10.0f))
		throw invalid_argument("ColorCurve::set_gamma");
	uint8_t table[256];
	Internal::compute_gamma_curve(g, table);
	upload_curve(table);
}

void ColorCurve::set_srgb()
{
	uint8_t table[256];
	Internal::compute_srgb_curve(table);
	upload_curve(table);
}

void ColorCurve::set_linear()
{
	uint8_t table[256];
	for(unsigned i=0; i<256; ++i)
		table[i] = i;
	upload_curve(table);
}

void ColorCurve::upload_curve(const uint8_t* table)
{
	curve.image(0, table, 256);
}

void ColorCurve::render(Renderer& renderer, const Texture2D& color, const Texture2D&)
{
	Internal::StatePush push(renderer);
	renderer.set_object_key(reinterpret_cast<uintptr_t>(this));
	renderer.clear(nullptr);
	renderer.set_shader_program(shprog, &shdata);
	renderer.set_texture("source", &color, nearest_sampler);
	renderer.set_texture("curve", &curve, linear_sampler);
	quad->draw(renderer);
}


ColorCurve::Template::Loader::Loader(Template& t):
	DerivedObjectLoader<Template, PostProcessor::Template::Loader>(t)
{
	add("brightness_response", &Template::brightness_response);
	add("exposure_adjust", &Template::exposure_adjust);
	add("gamma", &Loader::gamma);
	add("srgb", &Loader::srgb);
}

void ColorCurve::Template::Loader::gamma(float g)
{
	// Of gamma and srgb the later entry in the data wins, so this one must clear the flag.
	obj.gamma = g;
	obj.srgb = false;
}

void ColorCurve::Template::Loader::srgb()
{
	obj.srgb = true;
}

unique_ptr<PostProcessor> ColorCurve::Template::create(unsigned, unsigned) const
{
	auto cc = make_unique<ColorCurve>();
	cc->set_exposure_adjust(exposure_adjust);
	cc->set_brightness_response(brightness_response);
	if(srgb)
		cc->set_srgb();
	else
		cc->set_gamma(gamma);
	return cc;
}

} // namespace GL
} // namespace Qor

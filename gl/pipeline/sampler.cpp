/*
 * Holds a sampler's settings and applies changes to them later. The setters store a value and mark
 * it in the dirty mask, and refresh passes the mask on and clears it, so several changes between
 * two refreshes are applied together. The loader maps data file statements to the same setters, so
 * loaded values meet the same checks.
 */
#include "gl/pipeline/sampler.h"
#include <stdexcept>
#include "gl/backends/opengl/opengl_pipeline_state.h"
#include "gl/device.h"

namespace Qor {
namespace GL {

Sampler::~Sampler()
{
	OpenGLPipelineState::forget_object(this);
}

// Magnification has no mipmapped modes, so every filter but NEAREST becomes LINEAR for it, which
// set_mag_filter accepts.
void Sampler::set_filter(TextureFilter f)
{
	set_min_filter(f);
	set_mag_filter(f==NEAREST ? NEAREST : LINEAR);
}

void Sampler::set_min_filter(TextureFilter f)
{
	min_filter = f;
	dirty |= MIN_FILTER;
}

void Sampler::set_mag_filter(TextureFilter f)
{
	if(is_mipmapped(f))
		throw std::invalid_argument("Sampler::set_mag_filter");
	mag_filter = f;
	dirty |= MAG_FILTER;
}

void Sampler::set_max_anisotropy(float a)
{
	// Written as a negation so that NaN, which fails every comparison, is refused along with
	// values below 1.
	if(!(a>=1.0f))
		throw std::invalid_argument("Sampler::set_max_anisotropy");
	if(a>Device::get_current().get_info().limits.max_anisotropy)
		throw std::out_of_range("Sampler::set_max_anisotropy");
	// Only values above 1 ask for the feature. Where it is reported as not supported, the value is
	// stored but not marked for update.
	bool supported = check_anisotropic(a>1.0f);
	max_anisotropy = a;
	if(supported)
		dirty |= MAX_ANISOTROPY;
}

void Sampler::set_wrap(TextureWrap w)
{
	set_wrap_s(w);
	set_wrap_t(w);
	set_wrap_r(w);
}

void Sampler::set_wrap_s(TextureWrap w)
{
	wrap_s = w;
	dirty |= WRAP_S;
}

void Sampler::set_wrap_t(TextureWrap w)
{
	wrap_t = w;
	dirty |= WRAP_T;
}

void Sampler::set_wrap_r(TextureWrap w)
{
	wrap_r = w;
	dirty |= WRAP_R;
}

void Sampler::set_border_color(const Color& c)
{
	border_color = c;
	dirty |= BORDER_COLOR;
}

// One dirty bit covers both the switch and the function.
void Sampler::set_compare(Predicate p)
{
	compare = true;
	cmp_func = p;
	dirty |= COMPARE;
}

// The function set earlier is kept in cmp_func.
void Sampler::disable_compare()
{
	compare = false;
	dirty |= COMPARE;
}

// The mask is cleared after the update, so if that throws, the changes stay marked for the next
// call.
void Sampler::refresh()
{
	update_parameters(dirty);
	dirty = 0;
}


Sampler::Loader::Loader(Sampler& s):
	ObjectLoader<Sampler>(s)
{
	// Being static, the map is shared by all loaders of this class.
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void Sampler::Loader::init_actions()
{
	add("border_color", &Loader::border_color);
	add("compare", &Loader::compare);
	add("filter", &Loader::filter);
	add("mag_filter", &Loader::mag_filter);
	add("max_anisotropy", &Loader::max_anisotropy);
	add("min_filter", &Loader::min_filter);
	add("wrap", &Loader::wrap);
	add("wrap_r", &Loader::wrap_r);
	add("wrap_s", &Loader::wrap_s);
	add("wrap_t", &Loader::wrap_t);
}

void Sampler::Loader::border_color(float r, float g, float b, float a) { obj.set_border_color(Color(r, g, b, a)); }
void Sampler::Loader::compare(Predicate p) { obj.set_compare(p); }
void Sampler::Loader::filter(TextureFilter f) { obj.set_filter(f); }
void Sampler::Loader::mag_filter(TextureFilter f) { obj.set_mag_filter(f); }
void Sampler::Loader::max_anisotropy(float a) { obj.set_max_anisotropy(a); }
void Sampler::Loader::min_filter(TextureFilter f) { obj.set_min_filter(f); }
void Sampler::Loader::wrap(TextureWrap w) { obj.set_wrap(w); }
void Sampler::Loader::wrap_r(TextureWrap w) { obj.set_wrap_r(w); }
void Sampler::Loader::wrap_s(TextureWrap w) { obj.set_wrap_s(w); }
void Sampler::Loader::wrap_t(TextureWrap w) { obj.set_wrap_t(w); }

} // namespace GL
} // namespace Qor

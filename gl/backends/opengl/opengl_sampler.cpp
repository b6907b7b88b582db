/*
 * Owns a GL sampler object and copies the state of a Sampler into it. The GL object is made by the
 * constructor and deleted by the destructor unless a move has taken it, while update_parameters
 * sends just the state picked by a mask. It addresses the object by id, so no texture unit has to
 * be bound.
 */
#include "gl/backends/opengl/opengl_sampler.h"
#include "gl/backends/opengl/render_state_backend.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_sampler_objects.h"
#include "gl/extensions/arb_shadow.h"
#include "gl/extensions/ext_texture3d.h"
#include "gl/extensions/ext_texture_filter_anisotropic.h"
#include "gl/pipeline/sampler.h"

namespace Qor {
namespace GL {

OpenGLSampler::OpenGLSampler()
{
	// The checks come before the name is made: a constructor that throws runs no destructor of its
	// own, so a name made earlier would leak.
	static RequiredExtension sampler_objects(GL_ARB_sampler_objects);
	static RequiredExtension texture_3d(GL_EXT_texture3D);
	static RequiredExtension shadow(GL_ARB_shadow);
	if(GL_ARB_direct_state_access)
		glCreateSamplers(1, &id);
	else
		glGenSamplers(1, &id);
}

OpenGLSampler::OpenGLSampler(OpenGLSampler&& other):
	id(other.id)
{
	other.id = 0;
}

OpenGLSampler::~OpenGLSampler()
{
	if(id)
		glDeleteSamplers(1, &id);
}

// The static is reached only with require set. If its constructor throws, it stays uninitialised
// and the next such call tries again.
bool OpenGLSampler::check_anisotropic(bool require)
{
	if(require)
		static RequiredExtension anisotropic(GL_EXT_texture_filter_anisotropic);
	return static_cast<bool>(GL_EXT_texture_filter_anisotropic);
}

// The unchecked cast is valid only while this object is the base part of a Sampler, so the
// OpenGLSampler constructor must not call this.
void OpenGLSampler::update_parameters(std::uint32_t mask) const
{
	const Sampler& s = static_cast<const Sampler&>(*this);
	if(mask&Sampler::MIN_FILTER)
		glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, get_gl_filter(s.min_filter));
	if(mask&Sampler::MAG_FILTER)
		glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, get_gl_filter(s.mag_filter));
	if(mask&Sampler::MAX_ANISOTROPY)
		glSamplerParameterf(id, GL_TEXTURE_MAX_ANISOTROPY_EXT, s.max_anisotropy);
	if(mask&Sampler::WRAP_S)
		glSamplerParameteri(id, GL_TEXTURE_WRAP_S, get_gl_wrap(s.wrap_s));
	if(mask&Sampler::WRAP_T)
		glSamplerParameteri(id, GL_TEXTURE_WRAP_T, get_gl_wrap(s.wrap_t));
	if(mask&Sampler::WRAP_R)
		glSamplerParameteri(id, GL_TEXTURE_WRAP_R, get_gl_wrap(s.wrap_r));
	if(mask&Sampler::BORDER_COLOR)
	{
		const Color& c = s.border_color;
		const float rgba[4] = { c.r, c.g, c.b, c.a };
		glSamplerParameterfv(id, GL_TEXTURE_BORDER_COLOR, rgba);
	}
	// One bit covers both mode and function. The function is sent only when comparing is on, as GL
	// ignores it while the mode is GL_NONE.
	if(mask&Sampler::COMPARE)
	{
		glSamplerParameteri(id, GL_TEXTURE_COMPARE_MODE, s.compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
		if(s.compare)
			glSamplerParameteri(id, GL_TEXTURE_COMPARE_FUNC, get_gl_predicate(s.cmp_func));
	}
}

} // namespace GL
} // namespace Qor

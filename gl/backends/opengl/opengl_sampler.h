#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_SAMPLER_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_SAMPLER_H

#include <cstdint>
#include "core/non_copyable.h"

namespace Qor {
namespace GL {

/// The OpenGL part of a sampler: it owns one GL sampler object.
class OpenGLSampler: public NonCopyable
{
protected:
	std::uint32_t id = 0;

	/// Creates the object; unsupported_extension without sampler objects, 3D textures or shadow samplers.
	OpenGLSampler();
	OpenGLSampler(OpenGLSampler&&);
	~OpenGLSampler();

	/// Sends the parameters of the Sampler whose bits are in the mask.
	void update_parameters(std::uint32_t mask) const;

public:
	/// Whether anisotropic filtering is available; with require, unsupported_extension when it is not.
	static bool check_anisotropic(bool require);

	std::uint32_t get_id() const { return id; }
};

} // namespace GL
} // namespace Qor

#endif

#ifndef QOR_GL_PIPELINE_BLEND_H
#define QOR_GL_PIPELINE_BLEND_H

#include "datafile/object_loader.h"
#include "gl/color.h"
#include "gl/pipeline/blend_equation.h"
#include "gl/pipeline/blend_factor.h"
#include "gl/pipeline/color_write_mask.h"

namespace Qor {
namespace GL {

/**
How a draw's colour output meets the framebuffer.  The write mask only
counts while blending is on; alpha to coverage counts on multisampled
targets either way.
*/
struct Blend
{
	class Loader: public DataFile::ObjectLoader<Blend>
	{
	public:
		explicit Loader(Blend&);

	private:
		void init_actions() override;
		void constant(float, float, float, float);
		void equation(BlendEquation);
		void factors(BlendFactor, BlendFactor);
	};

	bool enabled = false;
	BlendEquation equation = ADD;
	BlendFactor src_factor = ONE;
	BlendFactor dst_factor = ZERO;
	Color constant;
	ColorWriteMask write_mask = ColorWriteMask::ALL;
	bool alpha_to_coverage = false;

	/// No blending.
	Blend() = default;
	/// Blending on with ADD.
	Blend(BlendFactor src, BlendFactor dst): Blend(ADD, src, dst) { }
	Blend(BlendEquation eq, BlendFactor src, BlendFactor dst):
		enabled(true), equation(eq), src_factor(src), dst_factor(dst) { }
};

} // namespace GL
} // namespace Qor

#endif

#ifndef QOR_GL_PIPELINE_STENCIL_TEST_H
#define QOR_GL_PIPELINE_STENCIL_TEST_H

#include <cstdint>
#include "datafile/object_loader.h"
#include "gl/pipeline/predicate.h"
#include "gl/pipeline/stencil_op.h"

namespace Qor {
namespace GL {

/** Stencil test of a draw: the reference against the stencil buffer under an
all-ones mask, and what to do when the stencil test fails, when only the
depth test fails and when both pass. */
struct StencilTest
{
	class Loader: public DataFile::ObjectLoader<StencilTest>
	{
	public:
		explicit Loader(StencilTest&);

	private:
		void init_actions() override;
		void compare(Predicate);
		void actions(StencilOp, StencilOp, StencilOp);
	};

	bool enabled = false;
	Predicate compare = ALWAYS;
	StencilOp stencil_fail_op = KEEP;
	StencilOp depth_fail_op = KEEP;
	StencilOp depth_pass_op = KEEP;
	std::uint32_t reference = 0;
};

} // namespace GL
} // namespace Qor

#endif

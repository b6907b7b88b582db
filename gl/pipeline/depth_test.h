#ifndef QOR_GL_PIPELINE_DEPTH_TEST_H
#define QOR_GL_PIPELINE_DEPTH_TEST_H

#include "datafile/object_loader.h"
#include "gl/pipeline/predicate.h"

namespace Qor {
namespace GL {

/// Depth test of a draw; writes follow the write flag even with the test off.
struct DepthTest
{
	class Loader: public DataFile::ObjectLoader<DepthTest>
	{
	public:
		explicit Loader(DepthTest&);

	private:
		void init_actions() override;
		void compare(Predicate);
	};

	bool enabled = false;
	Predicate compare = LESS;
	bool write = true;

	/// Test off, LESS, writes on.
	DepthTest() = default;
	/// Test on.
	DepthTest(Predicate c, bool w): enabled(true), compare(c), write(w) { }
};

} // namespace GL
} // namespace Qor

#endif

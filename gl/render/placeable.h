#ifndef QOR_GL_RENDER_PLACEABLE_H
#define QOR_GL_RENDER_PLACEABLE_H

#include "gl/matrix.h"

namespace Qor {
namespace GL {

/// Anything with a placement matrix that others may set; animations move things only through this.
class Placeable
{
protected:
	Matrix matrix;

	/// Placed at the identity.
	Placeable() = default;

public:
	virtual ~Placeable() = default;

	virtual void set_matrix(const Matrix& m) { matrix = m; }
	virtual const Matrix& get_matrix() const { return matrix; }
};

} // namespace GL
} // namespace Qor

#endif

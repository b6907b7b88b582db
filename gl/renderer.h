#ifndef QOR_GL_RENDERER_H
#define QOR_GL_RENDERER_H

#include "gl/face_winding.h"

namespace Qor {
namespace GL {

class Batch;
class VertexSetup;

/// Draws batches with a current state that it applies to the GL at each draw.
class Renderer
{
public:
	/// Nothing reaches the GL until a draw.
	void set_vertex_setup(const VertexSetup*);
	void set_front_face(FaceWinding);
	/// Refreshes the setup and uploads dirty data, then draws the batch's indices.
	void draw(const Batch&);
	/// The same with count instances; needs instanced drawing.
	void draw_instanced(const Batch&, unsigned count);
};

} // namespace GL
} // namespace Qor

#endif

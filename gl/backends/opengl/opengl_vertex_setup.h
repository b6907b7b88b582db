#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_VERTEX_SETUP_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_VERTEX_SETUP_H

#include <cstdint>

namespace Qor {
namespace GL {

class VertexArray;
class VertexFormat;

/// The GL vertex array object of a VertexSetup.
class OpenGLVertexSetup
{
protected:
	std::uint32_t id = 0;

	OpenGLVertexSetup();
	OpenGLVertexSetup(OpenGLVertexSetup&&);
	~OpenGLVertexSetup();

	/// unsupported_extension when the format needs what the driver lacks.
	static void require_format(const VertexFormat&, bool instanced);
	/// Pushes the parts named by mask: 1 vertex array, 2 instance array, 4 index buffer.
	void update(unsigned mask) const;
	/// Detaches every buffer from the vertex array object.
	void unload();
public:
	OpenGLVertexSetup(const OpenGLVertexSetup&) = delete;
	OpenGLVertexSetup& operator=(const OpenGLVertexSetup&) = delete;

	std::uint32_t get_id() const { return id; }
private:
	void update_vertex_array(const VertexArray&, unsigned binding, unsigned divisor) const;
};

} // namespace GL
} // namespace Qor

#endif

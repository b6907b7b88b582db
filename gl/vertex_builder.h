#ifndef QOR_GL_VERTEX_BUILDER_H
#define QOR_GL_VERTEX_BUILDER_H

#include <vector>
#include "gl/matrix.h"

namespace Qor {
namespace GL {

/**
Emits vertices from a position and the current value of every other
attribute semantic.  Positions, normals and tangents pass through matrix.
*/
class VertexBuilder
{
protected:
	static constexpr unsigned COLOR_SEMANTIC = 1;
	static constexpr unsigned NORMAL_SEMANTIC = 2;
	static constexpr unsigned TANGENT_SEMANTIC = 3;
	static constexpr unsigned GROUP_SEMANTIC = 4;
	static constexpr unsigned WEIGHT_SEMANTIC = 5;
	static constexpr unsigned TEXCOORD_SEMANTIC = 6;
	static constexpr unsigned GENERIC_SEMANTIC = 10;

	Matrix matrix;
	/// Current value of each semantic; index 0 (the position) is never used.
	std::vector<Vector4> attributes;

	VertexBuilder();
public:
	virtual ~VertexBuilder() = default;

	void vertex(float x, float y) { vertex(x, y, 0, 1); }
	void vertex(float x, float y, float z) { vertex(x, y, z, 1); }
	void vertex(float x, float y, float z, float w);
	void vertex(const Vector4& v) { vertex(v.x, v.y, v.z, v.w); }
	void normal(float x, float y, float z);
	void tangent(float x, float y, float z);
	void color(float r, float g, float b) { color(r, g, b, 1); }
	void color(float r, float g, float b, float a);
	void group(int a) { group(a, 0, 0, 0); }
	void group(int a, int b) { group(a, b, 0, 0); }
	void group(int a, int b, int c) { group(a, b, c, 0); }
	void group(int a, int b, int c, int d);
	void weight(float a) { weight(a, 0, 0, 0); }
	void weight(float a, float b) { weight(a, b, 0, 0); }
	void weight(float a, float b, float c) { weight(a, b, c, 0); }
	void weight(float a, float b, float c, float d);
	void texcoord(float s) { texcoord(s, 0, 0, 1); }
	void texcoord(float s, float t) { texcoord(s, t, 0, 1); }
	void texcoord(float s, float t, float r) { texcoord(s, t, r, 1); }
	void texcoord(float s, float t, float r, float q);
	/// Set i of texture coordinates, which is semantic 6 + i; std::out_of_range beyond the last semantic.
	void multi_texcoord(unsigned i, float s) { multi_texcoord(i, s, 0, 0, 1); }
	void multi_texcoord(unsigned i, float s, float t) { multi_texcoord(i, s, t, 0, 1); }
	void multi_texcoord(unsigned i, float s, float t, float r) { multi_texcoord(i, s, t, r, 1); }
	void multi_texcoord(unsigned i, float s, float t, float r, float q);
	/// Generic attribute i, which is semantic 10 + i; std::out_of_range beyond the last semantic.
	void generic(unsigned i, float x) { generic(i, x, 0, 0, 1); }
	void generic(unsigned i, float x, float y) { generic(i, x, y, 0, 1); }
	void generic(unsigned i, float x, float y, float z) { generic(i, x, y, z, 1); }
	void generic(unsigned i, float x, float y, float z, float w);

	void set_matrix(const Matrix& m) { matrix = m; }
	const Matrix& get_matrix() const { return matrix; }

protected:
	/// Emits one vertex at the transformed position.
	virtual void vertex_(const Vector4& position) = 0;
private:
	void set_attribute(unsigned semantic, const Vector4& value);
	void set_indexed(unsigned base, unsigned i, const Vector4& value, const char* caller);
};

} // namespace GL
} // namespace Qor

#endif

/*
 * Keeps a current value for each attribute semantic and hands transformed positions to the vertex_
 * hook, where a derived class emits them. The attribute setters store their value and it stays in
 * force for later vertices, so they must be called before the vertex they are meant for.
 */
#include "gl/vertex_builder.h"
#include <stdexcept>
#include "gl/vertex_format.h"

namespace Qor {
namespace GL {

VertexBuilder::VertexBuilder():
	attributes(3)
{
	// Three elements reach just as far as the normal, index 2. The w of 0 keeps the matrix's
	// translation out of a direction.
	attributes[NORMAL_SEMANTIC] = matrix*Vector4(0, 0, 1, 0);
}

void VertexBuilder::vertex(float x, float y, float z, float w)
{
	vertex_(matrix*Vector4(x, y, z, w));
}

void VertexBuilder::normal(float x, float y, float z)
{
	set_attribute(NORMAL_SEMANTIC, matrix*Vector4(x, y, z, 0));
}

void VertexBuilder::tangent(float x, float y, float z)
{
	set_attribute(TANGENT_SEMANTIC, matrix*Vector4(x, y, z, 0));
}

void VertexBuilder::color(float r, float g, float b, float a)
{
	set_attribute(COLOR_SEMANTIC, Vector4(r, g, b, a));
}

void VertexBuilder::group(int a, int b, int c, int d)
{
	set_attribute(GROUP_SEMANTIC, Vector4(a, b, c, d));
}

void VertexBuilder::weight(float a, float b, float c, float d)
{
	set_attribute(WEIGHT_SEMANTIC, Vector4(a, b, c, d));
}

void VertexBuilder::texcoord(float s, float t, float r, float q)
{
	set_attribute(TEXCOORD_SEMANTIC, Vector4(s, t, r, q));
}

void VertexBuilder::multi_texcoord(unsigned i, float s, float t, float r, float q)
{
	set_indexed(TEXCOORD_SEMANTIC, i, Vector4(s, t, r, q), "VertexBuilder::multi_texcoord");
}

void VertexBuilder::generic(unsigned i, float x, float y, float z, float w)
{
	set_indexed(GENERIC_SEMANTIC, i, Vector4(x, y, z, w), "VertexBuilder::generic");
}

// Testing i against a difference, not base+i against a limit, keeps a huge i from wrapping round
// to a low semantic.
void VertexBuilder::set_indexed(unsigned base, unsigned i, const Vector4& value, const char* caller)
{
	// The index comes from data; a semantic has six bits and 63 is no attribute.
	if(i>PADDING_SEMANTIC-base)
		throw std::out_of_range(caller);
	set_attribute(base+i, value);
}

void VertexBuilder::set_attribute(unsigned semantic, const Vector4& value)
{
	// Grows on demand, so a semantic that was skipped over is present with a default Vector4.
	if(attributes.size()<=semantic)
		attributes.resize(semantic+1);
	attributes[semantic] = value;
}

} // namespace GL
} // namespace Qor

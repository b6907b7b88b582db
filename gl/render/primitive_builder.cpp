#include "gl/render/primitive_builder.h"
#include <stdexcept>
#include "gl/error.h"
#include "gl/vertex_array.h"
#include "gl/vertex_format.h"

namespace Qor {
namespace GL {

PrimitiveBuilder::PrimitiveBuilder(VertexArray& a):
	array(a),
	vab(a)
{ }

void PrimitiveBuilder::begin(PrimitiveType t)
{
	if(in_batch)
		throw invalid_operation("PrimitiveBuilder::begin");
	type = t;
	in_batch = true;
	begin_();
}

void PrimitiveBuilder::end()
{
	if(!in_batch)
		throw invalid_operation("PrimitiveBuilder::end");
	in_batch = false;
	end_();
}

void PrimitiveBuilder::element(unsigned index)
{
	if(!in_batch)
		throw invalid_operation("PrimitiveBuilder::element");
	// Compared in 64 bits so that a large index cannot wrap around below the count.
	if(static_cast<std::uint64_t>(index)+offs>=array.size())
		throw std::out_of_range("PrimitiveBuilder::element");
	element_(index+offs);
}

void PrimitiveBuilder::offset(unsigned o)
{
	if(o>array.size())
		throw std::out_of_range("PrimitiveBuilder::offset");
	offs = o;
}

PrimitiveType PrimitiveBuilder::get_type() const
{
	if(!in_batch)
		throw invalid_operation("PrimitiveBuilder::get_type");
	return type;
}

void PrimitiveBuilder::textured_quads(const float (*quads)[4][4], std::size_t count)
{
	if(!count)
		return;
	begin(TRIANGLE_STRIP);
	const unsigned first = array.size();
	char* ptr = array.append(4*count);
	const unsigned stride = array.get_stride();
	// The corners' texture coordinates go straight into the current value, as texcoord would put them.
	texcoord(0, 0);
	Vector4& tc = attributes[TEXCOORD_SEMANTIC];
	for(std::size_t q=0; q<count; ++q)
		for(const float* c: quads[q])
		{
			// Set whole rather than by component: the pair written is then read back as written.
			tc = Vector4(c[2], c[3], 0, 1);
			vab.write_vertex(ptr, matrix*Vector4(c[0], c[1], 0, 1), attributes);
			ptr += stride;
		}
	in_batch = false;
	consecutive_primitives_(first, 4, count);
}

void PrimitiveBuilder::consecutive_primitives_(unsigned first, unsigned size, std::size_t count)
{
	for(std::size_t p=0; p<count; ++p)
	{
		if(p)
			begin_();
		for(unsigned i=0; i<size; ++i)
			element_(first++);
		end_();
	}
}

void PrimitiveBuilder::vertex_(const Vector4& position)
{
	// Written straight from this builder's values: the array builder's own matrix is the identity.
	vab.append_vertex(position, attributes);
	if(in_batch)
		element_(array.size()-1);
}

} // namespace GL
} // namespace Qor

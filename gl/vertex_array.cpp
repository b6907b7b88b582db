/*
 * Keeps vertices as one block of bytes laid out by a format that is fixed once. The stride taken
 * from that format turns vertex counts and indices into byte positions, so a format must be set
 * before space is reserved or vertices are added. Writers fill the block through raw pointers. The
 * loader binds file keywords to the builder methods that supply those vertices.
 */
#include "gl/vertex_array.h"
#include "gl/error.h"

namespace Qor {
namespace GL {

VertexArray::VertexArray(const VertexFormat& f)
{
	set_format(f);
}

void VertexArray::set_format(const VertexFormat& f)
{
	// Bytes already stored follow the first format's stride, so a second format would misread
	// them.
	if(!format.empty())
		throw invalid_operation("VertexArray::set_format");
	format = f;
	stride = f.stride();
}

void VertexArray::reserve(std::size_t n)
{
	if(format.empty())
		throw invalid_operation("VertexArray::reserve");
	// n is the total to make room for, not an addition: with stride 12, 100 reserves 1200 bytes.
	data.reserve(n*stride);
}

char* VertexArray::append(std::size_t n)
{
	if(format.empty())
		throw invalid_operation("VertexArray::append");
	// Kept as an offset because resize may move the block. With stride 20 and 3 vertices, pos is
	// 60 and adding 2 grows the data to 100 bytes.
	std::size_t pos = data.size();
	data.resize(pos+n*stride);
	update_offsets();
	mark_dirty();
	return data.data()+pos;
}

char* VertexArray::modify(std::size_t i)
{
	if(format.empty())
		throw invalid_operation("VertexArray::modify");
	if(i>=size())
		throw std::out_of_range("VertexArray::modify");
	// Marked as the pointer is handed out, since writes made through it later cannot be noticed
	// here.
	mark_dirty();
	return data.data()+i*stride;
}

VertexArray::Loader::Loader(VertexArray& array):
	VertexArrayBuilder(array)
{
	// The explicit argument types pick one overload of the builder method, and each overload is
	// added under the same keyword. A new component count therefore needs its own line.
	add_builder<float, float>("vertex", &VertexBuilder::vertex);
	add_builder<float, float, float>("vertex", &VertexBuilder::vertex);
	add_builder<float, float, float, float>("vertex", &VertexBuilder::vertex);
	add_builder<float, float, float>("normal", &VertexBuilder::normal);
	add_builder<float, float, float>("tangent", &VertexBuilder::tangent);
	add_builder<float>("texcoord", &VertexBuilder::texcoord);
	add_builder<float, float>("texcoord", &VertexBuilder::texcoord);
	add_builder<float, float, float>("texcoord", &VertexBuilder::texcoord);
	add_builder<float, float, float, float>("texcoord", &VertexBuilder::texcoord);
	// Here and for generic, an unsigned comes ahead of the one to four floats.
	add_builder<unsigned, float>("multitexcoord", &VertexBuilder::multi_texcoord);
	add_builder<unsigned, float, float>("multitexcoord", &VertexBuilder::multi_texcoord);
	add_builder<unsigned, float, float, float>("multitexcoord", &VertexBuilder::multi_texcoord);
	add_builder<unsigned, float, float, float, float>("multitexcoord", &VertexBuilder::multi_texcoord);
	add_builder<float, float, float>("color", &VertexBuilder::color);
	add_builder<float, float, float, float>("color", &VertexBuilder::color);
	add_builder<unsigned, float>("generic", &VertexBuilder::generic);
	add_builder<unsigned, float, float>("generic", &VertexBuilder::generic);
	add_builder<unsigned, float, float, float>("generic", &VertexBuilder::generic);
	add_builder<unsigned, float, float, float, float>("generic", &VertexBuilder::generic);
	add_builder<int>("group", &VertexBuilder::group);
	add_builder<int, int>("group", &VertexBuilder::group);
	add_builder<int, int, int>("group", &VertexBuilder::group);
	add_builder<int, int, int, int>("group", &VertexBuilder::group);
	add_builder<float>("weight", &VertexBuilder::weight);
	add_builder<float, float>("weight", &VertexBuilder::weight);
	add_builder<float, float, float>("weight", &VertexBuilder::weight);
	add_builder<float, float, float, float>("weight", &VertexBuilder::weight);
}

} // namespace GL
} // namespace Qor

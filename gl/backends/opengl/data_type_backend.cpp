/*
 * Translates between the library's data types and OpenGL type enumerations through one constant
 * table. The table is ordered by data type, which is checked at build time, so the forward lookup
 * is a binary search; the reverse lookup scans from the start. Each data type and each GL constant
 * occurs once, so the two lookups are inverses of each other.
 */
#include "gl/backends/opengl/data_type_backend.h"
#include <algorithm>
#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>

namespace Qor {
namespace GL {

namespace {

struct TypeMapping
{
	DataType type;
	GLenum gl_type;
};

// Kept in ascending order of the type code for the binary search.
constexpr TypeMapping type_map[] =
{
	{ UNSIGNED_BYTE, GL_UNSIGNED_BYTE },
	{ UNSIGNED_SHORT, GL_UNSIGNED_SHORT },
	{ UNSIGNED_INT, GL_UNSIGNED_INT },
	{ BYTE, GL_BYTE },
	{ SHORT, GL_SHORT },
	{ INT, GL_INT },
	{ HALF_FLOAT, GL_HALF_FLOAT },
	{ FLOAT, GL_FLOAT },
	{ DOUBLE, GL_DOUBLE },
	{ BOOL, GL_BOOL },
	{ UNSIGNED_INT_VEC2, GL_UNSIGNED_INT_VEC2 },
	{ INT_VEC2, GL_INT_VEC2 },
	{ FLOAT_VEC2, GL_FLOAT_VEC2 },
	{ BOOL_VEC2, GL_BOOL_VEC2 },
	{ UNSIGNED_INT_VEC3, GL_UNSIGNED_INT_VEC3 },
	{ INT_VEC3, GL_INT_VEC3 },
	{ FLOAT_VEC3, GL_FLOAT_VEC3 },
	{ BOOL_VEC3, GL_BOOL_VEC3 },
	{ UNSIGNED_INT_VEC4, GL_UNSIGNED_INT_VEC4 },
	{ INT_VEC4, GL_INT_VEC4 },
	{ FLOAT_VEC4, GL_FLOAT_VEC4 },
	{ BOOL_VEC4, GL_BOOL_VEC4 },
	{ FLOAT_MAT2, GL_FLOAT_MAT2 },
	{ DOUBLE_MAT2, GL_DOUBLE_MAT2 },
	{ FLOAT_MAT2x3, GL_FLOAT_MAT2x3 },
	{ DOUBLE_MAT2x3, GL_DOUBLE_MAT2x3 },
	{ FLOAT_MAT2x4, GL_FLOAT_MAT2x4 },
	{ DOUBLE_MAT2x4, GL_DOUBLE_MAT2x4 },
	{ FLOAT_MAT3x2, GL_FLOAT_MAT3x2 },
	{ DOUBLE_MAT3x2, GL_DOUBLE_MAT3x2 },
	{ FLOAT_MAT3, GL_FLOAT_MAT3 },
	{ DOUBLE_MAT3, GL_DOUBLE_MAT3 },
	{ FLOAT_MAT3x4, GL_FLOAT_MAT3x4 },
	{ DOUBLE_MAT3x4, GL_DOUBLE_MAT3x4 },
	{ FLOAT_MAT4x2, GL_FLOAT_MAT4x2 },
	{ DOUBLE_MAT4x2, GL_DOUBLE_MAT4x2 },
	{ FLOAT_MAT4x3, GL_FLOAT_MAT4x3 },
	{ DOUBLE_MAT4x3, GL_DOUBLE_MAT4x3 },
	{ FLOAT_MAT4, GL_FLOAT_MAT4 },
	{ DOUBLE_MAT4, GL_DOUBLE_MAT4 },
	{ IMAGE_1D, GL_IMAGE_1D },
	{ IMAGE_2D, GL_IMAGE_2D },
	{ IMAGE_3D, GL_IMAGE_3D },
	{ IMAGE_CUBE, GL_IMAGE_CUBE },
	{ IMAGE_1D_ARRAY, GL_IMAGE_1D_ARRAY },
	{ IMAGE_2D_ARRAY, GL_IMAGE_2D_ARRAY },
	{ IMAGE_CUBE_ARRAY, GL_IMAGE_CUBE_MAP_ARRAY },
	{ SAMPLER_1D, GL_SAMPLER_1D },
	{ SAMPLER_2D, GL_SAMPLER_2D },
	{ SAMPLER_3D, GL_SAMPLER_3D },
	{ SAMPLER_CUBE, GL_SAMPLER_CUBE },
	{ SAMPLER_1D_ARRAY, GL_SAMPLER_1D_ARRAY },
	{ SAMPLER_2D_ARRAY, GL_SAMPLER_2D_ARRAY },
	{ SAMPLER_CUBE_ARRAY, GL_SAMPLER_CUBE_MAP_ARRAY },
	{ SAMPLER_1D_SHADOW, GL_SAMPLER_1D_SHADOW },
	{ SAMPLER_2D_SHADOW, GL_SAMPLER_2D_SHADOW },
	{ SAMPLER_CUBE_SHADOW, GL_SAMPLER_CUBE_SHADOW },
	{ SAMPLER_1D_ARRAY_SHADOW, GL_SAMPLER_1D_ARRAY_SHADOW },
	{ SAMPLER_2D_ARRAY_SHADOW, GL_SAMPLER_2D_ARRAY_SHADOW },
	{ SAMPLER_CUBE_ARRAY_SHADOW, GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW }
};

// Compares each entry with its predecessor. Using >= makes equal neighbours fail too, so the order
// is strict and a type cannot have two entries.
constexpr bool is_sorted_by_type()
{
	for(std::size_t i=1; i<std::size(type_map); ++i)
		if(type_map[i-1].type>=type_map[i].type)
			return false;
	return true;
}

// Turns a misplaced entry into a build error; otherwise the binary search could miss types that
// are in the table.
static_assert(is_sorted_by_type(), "type_map must be sorted by type code");

} // namespace

unsigned get_gl_type(DataType type)
{
	const TypeMapping* end = std::end(type_map);
	// Finds the first entry whose type is not less than the one sought. For a type missing from
	// the table that is the next larger entry, or end when none is larger, so end is tested before
	// the entry is read and the types are then compared.
	const TypeMapping* i = std::lower_bound(std::begin(type_map), end, type,
		[](const TypeMapping& m, DataType t){ return m.type<t; });
	if(i==end || i->type!=type)
		throw std::invalid_argument("get_gl_type");
	return i->gl_type;
}

DataType from_gl_type(unsigned gl_type)
{
	// The GL constants are not in ascending order here (GL_UNSIGNED_INT, 0x1405, comes before
	// GL_BYTE, 0x1400), so a binary search would not work.
	for(const TypeMapping& m: type_map)
		if(m.gl_type==gl_type)
			return m.type;
	throw std::invalid_argument("from_gl_type");
}

} // namespace GL
} // namespace Qor

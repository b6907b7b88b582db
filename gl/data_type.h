#ifndef QOR_GL_DATA_TYPE_H
#define QOR_GL_DATA_TYPE_H

#include <cstdint>

namespace Qor {
namespace GL {

/**
Type of a scalar, vector, matrix, image or sampler value.  The code packs the
size in bytes (bits 0-7), the signed, float and boolean flags (bits 8-10),
rows - 1 (bits 12-13), columns - 1 (bits 14-15), image dimensions (bits 16-18),
array (bit 19), sampler (bit 20) and shadow (bit 21).
*/
enum DataType: std::uint32_t
{
	UNSIGNED_BYTE = 0x1,
	UNSIGNED_SHORT = 0x2,
	UNSIGNED_INT = 0x4,
	BYTE = 0x101,
	SHORT = 0x102,
	INT = 0x104,
	HALF_FLOAT = 0x302,
	FLOAT = 0x304,
	DOUBLE = 0x308,
	BOOL = 0x401,
	UNSIGNED_INT_VEC2 = 0x1008,
	INT_VEC2 = 0x1108,
	FLOAT_VEC2 = 0x1308,
	BOOL_VEC2 = 0x1402,
	UNSIGNED_INT_VEC3 = 0x200C,
	INT_VEC3 = 0x210C,
	FLOAT_VEC3 = 0x230C,
	BOOL_VEC3 = 0x2403,
	UNSIGNED_INT_VEC4 = 0x3010,
	INT_VEC4 = 0x3110,
	FLOAT_VEC4 = 0x3310,
	BOOL_VEC4 = 0x3404,
	FLOAT_MAT2 = 0x5310,
	DOUBLE_MAT2 = 0x5320,
	FLOAT_MAT3 = 0xA324,
	DOUBLE_MAT3 = 0xA348,
	FLOAT_MAT4 = 0xF340,
	DOUBLE_MAT4 = 0xF380,
	FLOAT_MAT2x3 = 0x6318,
	DOUBLE_MAT2x3 = 0x6330,
	FLOAT_MAT3x2 = 0x9318,
	DOUBLE_MAT3x2 = 0x9330,
	FLOAT_MAT2x4 = 0x7320,
	DOUBLE_MAT2x4 = 0x7340,
	FLOAT_MAT4x2 = 0xD320,
	DOUBLE_MAT4x2 = 0xD340,
	FLOAT_MAT3x4 = 0xB330,
	DOUBLE_MAT3x4 = 0xB360,
	FLOAT_MAT4x3 = 0xE330,
	DOUBLE_MAT4x3 = 0xE360,
	IMAGE_1D = 0x10304,
	IMAGE_2D = 0x20304,
	IMAGE_3D = 0x30304,
	IMAGE_CUBE = 0x40304,
	IMAGE_1D_ARRAY = 0x90304,
	IMAGE_2D_ARRAY = 0xA0304,
	IMAGE_CUBE_ARRAY = 0xC0304,
	SAMPLER_1D = 0x110304,
	SAMPLER_2D = 0x120304,
	SAMPLER_3D = 0x130304,
	SAMPLER_CUBE = 0x140304,
	SAMPLER_1D_ARRAY = 0x190304,
	SAMPLER_2D_ARRAY = 0x1A0304,
	SAMPLER_CUBE_ARRAY = 0x1C0304,
	SAMPLER_1D_SHADOW = 0x310304,
	SAMPLER_2D_SHADOW = 0x320304,
	SAMPLER_CUBE_SHADOW = 0x340304,
	SAMPLER_1D_ARRAY_SHADOW = 0x390304,
	SAMPLER_2D_ARRAY_SHADOW = 0x3A0304,
	SAMPLER_CUBE_ARRAY_SHADOW = 0x3C0304
};

/// Size in bytes of the whole value (4 for images and samplers).
inline unsigned get_type_size(DataType t) { return t&0xFF; }
inline bool is_signed(DataType t) { return t&0x100; }
inline bool is_float(DataType t) { return t&0x200; }
inline unsigned get_type_rows(DataType t) { return ((t>>12)&3)+1; }
inline unsigned get_type_columns(DataType t) { return ((t>>14)&3)+1; }
/// Size of one element of a vector or matrix.
inline unsigned get_element_size(DataType t) { return get_type_size(t)/(get_type_rows(t)*get_type_columns(t)); }
/// Images and samplers have dimensions.
inline bool is_image(DataType t) { return t&0x70000; }
inline bool is_sampler(DataType t) { return t&0x100000; }

} // namespace GL
} // namespace Qor

#endif

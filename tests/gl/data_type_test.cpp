/*
 * Checks the engine's data type codes against the GL type values in both directions, using header
 * constants alone, so no GL context is needed. One table pins the code, the GL value and the
 * system macro of each type, and a loop runs both conversions over it. Further cases feed in codes
 * and GL values that have no counterpart and expect an exception that carries the name of the
 * conversion. The last test reads single properties from chosen types, such as rows, columns and
 * element size.
 */
#include <stdexcept>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include "gl/backends/opengl/data_type_backend.h"
#include "gl/data_type.h"
#include "tests/gl/error_text.h"

using namespace Qor::GL;
using QorTest::error_text;

TEST(DataType, GLTypes)
{
	// The type codes and GL values as the engine's documentation lists them; the GL
	// macro beside each checks that value against the system's GL headers.
	struct Row { DataType type; unsigned code; GLenum gl_macro; GLenum gl_value; };
	// The codes are written as numbers on purpose: a change to the enumeration then fails here
	// instead of passing unnoticed. A new type with a GL value needs a row, and the count below
	// needs to be raised with it.
	const Row rows[] =
	{
		{ UNSIGNED_BYTE, 0x1, GL_UNSIGNED_BYTE, 0x1401 },
		{ UNSIGNED_SHORT, 0x2, GL_UNSIGNED_SHORT, 0x1403 },
		{ UNSIGNED_INT, 0x4, GL_UNSIGNED_INT, 0x1405 },
		{ BYTE, 0x101, GL_BYTE, 0x1400 },
		{ SHORT, 0x102, GL_SHORT, 0x1402 },
		{ INT, 0x104, GL_INT, 0x1404 },
		{ HALF_FLOAT, 0x302, GL_HALF_FLOAT, 0x140B },
		{ FLOAT, 0x304, GL_FLOAT, 0x1406 },
		{ DOUBLE, 0x308, GL_DOUBLE, 0x140A },
		{ BOOL, 0x401, GL_BOOL, 0x8B56 },
		{ UNSIGNED_INT_VEC2, 0x1008, GL_UNSIGNED_INT_VEC2, 0x8DC6 },
		{ INT_VEC2, 0x1108, GL_INT_VEC2, 0x8B53 },
		{ FLOAT_VEC2, 0x1308, GL_FLOAT_VEC2, 0x8B50 },
		{ BOOL_VEC2, 0x1402, GL_BOOL_VEC2, 0x8B57 },
		{ UNSIGNED_INT_VEC3, 0x200C, GL_UNSIGNED_INT_VEC3, 0x8DC7 },
		{ INT_VEC3, 0x210C, GL_INT_VEC3, 0x8B54 },
		{ FLOAT_VEC3, 0x230C, GL_FLOAT_VEC3, 0x8B51 },
		{ BOOL_VEC3, 0x2403, GL_BOOL_VEC3, 0x8B58 },
		{ UNSIGNED_INT_VEC4, 0x3010, GL_UNSIGNED_INT_VEC4, 0x8DC8 },
		{ INT_VEC4, 0x3110, GL_INT_VEC4, 0x8B55 },
		{ FLOAT_VEC4, 0x3310, GL_FLOAT_VEC4, 0x8B52 },
		{ BOOL_VEC4, 0x3404, GL_BOOL_VEC4, 0x8B59 },
		{ FLOAT_MAT2, 0x5310, GL_FLOAT_MAT2, 0x8B5A },
		{ DOUBLE_MAT2, 0x5320, GL_DOUBLE_MAT2, 0x8F46 },
		{ FLOAT_MAT3, 0xA324, GL_FLOAT_MAT3, 0x8B5B },
		{ DOUBLE_MAT3, 0xA348, GL_DOUBLE_MAT3, 0x8F47 },
		{ FLOAT_MAT4, 0xF340, GL_FLOAT_MAT4, 0x8B5C },
		{ DOUBLE_MAT4, 0xF380, GL_DOUBLE_MAT4, 0x8F48 },
		{ FLOAT_MAT2x3, 0x6318, GL_FLOAT_MAT2x3, 0x8B65 },
		{ DOUBLE_MAT2x3, 0x6330, GL_DOUBLE_MAT2x3, 0x8F49 },
		{ FLOAT_MAT3x2, 0x9318, GL_FLOAT_MAT3x2, 0x8B67 },
		{ DOUBLE_MAT3x2, 0x9330, GL_DOUBLE_MAT3x2, 0x8F4B },
		{ FLOAT_MAT2x4, 0x7320, GL_FLOAT_MAT2x4, 0x8B66 },
		{ DOUBLE_MAT2x4, 0x7340, GL_DOUBLE_MAT2x4, 0x8F4A },
		{ FLOAT_MAT4x2, 0xD320, GL_FLOAT_MAT4x2, 0x8B69 },
		{ DOUBLE_MAT4x2, 0xD340, GL_DOUBLE_MAT4x2, 0x8F4D },
		{ FLOAT_MAT3x4, 0xB330, GL_FLOAT_MAT3x4, 0x8B68 },
		{ DOUBLE_MAT3x4, 0xB360, GL_DOUBLE_MAT3x4, 0x8F4C },
		{ FLOAT_MAT4x3, 0xE330, GL_FLOAT_MAT4x3, 0x8B6A },
		{ DOUBLE_MAT4x3, 0xE360, GL_DOUBLE_MAT4x3, 0x8F4E },
		{ IMAGE_1D, 0x10304, GL_IMAGE_1D, 0x904C },
		{ IMAGE_2D, 0x20304, GL_IMAGE_2D, 0x904D },
		{ IMAGE_3D, 0x30304, GL_IMAGE_3D, 0x904E },
		{ IMAGE_CUBE, 0x40304, GL_IMAGE_CUBE, 0x9050 },
		{ IMAGE_1D_ARRAY, 0x90304, GL_IMAGE_1D_ARRAY, 0x9052 },
		{ IMAGE_2D_ARRAY, 0xA0304, GL_IMAGE_2D_ARRAY, 0x9053 },
		{ IMAGE_CUBE_ARRAY, 0xC0304, GL_IMAGE_CUBE_MAP_ARRAY, 0x9054 },
		{ SAMPLER_1D, 0x110304, GL_SAMPLER_1D, 0x8B5D },
		{ SAMPLER_2D, 0x120304, GL_SAMPLER_2D, 0x8B5E },
		{ SAMPLER_3D, 0x130304, GL_SAMPLER_3D, 0x8B5F },
		{ SAMPLER_CUBE, 0x140304, GL_SAMPLER_CUBE, 0x8B60 },
		{ SAMPLER_1D_ARRAY, 0x190304, GL_SAMPLER_1D_ARRAY, 0x8DC0 },
		{ SAMPLER_2D_ARRAY, 0x1A0304, GL_SAMPLER_2D_ARRAY, 0x8DC1 },
		{ SAMPLER_CUBE_ARRAY, 0x1C0304, GL_SAMPLER_CUBE_MAP_ARRAY, 0x900C },
		{ SAMPLER_1D_SHADOW, 0x310304, GL_SAMPLER_1D_SHADOW, 0x8B61 },
		{ SAMPLER_2D_SHADOW, 0x320304, GL_SAMPLER_2D_SHADOW, 0x8B62 },
		{ SAMPLER_CUBE_SHADOW, 0x340304, GL_SAMPLER_CUBE_SHADOW, 0x8DC5 },
		{ SAMPLER_1D_ARRAY_SHADOW, 0x390304, GL_SAMPLER_1D_ARRAY_SHADOW, 0x8DC3 },
		{ SAMPLER_2D_ARRAY_SHADOW, 0x3A0304, GL_SAMPLER_2D_ARRAY_SHADOW, 0x8DC4 },
		{ SAMPLER_CUBE_ARRAY_SHADOW, 0x3C0304, GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW, 0x900D },
	};
	// Guards against a row lost by accident, which the loop alone would not notice.
	EXPECT_EQ(60u, std::size(rows));
	for(const Row& r: rows)
	{
		// Identifies the row in a failure message. The code is an unsigned number, so it is
		// printed in decimal: 0x104 appears as 260.
		SCOPED_TRACE(r.code);
		EXPECT_EQ(r.code, r.type);
		EXPECT_EQ(r.gl_value, r.gl_macro);
		EXPECT_EQ(r.gl_value, get_gl_type(r.type));
		// The way back must reach the same type, so no two rows may share a GL value.
		EXPECT_EQ(r.type, from_gl_type(r.gl_value));
		// For types that is_image rejects, the total size is the element size times rows times
		// columns. FLOAT_MAT2x3 gives 4*3*2 = 24 bytes, and UNSIGNED_BYTE 1*1*1 = 1. Types that
		// is_image accepts are left out of this rule.
		if(!is_image(r.type))
		{
			EXPECT_EQ(get_type_size(r.type), get_element_size(r.type)*get_type_rows(r.type)*get_type_columns(r.type));
		}
	}
}

TEST(DataType, TypesWithoutGLValue)
{
	// An integer sampler and a rectangle sampler have no row.
	const unsigned codes[] = { 0x120104, 0x120004, 0, 0x3, 0x1000304, 0xFFFFFFFF };
	// The cast makes values that are no enumerators, among them 0 and all bits set. Each must
	// throw std::invalid_argument instead of returning some default GL type.
	for(unsigned c: codes)
		EXPECT_EQ("get_gl_type", error_text<std::invalid_argument>([&]{ get_gl_type(static_cast<DataType>(c)); })) << c;
	// The first three are genuine GL types without a counterpart in the engine, so being valid in
	// GL is not enough to be converted.
	const GLenum gl_types[] = { GL_INT_SAMPLER_2D, GL_SAMPLER_2D_RECT, GL_UNSIGNED_INT_24_8, 0 };
	for(GLenum t: gl_types)
		EXPECT_EQ("from_gl_type", error_text<std::invalid_argument>([&]{ from_gl_type(t); })) << t;
}

TEST(DataType, Fields)
{
	// The element is the scalar component, not a column: FLOAT_MAT2 gives 4 although one of its
	// columns takes 8 bytes.
	EXPECT_EQ(4u, get_element_size(FLOAT_MAT2));
	EXPECT_EQ(8u, get_element_size(DOUBLE_MAT3x2));
	// A matrix that isn't square shows which number is which: mat2x3 has 3 rows and 2 columns, and
	// swapping them would fail here where a square type would pass.
	EXPECT_EQ(3u, get_type_rows(FLOAT_MAT2x3));
	EXPECT_EQ(2u, get_type_columns(FLOAT_MAT2x3));
	EXPECT_TRUE(is_float(HALF_FLOAT));
	EXPECT_FALSE(is_signed(UNSIGNED_INT_VEC3));
	// The two predicates differ: an image type satisfies is_image but not is_sampler, so code that
	// needs a sampler has to ask is_sampler.
	EXPECT_TRUE(is_image(IMAGE_CUBE_ARRAY));
	EXPECT_FALSE(is_sampler(IMAGE_2D));
	EXPECT_TRUE(is_sampler(SAMPLER_2D_SHADOW));
}

// Vertex, primitive and mesh builders: value conversion to the array's format, primitives as batches and their joining, refusals.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include "gl/batch.h"
#include "gl/buffer.h"
#include "gl/error.h"
#include "gl/mesh.h"
#include "gl/render/mesh_builder.h"
#include "gl/vertex_array.h"
#include "gl/vertex_array_builder.h"
#include "tests/gl/error_text.h"
#include "tests/gl/gl_device_test.h"

using namespace Qor::GL;
using QorTest::error_text;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Copies the values in the machine's own byte order, as the vertex array holds them, so expected
// and stored vertices can be compared byte by byte. T is given by the caller and fixes the width
// of each value.
template<typename T>
Bytes bytes_of(std::initializer_list<T> values)
{
	Bytes b(values.size()*sizeof(T));
	std::memcpy(b.data(), values.begin(), b.size());
	return b;
}

// Returns one whole vertex, all attributes together. The index is not checked and must be below
// the number of vertices in the array.
Bytes vertex_bytes(const VertexArray& array, unsigned index)
{
	const std::uint8_t* p = static_cast<const std::uint8_t*>(array.get_data_pointer())+index*array.get_stride();
	return Bytes(p, p+array.get_stride());
}

std::vector<unsigned> indices_of(const Batch& batch)
{
	std::vector<unsigned> result;
	for(std::size_t i=0; i<batch.size(); ++i)
		result.push_back(batch.get_index(i));
	return result;
}

using BuilderTest = QorTest::CheckedGLDeviceTest;

} // namespace

TEST(VertexArrayBuilder, ConvertsToTheAttributeType)
{
	const VertexAttribute int_generic = make_typed_attribute(static_cast<VertexAttribute>(GENERIC1|8), UNSIGNED_SHORT);
	struct Case
	{
		const char* name;
		VertexAttribute attribute;
		std::function<void(VertexBuilder&)> set;
		Bytes expected;
	};
	// Normalised types clamp, scale and round, with halves going away from zero. For an unsigned
	// byte, 0.5 becomes 127.5 and then 128, while -0.3 and 1.7 end at 0 and 255. For a signed
	// byte, -1 and -2 both give -127, so -128 is not reached. Integer attributes are not scaled:
	// 3.9 is cut to 3, and 200 is clamped to 127 in a signed byte. Components that are not given
	// are filled in, as in (5, 6, 0, 1) for a texture coordinate.
	const Case cases[] =
	{
		{ "ubyte", make_typed_attribute(COLOR4, UNSIGNED_BYTE), [](VertexBuilder& b) { b.color(1.0f, 0.5f, -0.3f, 1.7f); },
			bytes_of<std::uint8_t>({ 255, 128, 0, 255 }) },
		{ "byte", make_typed_attribute(COLOR4, BYTE), [](VertexBuilder& b) { b.color(-1.0f, 1.0f, 0.5f, -2.0f); },
			bytes_of<std::int8_t>({ -127, 127, 64, -127 }) },
		{ "ushort", make_typed_attribute(COLOR3, UNSIGNED_SHORT), [](VertexBuilder& b) { b.color(0.5f, 0.25f, 1.0f); },
			bytes_of<std::uint16_t>({ 32768, 16384, 65535 }) },
		{ "uint", make_typed_attribute(COLOR3, UNSIGNED_INT), [](VertexBuilder& b) { b.color(1.0f, 0.0f, 0.5f); },
			bytes_of<std::uint32_t>({ 4294967295u, 0, 2147483648u }) },
		{ "int", make_typed_attribute(COLOR3, INT), [](VertexBuilder& b) { b.color(-1.0f, 1.0f, -0.5f); },
			bytes_of<std::int32_t>({ -2147483647, 2147483647, -1073741824 }) },
		{ "integer ushort", int_generic, [](VertexBuilder& b) { b.generic(0, 3.9f); },
			bytes_of<std::uint16_t>({ 3 }) },
		{ "integer byte", make_typed_attribute(GROUP2, BYTE), [](VertexBuilder& b) { b.group(-3, 200); },
			bytes_of<std::int8_t>({ -3, 127 }) },
		{ "float", TEXCOORD2, [](VertexBuilder& b) { b.texcoord(0.25f); },
			bytes_of<float>({ 0.25f, 0.0f }) },
		{ "texcoord set", make_indexed_attribute(TEXCOORD4, 2), [](VertexBuilder& b) { b.multi_texcoord(2, 5.0f, 6.0f); },
			bytes_of<float>({ 5.0f, 6.0f, 0.0f, 1.0f }) },
		{ "unset semantic", WEIGHT2, [](VertexBuilder&) { }, bytes_of<float>({ 0.0f, 0.0f }) },
	};
	for(const Case& c: cases)
	{
		// The comma operator adds the attribute to the empty format. The inner parentheses keep
		// the two from being read as separate constructor arguments.
		VertexArray array((VertexFormat(), c.attribute));
		VertexArrayBuilder builder(array);
		// Setters only change the builder's current values; it is the call of vertex that writes
		// them to the array, so it has to come last.
		c.set(builder);
		builder.vertex(0, 0);
		EXPECT_EQ(c.expected, vertex_bytes(array, 0)) << c.name;
	}
}

TEST(VertexArrayBuilder, StartValuesAndMatrix)
{
	VertexArray array(((VertexFormat(), VERTEX3), COLOR4, NORMAL3));
	VertexArrayBuilder builder(array);
	builder.vertex(1, 2);
	// Before anything is set, the colour is all zeros and the normal is (0, 0, 1). The ten floats
	// are 3 of position, 4 of colour and 3 of normal.
	EXPECT_EQ(bytes_of<float>({ 1, 2, 0, 0, 0, 0, 0, 0, 0, 1 }), vertex_bytes(array, 0));

	builder.set_matrix(Matrix::translation(Vector3(1, 0, 0)));
	builder.normal(0, 0, 1);
	builder.color(0.5f, 0.5f, 0.5f);
	builder.vertex(0, 0);
	// The translation moves the position from x 0 to 1 but leaves the normal alone, as that is a
	// direction. A colour given with three components gets an alpha of 1.
	EXPECT_EQ(bytes_of<float>({ 1, 0, 0, 0.5f, 0.5f, 0.5f, 1, 0, 0, 1 }), vertex_bytes(array, 1));

	VertexArray no_format;
	// A builder can be made on an array without a format; the refusal comes with the first vertex,
	// from the array's append.
	VertexArrayBuilder lost(no_format);
	EXPECT_EQ("VertexArray::append", error_text<invalid_operation>([&]{ lost.vertex(0, 0); }));
}

TEST_F(BuilderTest, PrimitivesBecomeBatches)
{
	Mesh mesh(VERTEX3);
	{
		// The inner block destroys the builder before the mesh is examined.
		MeshBuilder builder(mesh);
		builder.vertex(9, 9);
		builder.vertex(8, 8);
		// The two vertices added before this belong to no primitive, so the strip starts at index
		// 2.
		builder.begin(TRIANGLE_STRIP);
		EXPECT_EQ(TRIANGLE_STRIP, builder.get_type());
		for(unsigned i=0; i<4; ++i)
			builder.vertex(float(i), 0);
		builder.end();

		// Elements count from the offset; the builder's matrix moves positions once.
		builder.offset_to_end();
		builder.set_matrix(Matrix::translation(Vector3(0, 0, 5)));
		builder.vertex(0, 0);
		builder.vertex(1, 0);
		builder.begin(LINES);
		// The offset is 6 here, the vertex count when it was set, so elements 1 and 0 become
		// indices 7 and 6. The different primitive type keeps them out of the strip's batch.
		builder.element(1);
		builder.element(0);
		builder.end();
	}
	EXPECT_EQ(8u, mesh.get_vertex_count());
	// The builder leaves the mesh a vertex buffer, which gets its storage at the first draw.
	EXPECT_TRUE(mesh.get_vertex_buffer());
	ASSERT_EQ(2u, mesh.get_batches().size());
	EXPECT_EQ((std::vector<unsigned>{ 2, 3, 4, 5 }), indices_of(mesh.get_batches()[0]));
	EXPECT_EQ((std::vector<unsigned>{ 7, 6 }), indices_of(mesh.get_batches()[1]));
	// Vertex 7 was given as (1, 0). A matrix applied twice would leave its z at 10 instead of 5.
	EXPECT_EQ(bytes_of<float>({ 1, 0, 5 }), vertex_bytes(mesh.get_vertices(), 7));
}

TEST_F(BuilderTest, Refusals)
{
	Mesh mesh(VERTEX2);
	MeshBuilder builder(mesh);
	builder.vertex(0, 0);
	builder.vertex(1, 0);
	struct Case { const char* name; std::function<void()> call; const char* error; };
	// These three calls need an open primitive, and none has been begun yet.
	const Case logic[] =
	{
		{ "end", [&]{ builder.end(); }, "PrimitiveBuilder::end" },
		{ "element", [&]{ builder.element(0); }, "PrimitiveBuilder::element" },
		{ "get_type", [&]{ builder.get_type(); }, "PrimitiveBuilder::get_type" },
	};
	for(const Case& c: logic)
		EXPECT_EQ(c.error, error_text<invalid_operation>(c.call)) << c.name;
	// With two vertices, an offset of 2 is allowed although it points just past the end, since
	// vertices may still follow; 3 is not.
	EXPECT_EQ("PrimitiveBuilder::offset", error_text<std::out_of_range>([&]{ builder.offset(3); }));
	builder.offset(2);

	builder.begin(POINTS);
	// The refused begin must leave the open POINTS primitive as it was, because the calls below go
	// on with it.
	EXPECT_EQ("PrimitiveBuilder::begin", error_text<invalid_operation>([&]{ builder.begin(LINES); }));
	// The offset is added before the check: 2+0 is not below the vertex count of 2.
	EXPECT_EQ("PrimitiveBuilder::element", error_text<std::out_of_range>([&]{ builder.element(0); }));
	builder.offset(1);
	builder.element(0);
	// In 32 bits, 1+0xFFFFFFFF wraps round to 0, which would pass for a valid index. The check
	// must catch the overflow and not only the sum.
	EXPECT_EQ("PrimitiveBuilder::element", error_text<std::out_of_range>([&]{ builder.element(0xFFFFFFFFu); }));
	builder.end();
	ASSERT_EQ(1u, mesh.get_batches().size());
	// Only the accepted element is left, so the refused ones added nothing to the batch.
	EXPECT_EQ((std::vector<unsigned>{ 1 }), indices_of(mesh.get_batches()[0]));
}

// Primitives of one type join in the mesh's last batch exactly as whole batches of them would.
TEST_F(BuilderTest, FollowingPrimitivesJoinAsBatchesDo)
{
	// The lengths differ, and one primitive is empty, to cover joining with nothing to add.
	// Together the indices run from 0 to 11, matching the twelve vertices made below.
	const std::vector<std::vector<unsigned>> prims = { { 0, 1, 2, 3 }, { 4, 5, 6 }, { }, { 7, 8, 9, 10, 11 } };
	for(PrimitiveType type: { TRIANGLE_STRIP, TRIANGLES, LINE_STRIP, POINTS })
	{
		// The mesh keeps the first batch as it is and joins the others to it.
		Batch expected(type);
		// The first primitive goes in as plain indices and the rest as whole batches, so the
		// expected value includes whatever Batch::append inserts between two batches of this type.
		expected.append(prims[0]);
		for(std::size_t i=1; i<prims.size(); ++i)
		{
			Batch b(type);
			b.append(prims[i]);
			expected.append(b);
		}

		Mesh mesh(VERTEX2);
		{
			MeshBuilder builder(mesh);
			for(unsigned i=0; i<12; ++i)
				builder.vertex(float(i), 0);
			for(const std::vector<unsigned>& p: prims)
			{
				// For the empty entry this is followed directly by end, which must be accepted and
				// must not start a second batch.
				builder.begin(type);
				for(unsigned i: p)
					builder.element(i);
				builder.end();
			}
		}
		ASSERT_EQ(1u, mesh.get_batches().size()) << type;
		EXPECT_EQ(indices_of(expected), indices_of(mesh.get_batches()[0])) << type;
	}
}

// An index past 16 bits widens the batch that it joins; the earlier indices keep their values.
TEST_F(BuilderTest, LargeIndexWidensTheJoinedBatch)
{
	Mesh mesh(VERTEX2);
	{
		MeshBuilder builder(mesh);
		// 0x10002 vertices make 0x10001 the highest index, which no longer fits in 16 bits.
		for(unsigned i=0; i<0x10002; ++i)
			builder.vertex(float(i), 0);
		builder.begin(TRIANGLES);
		for(unsigned i: { 0u, 1u, 2u })
			builder.element(i);
		builder.end();
		builder.begin(TRIANGLES);
		// The large index comes first, so the batch has to widen at the start of the joined
		// primitive. 0xFFFF is the restart value for 16-bit indices, but among 32-bit ones it must
		// stay an ordinary vertex.
		for(unsigned i: { 0x10001u, 3u, 0xFFFFu })
			builder.element(i);
		builder.end();
	}
	ASSERT_EQ(1u, mesh.get_batches().size());
	EXPECT_EQ(UNSIGNED_INT, mesh.get_batches()[0].get_data_type());
	EXPECT_EQ((std::vector<unsigned>{ 0, 1, 2, 0x10001, 3, 0xFFFF }), indices_of(mesh.get_batches()[0]));
}

// Quads in one call write what begin, texcoord and vertex for each corner, and end write, joined
// to the strip before them; the last texture coordinate stays current for the next vertex.  The
// last case's quads cross the 16-bit indices.
TEST_F(BuilderTest, TexturedQuadsMatchTheStepwiseStrips)
{
	// Each row is x, y and the two texture coordinates, in the order of a triangle strip: both
	// corners at x 0, then both at x 3.
	const float corners[4][4] = { { 0, 2, 0.25f, 1 }, { 0, 0, 0.25f, 0 }, { 3, 2, 0.5f, 1 }, { 3, 0, 0.5f, 0 } };
	const VertexFormat format = (VertexFormat(TEXCOORD2), VERTEX3);
	struct Case { unsigned loose_vertices; unsigned quads; };
	// In the last case the strip takes vertices 0xFFF8 to 0xFFFA and the first quad 0xFFFB to
	// 0xFFFE, which still fit in 16 bits. The second quad starts at 0xFFFF, so the switch of index
	// size falls within a single call.
	for(const Case& c: { Case{ 0, 1 }, Case{ 0, 5 }, Case{ 0xFFF8, 3 } })
	{
		std::unique_ptr<float[][4][4]> quads(new float[c.quads][4][4]);
		// Each quad is moved by 4 in x and by 0.125 in both texture coordinates, with y kept. Quad
		// 2 thus starts at x 8 and coordinate 0.5, so a quad written twice or out of order would
		// be noticed. The steps are exact in binary, which lets the vertices be compared as bytes.
		for(unsigned q=0; q<c.quads; ++q)
			for(unsigned i=0; i<4; ++i)
				for(unsigned j=0; j<4; ++j)
					quads[q][i][j] = corners[i][j]+q*(j==0 ? 4 : j>=2 ? 0.125f : 0);

		Mesh stepwise(format);
		Mesh at_once(format);
		for(Mesh* mesh: { &stepwise, &at_once })
		{
			MeshBuilder builder(*mesh);
			builder.set_matrix(Matrix::translation(Vector3(1, 2, 3))*Matrix::scaling(Vector3(2, 3, 4)));
			for(unsigned i=0; i<c.loose_vertices; ++i)
				builder.vertex(0, 0);
			// A strip is put down first on both meshes, so that the quads have a batch of their
			// own type to join.
			builder.begin(TRIANGLE_STRIP);
			for(unsigned i=0; i<3; ++i)
				builder.vertex(float(i), 1);
			builder.end();
			if(mesh==&at_once)
				builder.textured_quads(quads.get(), c.quads);
			else
				for(unsigned q=0; q<c.quads; ++q)
				{
					builder.begin(TRIANGLE_STRIP);
					for(const float* v: quads[q])
					{
						builder.texcoord(v[2], v[3]);
						builder.vertex(v[0], v[1]);
					}
					builder.end();
				}
			// Sets no texture coordinate of its own, so its bytes show which one the builder holds
			// after the quads.
			builder.vertex(7, 7);
		}
		// The last 1 is the vertex added after the quads; five quads and no loose vertices make
		// 0+3+20+1, or 24.
		const unsigned count = c.loose_vertices+3+4*c.quads+1;
		ASSERT_EQ(count, at_once.get_vertex_count());
		// The loose vertices are skipped, as they are made by the same calls on both meshes.
		for(unsigned i=c.loose_vertices; i<count; ++i)
			EXPECT_EQ(vertex_bytes(stepwise.get_vertices(), i), vertex_bytes(at_once.get_vertices(), i)) << i;
		ASSERT_EQ(1u, at_once.get_batches().size());
		const Batch& expected = stepwise.get_batches()[0];
		const Batch& got = at_once.get_batches()[0];
		EXPECT_EQ(indices_of(expected), indices_of(got)) << c.quads;
		// Equal indices alone would not show a batch that was widened too early or not at all, so
		// the index type and the stored maximum are compared as well.
		EXPECT_EQ(expected.get_data_type(), got.get_data_type()) << c.quads;
		EXPECT_EQ(expected.get_max_index(), got.get_max_index()) << c.quads;
	}
}

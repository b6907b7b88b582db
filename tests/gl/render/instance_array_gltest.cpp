// Instance arrays on Mesa: the instance format from the programs, slot and row bookkeeping,
// storage blocks, and instances drawn at their places by one instanced draw.
#include <memory>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "gl/buffer.h"
#include "gl/material/render_method.h"
#include "gl/material/technique.h"
#include "gl/pipeline/clear_value.h"
#include "gl/render/instance_array.h"
#include "gl/render/object.h"
#include "gl/render/render_target.h"
#include "tests/gl/error_text.h"
#include "tests/gl/render/render_fixture.h"

using namespace Qor::GL;
using QorTest::Rgba;
using QorTest::error_text;
using Array = InstanceArray<ObjectInstance>;

namespace {

/// Draws white at the instance's transform, which it reads at location loc.
std::unique_ptr<QorTest::GlslProgram> make_instanced_program(int loc)
{
	// A vec4[3] attribute takes three consecutive locations, so 13 means 13, 14 and 15. The
	// attributes hold matrix rows while mat4() takes columns, hence the transpose.
	return std::make_unique<QorTest::GlslProgram>(
		"#version 330 core\nlayout(location=0) in vec3 vertex;\n"
		"layout(location="+std::to_string(loc)+") in vec4 instance_transform[3];\n"
		"void main()\n{\n"
		"  mat4 m = transpose(mat4(instance_transform[0], instance_transform[1], instance_transform[2], vec4(0.0, 0.0, 0.0, 1.0)));\n"
		"  gl_Position = m*vec4(vertex, 1.0);\n}\n",
		"#version 330 core\nlayout(location=0) out vec4 frag_color;\nvoid main()\n{\n  frag_color = vec4(1.0);\n}\n");
}

Matrix at(float x, float y)
{
	return Matrix::translation(Vector3(x, y, 0));
}

/// Exposes the base with any instance size.
class SizedArray: public InstanceArrayBase
{
public:
	// No instance is constructed in the slots of this class, so tests may allocate and release
	// them without destroying anything.
	SizedArray(const Object& o, std::size_t size): InstanceArrayBase(o, size) { }
};

// Members are built in declaration order: the object takes pointers to the quad and the technique,
// so both come before it and outlive it. The method is added in the constructor, before a test
// makes an array that reads its program.
class InstanceArrayTest: public QorTest::RenderTest
{
protected:
	std::unique_ptr<Mesh> quad = QorTest::make_rect(-0.1f, -0.1f, 0.1f, 0.1f);
	std::unique_ptr<QorTest::GlslProgram> program = make_instanced_program(13);
	Technique technique;
	Object object{quad.get(), &technique};
	RenderTarget target{64, 64, FrameFormat(COLOR_ATTACHMENT)};

	InstanceArrayTest()
	{
		technique.add_method(Tag()).set_shader_program(program.get(), nullptr);
	}

	void draw(Renderable& r, Tag tag = Tag())
	{
		renderer.begin();
		renderer.set_framebuffer(&target.get_framebuffer());
		const ClearValue black(Color(0, 0, 0, 1));
		renderer.clear(&black);
		r.render(renderer, tag);
		renderer.end();
	}

	// Clip coordinates map to pixels as (x+1)*32 on the 64 pixel target: an instance at -0.5 is
	// centred on pixel 16, and its quad reaches 3.2 pixels to each side.
	bool lit(int x, int y) { return QorTest::read_pixel(target.get_framebuffer(), x, y)==Rgba{ 255, 255, 255, 255 }; }

	static float row_float(const Array& a, unsigned row, unsigned i)
	{
		// A row is three vec4, or 12 floats. Index 3 is the x translation and index 7 the y
		// translation.
		return static_cast<const float*>(a.get_instance_data().get_data_pointer())[row*12+i];
	}
};

TEST_F(InstanceArrayTest, FormatFromThePrograms)
{
	Array array(object);
	EXPECT_EQ(13, array.get_matrix_location());
	const VertexFormat expected = (VertexFormat(make_indexed_attribute(RAW_ATTRIB4, 13)),
		make_indexed_attribute(RAW_ATTRIB4, 14), make_indexed_attribute(RAW_ATTRIB4, 15));
	EXPECT_EQ(expected, array.get_instance_data().get_format());
}

TEST_F(InstanceArrayTest, ObjectsThatCannotBeDrawnInstancedAreRefused)
{
	const std::string refused = "InstanceArray::InstanceArray";
	Mesh no_batch(VERTEX3);
	Technique no_program;
	no_program.add_method(Tag());
	auto other = make_instanced_program(12);
	Technique disagreeing;
	disagreeing.add_method(Tag()).set_shader_program(program.get(), nullptr);
	// An array has a single instance format, so it cannot serve one program reading at 13 and
	// another at 12, even under different tags.
	disagreeing.add_method(Tag("shadow")).set_shader_program(other.get(), nullptr);

	struct Row { const char* what; const Mesh* mesh; const Technique* tech; };
	const Row rows[] = {
		{ "no technique", quad.get(), nullptr },
		{ "no mesh", nullptr, &technique },
		{ "mesh without batches", &no_batch, &technique },
		{ "method without program", quad.get(), &no_program },
		{ "programs disagree", quad.get(), &disagreeing },
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(row.what);
		Object o(row.mesh, row.tech);
		EXPECT_EQ(refused, error_text<std::invalid_argument>([&]{ Array a(o); }));
	}

	auto plain = QorTest::make_color_program(1, 1, 1);
	Technique without_attribute;
	without_attribute.add_method(Tag()).set_shader_program(plain.get(), nullptr);
	Object o(quad.get(), &without_attribute);
	// This object has a mesh, a technique and a program, so it fails differently from the rows
	// above: when an attribute is made for a transform the program does not have.
	EXPECT_EQ("make_indexed_attribute", error_text<std::out_of_range>([&]{ Array a(o); }));
}

TEST_F(InstanceArrayTest, ReleasedRowIsRefilledFromTheLast)
{
	Array array(object);
	Array::Instance& a = array.append();
	Array::Instance& b = array.append();
	Array::Instance& c = array.append();
	a.set_matrix(at(1, 0));
	b.set_matrix(at(2, 0));
	c.set_matrix(at(3, 0));
	// Rows hold the first three matrix rows, translation last in each.
	EXPECT_EQ(3.0f, row_float(array, 2, 3));
	EXPECT_EQ(1.0f, row_float(array, 2, 0));
	EXPECT_EQ(0.0f, row_float(array, 2, 7));

	// The slot numbers are looked up while the instances still live. release_slot takes just a
	// number, so the test runs the destructor itself first.
	const int slot_a = array.find_index(&a);
	const int slot_c = array.find_index(&c);
	a.~Instance();
	array.release_slot(slot_a);
	EXPECT_EQ(2u, array.size());
	// Rows stay dense: c's row moves from 2 into the freed row 0, while its slot number stays the
	// same.
	EXPECT_EQ(0u, array.get_row(slot_c));
	EXPECT_EQ(3.0f, row_float(array, 0, 3));

	// The freed slot went to the back of the free list; the new instance's row shows its own matrix.
	Array::Instance& d = array.append();
	EXPECT_EQ(3, array.find_index(&d));
	EXPECT_EQ(2u, array.get_row(3));
	// Row 2 held c's translation of 3 before the release; the new instance's identity matrix must
	// have overwritten it.
	EXPECT_EQ(0.0f, row_float(array, 2, 3));
	EXPECT_EQ(1.0f, row_float(array, 2, 0));

	int outside = 0;
	EXPECT_EQ("InstanceArrayBase::find_index", error_text<std::out_of_range>([&]{ array.find_index(&outside); }));
}

TEST_F(InstanceArrayTest, ReleasingASlotNotInUseIsRefused)
{
	SizedArray array(object, 64);
	ASSERT_EQ(64u, array.get_block_size());
	const int a = array.allocate_slot();
	const int b = array.allocate_slot();
	array.release_slot(a);

	// Released twice, never allocated, or not a slot at all: count, rows and free list stay.
	EXPECT_EQ("InstanceArrayBase::release_slot", error_text<std::invalid_argument>([&]{ array.release_slot(a); }));
	// Slot 5 exists in the first block but was never handed out, which is invalid_argument. The
	// numbers in the loop below lie outside the 64 slots and give out_of_range.
	EXPECT_EQ("InstanceArrayBase::release_slot", error_text<std::invalid_argument>([&]{ array.release_slot(5); }));
	for(int slot: { -1, 64, 70000 })
		EXPECT_EQ("InstanceArrayBase::release_slot", error_text<std::out_of_range>([&]{ array.release_slot(slot); })) << slot;
	EXPECT_EQ(1u, array.size());
	EXPECT_EQ(0u, array.get_row(b));

	// The free slots come back once each, the released one last, then a new block.
	for(int slot=2; slot<64; ++slot)
		EXPECT_EQ(slot, array.allocate_slot());
	EXPECT_EQ(a, array.allocate_slot());
	EXPECT_EQ(64, array.allocate_slot());
	// Slot b, the 62 slots from 2 to 63, the reused a and the first slot of the new block:
	// 1+62+1+1 = 65.
	EXPECT_EQ(65u, array.size());
}

TEST_F(InstanceArrayTest, BlocksOfAboutFourKilobytes)
{
	struct Row { std::size_t instance_size; std::size_t block_size; };
	// 4096/104 rounds down to 39. 4096/600 would give 6 and 4096/4096 just 1, and both are raised
	// to 8.
	for(const Row& row: { Row{ 104, 39 }, Row{ 600, 8 }, Row{ 4096, 8 } })
	{
		SCOPED_TRACE(row.instance_size);
		SizedArray array(object, row.instance_size);
		EXPECT_EQ(row.block_size, array.get_block_size());
		for(std::size_t i=0; i<=row.block_size; ++i)
			EXPECT_EQ(static_cast<int>(i), array.allocate_slot());
		// The first slot past a block lives in a new one.
		const char* first = static_cast<const char*>(array.get_slot_storage(0));
		const char* next = static_cast<const char*>(array.get_slot_storage(row.block_size));
		// The blocks may lie in either order in memory, so an address below the first block is as
		// good as one past its end.
		EXPECT_TRUE(next<first || next>=first+row.block_size*row.instance_size);
		EXPECT_EQ(static_cast<int>(row.block_size), array.find_index(next));
		EXPECT_EQ(first+row.instance_size, array.get_slot_storage(1));
	}
}

TEST_F(InstanceArrayTest, SlotNumbersDoNotWrap)
{
	Array array(object);
	for(std::size_t i=0; i<InstanceArrayBase::MAX_INSTANCES; ++i)
		array.append();
	EXPECT_EQ("InstanceArray::append", error_text<std::length_error>([&]{ array.append(); }));
	EXPECT_EQ(InstanceArrayBase::MAX_INSTANCES, array.size());
}

TEST_F(InstanceArrayTest, EmptyArrayDrawsNothingAndAllocatesNothing)
{
	Array array(object);
	draw(array);
	EXPECT_FALSE(lit(32, 32));
	EXPECT_EQ(0u, array.get_instance_data().get_buffer()->get_size());

	// A tag without a method draws nothing either.
	array.append();
	// The appended instance has the identity matrix and would cover the centre pixel, so a dark
	// pixel shows that the draw was skipped.
	draw(array, Tag("shadow"));
	EXPECT_FALSE(lit(32, 32));
}

TEST_F(InstanceArrayTest, InstancesDrawnAtTheirPlaces)
{
	Array array(object);
	array.append().set_matrix(at(-0.5f, 0));
	array.append().set_matrix(at(0, 0));
	array.append().set_matrix(at(0.5f, 0));
	draw(array);
	EXPECT_TRUE(lit(16, 32));
	EXPECT_TRUE(lit(32, 32));
	EXPECT_TRUE(lit(48, 32));
	EXPECT_FALSE(lit(32, 48));
	// Pixel 24 lies in the gap between two quads, one ending near 19 and the next starting near
	// 29.
	EXPECT_FALSE(lit(24, 32));

	// One added after the first frame needs more room than the first frame's storage.
	array.append().set_matrix(at(0, 0.5f));
	// Three rows of 48 bytes made 144 bytes in the first frame; four need 192. Pixel 16 checks
	// that the earlier rows are still drawn from the larger storage.
	draw(array);
	EXPECT_TRUE(lit(32, 48));
	EXPECT_TRUE(lit(16, 32));
}

} // namespace

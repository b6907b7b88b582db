// Vertex setups against the driver's vertex array object state.
#include <functional>
#include <gtest/gtest.h>
#include "gl/backends/opengl/gl_api.h"
#include "gl/buffer.h"
#include "gl/error.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/vertex_array.h"
#include "gl/vertex_setup.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using QorTest::gl_proc;

namespace {

// Reads back what a setup has told the driver, so the tests can compare GL state with the format
// and not only the setup's own fields.
class VertexSetupTest: public QorTest::GLDeviceTest
{
protected:
	// These queries belong to direct state access, so a test that uses the helpers below checks
	// for the extension first.
	PFNGLGETVERTEXARRAYIVPROC get_vertex_array = gl_proc<PFNGLGETVERTEXARRAYIVPROC>("glGetVertexArrayiv");
	PFNGLGETVERTEXARRAYINDEXEDIVPROC get_vertex_array_indexed = gl_proc<PFNGLGETVERTEXARRAYINDEXEDIVPROC>("glGetVertexArrayIndexediv");

	int element_buffer(const VertexSetup& setup)
	{
		// No buffer has the name -1 when it is compared as an int here, so a query that writes
		// nothing fails the comparison.
		int name = -1;
		get_vertex_array(setup.get_id(), GL_ELEMENT_ARRAY_BUFFER_BINDING, &name);
		return name;
	}

	// The vertex array is addressed by its id and does not have to be bound. For the attributes
	// checked here, loc is the semantic.
	int attribute(const VertexSetup& setup, unsigned loc, GLenum what)
	{
		int value = -1;
		get_vertex_array_indexed(setup.get_id(), loc, what, &value);
		return value;
	}
};

// E is given by the caller and cannot be deduced. An exception of another type is not caught here
// and reaches the test framework, while a matching one must carry exactly this text.
template<typename E>
void expect_error(const std::function<void()>& call, const char* text)
{
	try
	{
		call();
		ADD_FAILURE() << "no error, expected " << text;
	}
	catch(const E& e)
	{
		EXPECT_STREQ(text, e.what());
	}
}

} // namespace

TEST_F(VertexSetupTest, FormatChecks)
{
	VertexSetup setup;
	expect_error<std::invalid_argument>([&]{ setup.set_format(VertexFormat()); }, "VertexSetup::set_format");

	// Semantics from the device's attribute limit on are refused; padding never is.
	unsigned limit = device.get_info().limits.max_vertex_attributes;
	// Semantic 62 is padding, so the limit has to lie below it for the raw attribute to be formed
	// at all.
	ASSERT_LT(limit, 62u);
	expect_error<std::invalid_argument>([&]{ setup.set_format((VERTEX3, RAW_ATTRIB4, limit)); }, "VertexSetup::set_format");
	expect_error<std::invalid_argument>([&]{ setup.set_format_instanced(VERTEX3, (VertexFormat(RAW_ATTRIB4), limit)); },
		"VertexSetup::set_format_instanced");
	// Succeeds after the refused calls, so those left no format behind. With a limit of 16,
	// semantic 15 is accepted and 16 is refused.
	setup.set_format((VERTEX3, RAW_ATTRIB4, limit-1, PADDING4));
	// Once set, a format is final, and even the identical one is refused.
	expect_error<invalid_operation>([&]{ setup.set_format((VERTEX3, RAW_ATTRIB4, limit-1, PADDING4)); }, "VertexSetup::set_format");
	expect_error<invalid_operation>([&]{ setup.set_format_instanced(VERTEX3, COLOR4); }, "VertexSetup::set_format_instanced");
	// Setting formats marks nothing as dirty.
	EXPECT_EQ(0u, setup.get_dirty());
}

TEST_F(VertexSetupTest, ArrayChecks)
{
	Buffer buffer;
	VertexArray matching((VERTEX3, COLOR4));
	// Same attributes in another order, so the offsets differ and the array does not fit the
	// setup.
	VertexArray reordered((COLOR4, VERTEX3));
	// Fits the format but has no buffer.
	VertexArray loose((VERTEX3, COLOR4));
	matching.use_buffer(&buffer);
	reordered.use_buffer(&buffer);

	VertexSetup setup;
	// The checks run through the preconditions in turn: a format must be set, the array must match
	// it, the array must have a buffer, and an instance array needs an instance format.
	expect_error<invalid_operation>([&]{ setup.set_vertex_array(matching); }, "VertexSetup::set_vertex_array");
	setup.set_format((VERTEX3, COLOR4));
	expect_error<incompatible_data>([&]{ setup.set_vertex_array(reordered); }, "VertexSetup::set_vertex_array");
	expect_error<std::invalid_argument>([&]{ setup.set_vertex_array(loose); }, "VertexSetup::set_vertex_array");
	expect_error<invalid_operation>([&]{ setup.set_instance_array(matching); }, "VertexSetup::set_instance_array");
	// None of the refused calls may leave a change waiting to be applied.
	EXPECT_EQ(0u, setup.get_dirty());
	setup.set_vertex_array(matching);
	EXPECT_EQ(&matching, setup.get_vertex_array());
	EXPECT_EQ(unsigned(VertexSetup::VERTEX_ARRAY), setup.get_dirty());
}

TEST_F(VertexSetupTest, PaddingOffsetAndIndexBuffer)
{
	if(!GL_ARB_direct_state_access)
		GTEST_SKIP() << "attribute state is read through direct state access";
	Buffer vertex_buffer;
	Buffer first_buffer;
	Buffer index_buffer;
	VertexArray before(VERTEX2);
	VertexArray array((PADDING4, VERTEX3, NORMAL3));
	before.use_buffer(&vertex_buffer);
	// Places this array behind the other one in the same buffer. The single VERTEX2 appended
	// afterwards takes 8 bytes and moves the offset from 0 to 8.
	array.use_buffer(&vertex_buffer, &before);
	before.append();
	ASSERT_EQ(8u, array.get_offset());

	VertexSetup setup;
	setup.set_format((PADDING4, VERTEX3, NORMAL3));
	setup.set_vertex_array(array);
	setup.set_index_buffer(&first_buffer, UNSIGNED_SHORT);
	// Replaces the first index buffer before anything is applied, so only this one may reach the
	// driver.
	setup.set_index_buffer(&index_buffer, UNSIGNED_INT);
	EXPECT_EQ(unsigned(VertexSetup::VERTEX_ARRAY|VertexSetup::INDEX_BUFFER), setup.get_dirty());
	// Applies the pending changes to GL and clears the dirty bits.
	setup.refresh();
	EXPECT_EQ(0u, setup.get_dirty());

	EXPECT_EQ(int(index_buffer.get_id()), element_buffer(setup));
	EXPECT_EQ(UNSIGNED_INT, setup.get_index_type());
	// The relative offset includes the array's own offset. Position follows four bytes of padding
	// at 8+4, and the normal comes 12 bytes later at 8+16.
	EXPECT_EQ(8+4, attribute(setup, 0, GL_VERTEX_ATTRIB_RELATIVE_OFFSET));
	EXPECT_EQ(8+16, attribute(setup, 2, GL_VERTEX_ATTRIB_RELATIVE_OFFSET));
	EXPECT_EQ(1, attribute(setup, 2, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
	EXPECT_EQ(3, attribute(setup, 0, GL_VERTEX_ATTRIB_ARRAY_SIZE));
	// Location 1 is the colour semantic, which the format lacks, and padding must not enable a
	// location either.
	EXPECT_EQ(0, attribute(setup, 1, GL_VERTEX_ATTRIB_ARRAY_ENABLED));

	// Unloading drops the buffers but keeps the formats.
	setup.unload();
	EXPECT_EQ(0, element_buffer(setup));
	EXPECT_EQ(nullptr, setup.get_vertex_array());
	// The refusal shows that the format is still set; the array can then be attached again without
	// setting it.
	EXPECT_THROW(setup.set_format((PADDING4, VERTEX3, NORMAL3)), invalid_operation);
	setup.set_vertex_array(array);
	EXPECT_EQ(&array, setup.get_vertex_array());
}

/*
 * Supplies the end-of-test GL error check and a way to read a buffer object's size, mapping state
 * and contents straight from the driver, without going through the engine's buffer classes.
 */
#include "tests/gl/gl_device_test.h"
#include "gl/extensions/arb_vertex_buffer_object.h"

namespace QorTest {

void CheckedGLDeviceTest::TearDown()
{
	EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

BufferContents read_buffer(std::uint32_t id)
{
	static PFNGLGETBUFFERSUBDATAPROC get_sub_data = nullptr;
	if(!get_sub_data)
		Qor::GL::load_entry_point(get_sub_data, "glGetBufferSubData");

	using namespace Qor::GL;
	BufferContents contents;
	glBindBuffer(GL_COPY_READ_BUFFER, id);
	GLint value = 0;
	glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &value);
	contents.size = value;
	glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_MAPPED, &value);
	contents.mapped = value;
	// GL refuses glGetBufferSubData on an ordinarily mapped buffer, and that error would fail
	// TearDown, so bytes stays empty then.
	if(!contents.mapped)
	{
		contents.bytes.resize(contents.size);
		get_sub_data(GL_COPY_READ_BUFFER, 0, contents.size, contents.bytes.data());
	}
	glBindBuffer(GL_COPY_READ_BUFFER, 0);
	return contents;
}

} // namespace QorTest

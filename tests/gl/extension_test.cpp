// Extension objects and the disabled list, without a GL device.
#include <gtest/gtest.h>
#include "core/environment.h"
#include "gl/error.h"
#include "gl/extensions/arb_buffer_storage.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/extensions/qor_primitive_restart.h"
#include "tests/gl/own_process.h"

using namespace Qor::GL;

namespace {

// The three variables outlive a test, so a test that uses counting_init sets them again before it
// builds its Extension.
int n_inits = 0;
int next_level = 0;
bool init_throws = false;

int counting_init()
{
	// Counted before the throw, so that failed attempts show up in n_inits too.
	++n_inits;
	if(init_throws)
		throw std::runtime_error("driver not ready");
	return next_level;
}

std::string required_error(Extension &ext)
{
	try
	{
		// Building the object is the whole check: it throws if the feature is missing, and the
		// name of the extension is the message.
		RequiredExtension req(ext);
	}
	catch(const unsupported_extension &e)
	{
		return e.what();
	}
	return "<no error>";
}

} // namespace

TEST(Extension, DecidesOnceAndRetriesAfterThrow)
{
	n_inits = 0;
	init_throws = true;
	next_level = 1;
	Extension ext("GL_TEST_counted", counting_init);
	EXPECT_THROW(static_cast<bool>(ext), std::runtime_error);
	EXPECT_THROW(RequiredExtension{ext}, std::runtime_error);
	// Two throws made two calls: an exception leaves the extension undecided, and the next use
	// asks again.
	EXPECT_EQ(2, n_inits);

	init_throws = false;
	EXPECT_TRUE(ext);
	EXPECT_EQ("<no error>", required_error(ext));
	// Level 1 is already decided, so the new value is not seen: the count ends at 2 failed calls +
	// 1 good one = 3.
	next_level = 0;
	EXPECT_TRUE(ext);
	EXPECT_EQ(3, n_inits);
}

TEST(Extension, MissingFeatureThrowsItsNameEveryTime)
{
	n_inits = 0;
	init_throws = false;
	next_level = 0;
	Extension ext("GL_TEST_missing", counting_init);
	EXPECT_FALSE(ext);
	for(int i=0; i<2; ++i)
		EXPECT_EQ("GL_TEST_missing", required_error(ext));
	// Level 0 is kept just like a positive level: one test and two requirements cost a single
	// call.
	EXPECT_EQ(1, n_inits);
}

TEST(Extension, DisabledListIsReadOnceAndMatchedExactly)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	// Mixes the separators, with runs of them at both ends, and gives one name in lower case,
	// which must not match the upper-case extension.
	Qor::setenv("QORGL_DISABLE_EXTENSIONS", "\r\n GL_ARB_vertex_array_object\tGL_QOR_primitive_restart\n\n\tgl_arb_buffer_storage  ");
	EXPECT_TRUE(is_disabled("GL_ARB_vertex_array_object"));
	EXPECT_TRUE(is_disabled("GL_QOR_primitive_restart"));
	EXPECT_FALSE(is_disabled("GL_ARB_buffer_storage"));
	EXPECT_FALSE(is_disabled(""));
	// A mere prefix of a listed name does not count as that name.
	EXPECT_FALSE(is_disabled("GL_ARB_vertex_array"));

	Qor::setenv("QORGL_DISABLE_EXTENSIONS", "GL_ARB_buffer_storage");
	// The first read fixed the list for the process, so neither the added name nor the dropped one
	// changes an answer.
	EXPECT_FALSE(is_disabled("GL_ARB_buffer_storage"));
	EXPECT_TRUE(is_disabled("GL_ARB_vertex_array_object"));

	// Disabled units are decided without a device and load nothing.
	EXPECT_FALSE(is_listed("GL_ARB_vertex_array_object"));
	EXPECT_FALSE(GL_ARB_vertex_array_object);
	EXPECT_EQ(nullptr, glBindVertexArray);
	EXPECT_EQ("GL_QOR_primitive_restart", required_error(GL_QOR_primitive_restart));

	// Others need the device and are not cached while there is none.
	for(int i=0; i<2; ++i)
	{
		try
		{
			static_cast<void>(static_cast<bool>(GL_ARB_buffer_storage));
			ADD_FAILURE() << "decided without a device";
		}
		catch(const invalid_operation &e)
		{
			EXPECT_STREQ("no current device", e.what());
		}
	}
}

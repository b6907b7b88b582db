// Occlusion query pools against the GL driver.
#include "gl/extensions/arb_occlusion_query.h"
#include "gl/extensions/arb_shader_objects.h"
#include "gl/extensions/arb_vertex_array_object.h"
#include "gl/query_pool.h"
#include "tests/gl/error_text.h"
#include "tests/gl/gl_device_test.h"

using namespace Qor::GL;
using QorTest::error_text;

namespace {

using QueryPoolTest = QorTest::CheckedGLDeviceTest;

// Copies the names out, so that they can still be compared after the pool has been resized or
// moved from.
std::vector<GLuint> names_of(const QueryPool& pool)
{
	std::vector<GLuint> names;
	for(unsigned i=0; i<pool.get_size(); ++i)
		names.push_back(pool.get_query(i));
	return names;
}

// A generated name becomes a query object once it has been begun.
void run_empty_queries(const QueryPool& pool)
{
	// GL allows one active query per target, so each is ended before the next begins.
	for(unsigned i=0; i<pool.get_size(); ++i)
	{
		glBeginQuery(pool.get_gl_type(), pool.get_query(i));
		glEndQuery(pool.get_gl_type());
	}
}

// The compile status is not read here. A stage that failed to compile also makes the link fail,
// which draw_covering_triangle checks.
GLuint compile(GLenum stage, const char* source)
{
	GLuint shader = glCreateShader(stage);
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	return shader;
}

/// Draws one triangle over the whole window.
void draw_covering_triangle()
{
	// Asking for the units loads their entry points.
	ASSERT_TRUE(GL_ARB_shader_objects && GL_ARB_vertex_array_object);
	const GLuint program = glCreateProgram();
	// The vertex shader makes its corners from gl_VertexID: 0, 1 and 2 give (-1,-1), (3,-1) and
	// (-1,3). That triangle contains the whole clip square from -1 to 1, and no vertex buffer is
	// needed.
	const GLuint shaders[] =
	{
		compile(GL_VERTEX_SHADER, "#version 330 core\n"
			"void main() { gl_Position = vec4(float(gl_VertexID&1)*4.0-1.0, float(gl_VertexID>>1)*4.0-1.0, 0.0, 1.0); }\n"),
		compile(GL_FRAGMENT_SHADER, "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n")
	};
	for(GLuint s: shaders)
		glAttachShader(program, s);
	glLinkProgram(program);
	GLint linked = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &linked);
	// A failed assertion returns from this function only; the calling test goes on and ends its
	// query.
	ASSERT_TRUE(linked);

	GLuint vertex_array = 0;
	// The core profile refuses to draw without a bound vertex array, even when the shader reads no
	// attributes.
	glGenVertexArrays(1, &vertex_array);
	glBindVertexArray(vertex_array);
	glUseProgram(program);
	glViewport(0, 0, 64, 64);
	glDrawArrays(GL_TRIANGLES, 0, 3);
	glUseProgram(0);
	glBindVertexArray(0);
	glDeleteVertexArrays(1, &vertex_array);
	// The shaders are still attached, so GL only marks them here and frees them along with the
	// program.
	for(GLuint s: shaders)
		glDeleteShader(s);
	glDeleteProgram(program);
}

} // namespace

TEST_F(QueryPoolTest, ResizeKeepsTheFirstNames)
{
	QueryPool pool(OCCLUSION_QUERY, 4);
	EXPECT_EQ(OCCLUSION_QUERY, pool.get_type());
	EXPECT_EQ(GLuint(GL_ANY_SAMPLES_PASSED), pool.get_gl_type());
	ASSERT_EQ(4u, pool.get_size());
	// Needed before the glIsQuery checks, which are false for a name that was generated but never
	// begun.
	run_empty_queries(pool);
	const std::vector<GLuint> four = names_of(pool);
	for(GLuint name: four)
		EXPECT_TRUE(glIsQuery(name)) << name;

	// Shrinking must delete the names at the tail, 2 and 3, and leave the first two alive and in
	// place.
	pool.resize(2);
	EXPECT_EQ(2u, pool.get_size());
	EXPECT_EQ(std::vector<GLuint>(four.begin(), four.begin()+2), names_of(pool));
	EXPECT_TRUE(glIsQuery(four[0]));
	EXPECT_TRUE(glIsQuery(four[1]));
	EXPECT_FALSE(glIsQuery(four[2]));
	EXPECT_FALSE(glIsQuery(four[3]));

	pool.resize(5);
	const std::vector<GLuint> five = names_of(pool);
	EXPECT_EQ(four[0], five[0]);
	EXPECT_EQ(four[1], five[1]);
	// The added names are compared with the others now in the pool and not with the two deleted
	// ones, since the driver may hand out a freed name again.
	for(unsigned i=2; i<5; ++i)
	{
		EXPECT_NE(0u, five[i]);
		for(unsigned j=0; j<i; ++j)
			EXPECT_NE(five[j], five[i]);
	}
}

TEST_F(QueryPoolTest, ResultsAreCheckedByIndex)
{
	QueryPool pool(OCCLUSION_QUERY, 2);
	run_empty_queries(pool);
	// Nothing was drawn, so no sample passed.
	EXPECT_EQ(0u, pool.get_result(0));
	EXPECT_EQ(0u, pool.get_result(1));
	// The index equal to the size is the first one refused; after the resize to 0 that is index 0
	// itself.
	EXPECT_EQ("QueryPool::get_result", error_text<std::out_of_range>([&]{ pool.get_result(2); }));
	EXPECT_EQ("QueryPool::get_query", error_text<std::out_of_range>([&]{ pool.get_query(2); }));
	pool.resize(0);
	EXPECT_EQ("QueryPool::get_result", error_text<std::out_of_range>([&]{ pool.get_result(0); }));

	// An unknown type is refused while the pool is being constructed, by the mapping to the GL
	// type.
	EXPECT_EQ("get_gl_query_type",
		error_text<std::invalid_argument>([&]{ QueryPool(static_cast<QueryType>(1), 1); }));
}

TEST_F(QueryPoolTest, DrawnSamplesPass)
{
	QueryPool pool(OCCLUSION_QUERY, 2);
	// Index 1 gets the drawing and index 0 stays empty, so results read from the wrong index would
	// show up swapped. GL_ANY_SAMPLES_PASSED yields a truth value, hence 1 and not the number of
	// covered pixels.
	glBeginQuery(pool.get_gl_type(), pool.get_query(1));
	draw_covering_triangle();
	glEndQuery(pool.get_gl_type());
	glBeginQuery(pool.get_gl_type(), pool.get_query(0));
	glEndQuery(pool.get_gl_type());
	EXPECT_EQ(0u, pool.get_result(0));
	EXPECT_EQ(1u, pool.get_result(1));
}

TEST_F(QueryPoolTest, MoveTakesTheNames)
{
	QueryPool pool(OCCLUSION_QUERY, 3);
	const std::vector<GLuint> names = names_of(pool);
	QueryPool moved(std::move(pool));
	EXPECT_EQ(names, names_of(moved));
	// The moved-from pool is left with no queries, so even index 0 is out of range.
	EXPECT_EQ("QueryPool::get_result", error_text<std::out_of_range>([&]{ pool.get_result(0); }));
}

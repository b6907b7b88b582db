// Occlusion query pools against the GL driver.
#include "gl/extensions/arb_occlusion_query.h"
#include "gl/query_pool.h"
#include "tests/gl/error_text.h"
#include "tests/gl/gl_device_test.h"

using namespace Qor::GL;
using QorTest::error_text;

namespace {

using QueryPoolTest = QorTest::GLDeviceTest;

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
	for(unsigned i=0; i<pool.get_size(); ++i)
	{
		glBeginQuery(pool.get_gl_type(), pool.get_query(i));
		glEndQuery(pool.get_gl_type());
	}
}

} // namespace

TEST_F(QueryPoolTest, ResizeKeepsTheFirstNames)
{
	QueryPool pool(OCCLUSION_QUERY, 4);
	EXPECT_EQ(OCCLUSION_QUERY, pool.get_type());
	EXPECT_EQ(GLuint(GL_ANY_SAMPLES_PASSED), pool.get_gl_type());
	ASSERT_EQ(4u, pool.get_size());
	run_empty_queries(pool);
	const std::vector<GLuint> four = names_of(pool);
	for(GLuint name: four)
		EXPECT_TRUE(glIsQuery(name)) << name;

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
	EXPECT_EQ("QueryPool::get_result", error_text<std::out_of_range>([&]{ pool.get_result(2); }));
	EXPECT_EQ("QueryPool::get_query", error_text<std::out_of_range>([&]{ pool.get_query(2); }));
	pool.resize(0);
	EXPECT_EQ("QueryPool::get_result", error_text<std::out_of_range>([&]{ pool.get_result(0); }));

	EXPECT_EQ("get_gl_query_type",
		error_text<std::invalid_argument>([&]{ QueryPool(static_cast<QueryType>(1), 1); }));
}

TEST_F(QueryPoolTest, MoveTakesTheNames)
{
	QueryPool pool(OCCLUSION_QUERY, 3);
	const std::vector<GLuint> names = names_of(pool);
	QueryPool moved(std::move(pool));
	EXPECT_EQ(names, names_of(moved));
	EXPECT_EQ("QueryPool::get_result", error_text<std::out_of_range>([&]{ pool.get_result(0); }));
}

// Batches: widths, joins with and without primitive restart, the loader.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "datafile/exceptions.h"
#include "gl/backends/opengl/extension.h"
#include "gl/batch.h"
#include "gl/error.h"
#include "gl/mesh.h"
#include "tests/gl/batch_indices.h"
#include "tests/gl/gl_device_fixture.h"
#include "tests/gl/load_text.h"
#include "tests/gl/own_process.h"
#include "tests/gl/scoped_env.h"

using namespace Qor::GL;
using QorTest::GLDeviceTest;
using QorTest::indices;

namespace {

// The restart index is the highest value of the index width, so it changes when a batch is widened
// or narrowed.
const unsigned R16 = 0xFFFF;
const unsigned R32 = 0xFFFFFFFF;

Batch make(PrimitiveType type, const std::vector<unsigned>& list)
{
	Batch b(type);
	b.append(list);
	return b;
}

// The joined list holds the exact indices expected, with any separator written at the width the
// result ends up with.
struct JoinCase
{
	PrimitiveType type;
	std::vector<unsigned> first;
	std::vector<unsigned> second;
	std::vector<unsigned> joined;
};

void check_joins(const std::vector<JoinCase>& cases)
{
	for(const JoinCase& c: cases)
	{
		Batch a = make(c.type, c.first);
		a.append(make(c.type, c.second));
		// Reading through indices makes the comparison independent of the stored width, yet a
		// separator of the wrong width still shows as a different number.
		EXPECT_EQ(c.joined, indices(a)) << "type " << int(c.type) << ", first of " << c.first.size();
	}
}

// Runs of primitives appended in one call give what appending them one at a time gives:
// joins, a shorter last run, widening in the middle of the runs.
void check_runs(bool with_restart)
{
	struct Case
	{
		PrimitiveType type;
		std::vector<unsigned> start;
		std::vector<unsigned> list;
		// A run of 0 takes the whole list as one primitive.
		std::size_t run;
	};
	// The first row splits 11 indices into runs of 4, 4 and 3. The fourth has the runs 65533
	// 65534, 65535 65536 and 3 4, so the batch widens with a run already added and another still
	// to come.
	std::vector<Case> cases = {
		{ TRIANGLE_STRIP, { 0, 1, 2 }, { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }, 4 },
		{ TRIANGLE_STRIP, { 0, 1, 2, 3 }, { 4, 5, 6, 7, 8, 9 }, 3 },
		{ TRIANGLE_STRIP, { }, { 3, 4, 5, 6 }, 2 },
		{ TRIANGLE_STRIP, { 0, 1, 2 }, { 65533, 65534, 65535, 65536, 3, 4 }, 2 },
		{ TRIANGLE_STRIP, { 0, 1, 2 }, { 5, 6, 7 }, 0 },
		{ TRIANGLES, { 0, 1, 2 }, { 3, 4, 5, 6, 7, 8 }, 3 },
	};
	// Line strips cannot be joined without restart, so these rows would throw in the other mode.
	if(with_restart)
	{
		cases.push_back({ LINE_STRIP, { 0, 1 }, { 2, 3, 4, 5, 6 }, 2 });
		cases.push_back({ TRIANGLE_FAN, { 0, 1, 2 }, { 3, 4, 5, 6, 7, 8 }, 3 });
	}
	for(const Case& c: cases)
	{
		Batch one_by_one = make(c.type, c.start);
		// The loop below steps by this value and would not advance with a run of 0.
		const std::size_t run = (c.run ? c.run : c.list.size());
		for(std::size_t i=0; i<c.list.size(); i+=run)
			one_by_one.append_primitive(std::vector<unsigned>(c.list.begin()+i, c.list.begin()+std::min(i+run, c.list.size())));
		Batch at_once = make(c.type, c.start);
		at_once.append_primitives(c.list.data(), c.list.size(), c.run);
		EXPECT_EQ(indices(one_by_one), indices(at_once)) << "type " << int(c.type) << ", run " << c.run;
		// The index lists alone would hide a difference in stored width, so the type and the
		// highest index are compared too.
		EXPECT_EQ(one_by_one.get_data_type(), at_once.get_data_type());
		EXPECT_EQ(one_by_one.get_max_index(), at_once.get_max_index());
	}
}

using BatchTest = GLDeviceTest;

} // namespace

TEST_F(BatchTest, WidensAndNarrows)
{
	Batch b(TRIANGLES);
	EXPECT_EQ(UNSIGNED_SHORT, b.get_data_type());
	EXPECT_EQ(0u, b.get_data_size());
	EXPECT_EQ(0u, b.get_max_index());
	EXPECT_EQ(3u, b.get_patch_size());
	EXPECT_EQ(2u, b.get_alignment());

	// 65534 is the largest index that still fits 16 bits, since 65535 is the restart value there.
	b.append(std::vector<unsigned>{ 7, 65534 });
	EXPECT_EQ(UNSIGNED_SHORT, b.get_data_type());
	// Two indices of 2 bytes each.
	EXPECT_EQ(4u, b.get_data_size());
	// As a real index 65535 would collide with the 16-bit restart value, so it forces the wider
	// type, and narrowing is refused further down.
	b.append(65535);
	EXPECT_EQ(UNSIGNED_INT, b.get_data_type());
	EXPECT_EQ(4u, b.get_alignment());
	EXPECT_EQ((std::vector<unsigned>{ 7, 65534, 65535 }), indices(b));
	EXPECT_THROW(b.set_data_type(UNSIGNED_SHORT), invalid_operation);

	Batch c = make(TRIANGLES, { 1, 70000 });
	try
	{
		c.set_data_type(UNSIGNED_SHORT);
		FAIL();
	}
	catch(const invalid_operation& e)
	{
		EXPECT_STREQ("Batch::set_data_type", e.what());
	}
	// A refused conversion must leave the indices as they were.
	EXPECT_EQ((std::vector<unsigned>{ 1, 70000 }), indices(c));
	EXPECT_THROW(c.set_data_type(FLOAT), std::invalid_argument);

	Batch d = make(TRIANGLES, { 3, 65534 });
	d.set_data_type(UNSIGNED_INT);
	// Two indices of 4 bytes each; both fit 16 bits, so the way back is open.
	EXPECT_EQ(8u, d.get_data_size());
	d.set_data_type(UNSIGNED_SHORT);
	EXPECT_EQ((std::vector<unsigned>{ 3, 65534 }), indices(d));
}

TEST_F(BatchTest, RestartIndexFollowsTheWidth)
{
	if(!OpenGLBatch::check_restart(false))
		GTEST_SKIP() << "no primitive restart";
	Batch b = make(TRIANGLE_STRIP, { 0, 1, 2 });
	b.append(make(TRIANGLE_STRIP, { 3, 4, 5 }));
	// The separator does not count as an index. If it did, the maximum would be 65535 and the
	// batch could not be narrowed again below.
	EXPECT_EQ(5u, b.get_max_index());
	b.set_data_type(UNSIGNED_INT);
	EXPECT_EQ((std::vector<unsigned>{ 0, 1, 2, R32, 3, 4, 5 }), indices(b));
	b.set_data_type(UNSIGNED_SHORT);
	EXPECT_EQ((std::vector<unsigned>{ 0, 1, 2, R16, 3, 4, 5 }), indices(b));
	// Widening has to turn the stored 0xFFFF into 0xFFFFFFFF, or the separator would become a
	// reference to vertex 65535.
	b.append(70000);
	EXPECT_EQ((std::vector<unsigned>{ 0, 1, 2, R32, 3, 4, 5, 70000 }), indices(b));
}

TEST_F(BatchTest, JoinsWithRestart)
{
	if(!OpenGLBatch::check_restart(false))
		GTEST_SKIP() << "no primitive restart";
	// Strips and fans get a separator, even in front of the first primitive of an empty batch,
	// while an empty second batch adds nothing. Separate triangles, lines and points are simply
	// put one after the other. In the last row 70000 widens the result, so its separator is the
	// 32-bit one.
	check_joins({
		{ TRIANGLE_STRIP, { 0, 1, 2 }, { 3, 4, 5 }, { 0, 1, 2, R16, 3, 4, 5 } },
		{ LINE_STRIP, { 0, 1 }, { 2, 3 }, { 0, 1, R16, 2, 3 } },
		{ TRIANGLE_FAN, { 0, 1, 2 }, { 3, 4, 5 }, { 0, 1, 2, R16, 3, 4, 5 } },
		{ TRIANGLE_STRIP, { }, { 3, 4, 5 }, { R16, 3, 4, 5 } },
		{ TRIANGLE_STRIP, { 0, 1, 2 }, { }, { 0, 1, 2 } },
		{ TRIANGLES, { 0, 1, 2 }, { 2, 1, 3 }, { 0, 1, 2, 2, 1, 3 } },
		{ LINES, { 0, 1 }, { 1, 2 }, { 0, 1, 1, 2 } },
		{ POINTS, { 4 }, { 5 }, { 4, 5 } },
		{ TRIANGLE_STRIP, { 1, 2, 3 }, { 70000, 4, 5 }, { 1, 2, 3, R32, 70000, 4, 5 } },
	});
	EXPECT_TRUE(make(LINE_STRIP, { 0, 1 }).can_append(LINE_STRIP));
	check_runs(true);
}

TEST_F(BatchTest, JoinKeepsForeignRestartIndices)
{
	// A joined batch's own restarts stay restarts at the new width and never widen it.
	if(!OpenGLBatch::check_restart(false))
		GTEST_SKIP() << "no primitive restart";
	Batch strips = make(TRIANGLE_STRIP, { 0, 1, 2 });
	strips.append(make(TRIANGLE_STRIP, { 3, 4, 5 }));

	Batch narrow = make(TRIANGLE_STRIP, { 6, 7, 8 });
	narrow.append(strips);
	EXPECT_EQ(UNSIGNED_SHORT, narrow.get_data_type());
	// The highest index is 8 although the joined batch brought a 0xFFFF of its own.
	EXPECT_EQ(8u, narrow.get_max_index());
	EXPECT_EQ((std::vector<unsigned>{ 6, 7, 8, R16, 0, 1, 2, R16, 3, 4, 5 }), indices(narrow));

	// The first batch is already 32 bits wide, so the separator inside the narrow one has to be
	// translated while it is copied.
	Batch wide = make(TRIANGLE_STRIP, { 70000, 1, 2 });
	wide.append(strips);
	EXPECT_EQ((std::vector<unsigned>{ 70000, 1, 2, R32, 0, 1, 2, R32, 3, 4, 5 }), indices(wide));
}

TEST(BatchNoRestart, JoinsWithDegenerateTriangles)
{
	QOR_SKIP_UNLESS_OWN_PROCESS();
	// The variable is set before the device is created, and the assertion below confirms that
	// restart is really off. The test makes its own device for that reason instead of using the
	// fixture.
	QorTest::ScopedEnv env("QORGL_DISABLE_EXTENSIONS", "GL_QOR_primitive_restart");
	Qor::Graphics::Display display;
	Qor::Graphics::Window window(display, 64, 64);
	Device device(window);
	ASSERT_FALSE(OpenGLBatch::check_restart(false));

	// Strips are bridged by repeating the last index and the next first one. Triangles in a strip
	// alternate their winding, so the second strip must begin at an even position: after 3 indices
	// the 3 is added twice as a bridge, after 4 indices the 4 once, and in both rows the second
	// strip proper starts at position 6.
	check_joins({
		{ TRIANGLE_STRIP, { 0, 1, 2 }, { 3, 4, 5 }, { 0, 1, 2, 2, 3, 3, 3, 4, 5 } },
		{ TRIANGLE_STRIP, { 0, 1, 2, 3 }, { 4, 5, 6 }, { 0, 1, 2, 3, 3, 4, 4, 5, 6 } },
		{ TRIANGLE_STRIP, { }, { 4, 5, 6 }, { 4, 5, 6 } },
		{ PATCHES, { 0, 1, 2 }, { 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 } },
		{ TRIANGLES, { 0, 1, 2 }, { 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 } },
	});
	check_runs(false);

	Batch strip = make(LINE_STRIP, { 0, 1 });
	EXPECT_FALSE(strip.can_append(LINE_STRIP));
	EXPECT_TRUE(make(TRIANGLE_STRIP, { 0 }).can_append(TRIANGLE_STRIP));
	// An empty line strip is refused as well, so the outcome does not depend on what the other
	// batch holds.
	for(const std::vector<unsigned>& other: { std::vector<unsigned>{ 2, 3 }, std::vector<unsigned>{ } })
	{
		try
		{
			strip.append(make(LINE_STRIP, other));
			ADD_FAILURE();
		}
		catch(const unsupported_extension& e)
		{
			EXPECT_STREQ("GL_QOR_primitive_restart", e.what());
		}
	}
	// Neither refused append may leave anything behind.
	EXPECT_EQ((std::vector<unsigned>{ 0, 1 }), indices(strip));

	// A mesh keeps line strips apart then.
	Mesh mesh(VERTEX2);
	mesh.add_batch(make(LINE_STRIP, { 0, 1 }));
	mesh.add_batch(make(LINE_STRIP, { 1, 2 }));
	EXPECT_EQ(2u, mesh.get_batches().size());
}

TEST_F(BatchTest, Refusals)
{
	Batch tris(TRIANGLES);
	Batch patches(PATCHES);
	// Each call is paired with the message its exception must carry.
	struct Case { const char* name; std::function<void()> call; const char* text; };
	const Case cases[] =
	{
		{ "patch size of triangles", [&]{ tris.set_patch_size(4); }, "Batch::set_patch_size" },
		{ "patch size 0", [&]{ patches.set_patch_size(0); }, "Batch::set_patch_size" },
		{ "other type", [&]{ tris.append(make(LINES, { 0, 1 })); }, "Batch::append" },
		{ "index type", [&]{ tris.set_data_type(UNSIGNED_BYTE); }, "Batch::set_data_type" },
	};
	for(const Case& c: cases)
	{
		try
		{
			c.call();
			ADD_FAILURE() << c.name;
		}
		catch(const std::logic_error& e)
		{
			EXPECT_STREQ(c.text, e.what()) << c.name;
		}
	}
	// Triangles have a fixed patch size, so the call itself is invalid, whereas for patches just
	// the value 0 is.
	EXPECT_THROW(tris.set_patch_size(4), invalid_operation);
	EXPECT_THROW(patches.set_patch_size(0), std::invalid_argument);
	patches.set_patch_size(4);
	EXPECT_EQ(4u, patches.get_patch_size());
	// The refused append of lines has added no data.
	EXPECT_EQ(0u, tris.get_data_size());
}

TEST_F(BatchTest, Loader)
{
	Batch b(PATCHES);
	Batch::Loader loader(b);
	// Repeated statements add to the batch, and one without values is accepted and adds nothing.
	// The patch size may change between them.
	QorTest::load_text(loader, "indices 0 1 2; indices; patch_size 4; indices 3;");
	EXPECT_EQ((std::vector<unsigned>{ 0, 1, 2, 3 }), indices(b));
	EXPECT_EQ(4u, b.get_patch_size());
	// The same loader is used again, and a fraction is not accepted as an index.
	EXPECT_THROW(QorTest::load_text(loader, "indices 1 2.5;"), Qor::DataFile::data_error);
}

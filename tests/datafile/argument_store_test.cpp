/*
 * Checks how statement arguments are laid out in one buffer, how such buffers are copied, and how
 * loader actions read them. A StatementInfo computes the offsets from the signature, an
 * ArgumentStore holds values by that layout, and the actions convert them to the parameter or
 * member type. The actions are executed directly here, without a parser.
 */
#include <cstdint>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "datafile/argument_store.h"
#include "datafile/object_loader.h"
#include "tests/datafile/toy_loaders.h"

using namespace Qor::DataFile;

TEST(ArgumentStore, Layout)
{
	struct Case
	{
		const char* signature;
		std::vector<std::size_t> offsets;
		std::size_t size;
	};
	const std::size_t str = sizeof(std::string);
	// Numbers are packed without padding: in "fbbi" the float fills bytes 0 to 7, the bools take 8
	// and 9, and the integer starts at 10 and ends at 18. In "ibe" the string would start at 9 and
	// is moved up to 16.
	const Case cases[] =
	{
		{ "", { }, 0 },
		{ "bi", { 0, 1 }, 9 },
		{ "fbbi", { 0, 8, 9, 10 }, 18 },
		{ "sf", { 0, str }, str+8 },
		// Strings are objects and keep their alignment.
		{ "bs", { 0, 8 }, 8+str },
		{ "ibe", { 0, 8, 16 }, 16+str },
	};
	for(const Case& c: cases)
	{
		StatementInfo info("kw", c.signature);
		EXPECT_EQ(c.offsets, info.arg_offsets) << c.signature;
		EXPECT_EQ(c.size, info.args_size) << c.signature;
	}
}

TEST(ArgumentStore, CopyAndAssign)
{
	StatementInfo info("kw", "bsi");
	ArgumentStore store(info);
	store.set(0, true);
	// A string this long has its own heap memory, so a copy made byte by byte would share it with
	// the original.
	store.get_string(1) = std::string(100, 'x');
	store.set<std::int64_t>(2, -5);

	ArgumentStore copy(store);
	store.get_string(1) = "changed";
	EXPECT_TRUE(copy.get<bool>(0));
	EXPECT_EQ(std::string(100, 'x'), copy.get<std::string>(1));
	EXPECT_EQ(-5, copy.get<std::int64_t>(2));

	copy = store;
	EXPECT_EQ("changed", copy.get<std::string>(1));

	// Has the same keyword and signature but is another StatementInfo object, and that alone makes
	// the assignment below fail.
	StatementInfo other("kw", "bsi");
	ArgumentStore different(other);
	EXPECT_THROW(different = store, std::invalid_argument);
}

namespace {

struct Target
{
	float f = 0;
	long i = 0;
	std::string s;
	QorTest::Shape shape = QorTest::Shape::ROUND;
	std::vector<int> all;

	class Loader: public ObjectLoader<Target>
	{
	public:
		explicit Loader(Target& t): ObjectLoader<Target>(t) { }
		void many(const std::vector<int>& v) { obj.all = v; }
		void pair(float a, const Symbol& b) { obj.f = a; obj.s = b.name; }
	};
};

} // namespace

// The actions read the argument buffer of direct loading with the same conversions as statements.
TEST(ArgumentStore, DirectExecution)
{
	Target t;
	Target::Loader ldr(t);

	StatementInfo ints("kw", "iii");
	ArgumentStore three(ints);
	// Fills the store with 1, 2 and 3.
	for(unsigned k=0; k<3; ++k)
		three.set<std::int64_t>(k, k+1);
	LoaderFunc1<Target::Loader, const std::vector<int>&> many(&Target::Loader::many);
	EXPECT_EQ("i*", many.get_signature());
	many.execute(ldr, three);
	EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), t.all);

	LoadValue1<Target, float> to_float(&Target::f);
	// Takes the first of the three integers and converts it to float, which gives 1.
	to_float.execute(ldr, three);
	EXPECT_EQ(1.0f, t.f);

	StatementInfo fe("kw", "fe");
	ArgumentStore pair_args(fe);
	pair_args.set(0, 2.5);
	pair_args.get_string(1) = "SQUARE";
	LoaderFuncN<Target::Loader, float, const Symbol&> pair(&Target::Loader::pair);
	pair.execute(ldr, pair_args);
	EXPECT_EQ(2.5f, t.f);
	EXPECT_EQ("SQUARE", t.s);

	StatementInfo e("kw", "e");
	ArgumentStore sym(e);
	sym.get_string(0) = "SQUARE";
	// The stored text is turned into the enumeration value on the way to the member.
	LoadValue1<Target, QorTest::Shape>(&Target::shape).execute(ldr, sym);
	EXPECT_EQ(QorTest::Shape::SQUARE, t.shape);
}

/*
 * Registers two types that only have a name under various keywords and invokes them through an
 * action that appends "keyword=type" to a list. The list therefore shows which type an invocation
 * reached and in what order. Failures are compared by their message text.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/type_registry.h"

namespace {

using Calls = std::vector<std::string>;

struct Circle { static const char* name() { return "Circle"; } };
struct Square { static const char* name() { return "Square"; } };

struct Record
{
	template<typename T>
	void operator()(const std::string& keyword, Calls& calls) const
	{
		calls.push_back(keyword+"="+T::name());
	}
};

using Registry = Qor::TypeRegistry<Record, Calls&>;

// Gives the message of the key_error raised by registering Square or by invoking the keyword, or
// "no error" if neither throws.
std::string key_error_text(Registry& reg, const std::string& keyword, bool add)
{
	Calls calls;
	try
	{
		if(add)
			reg.add_type<Square>(keyword);
		else
			reg.invoke(keyword, calls);
	}
	catch(const Qor::key_error& e)
	{
		return e.what();
	}
	return "no error";
}

} // namespace

TEST(TypeRegistry, InvokeByKeywordAndKeyErrors)
{
	Registry reg;
	reg.add_type<Circle>("circle");
	reg.add_type<Square>("square");

	Calls calls;
	reg.invoke("square", calls);
	reg.invoke("circle", calls);
	EXPECT_EQ((Calls{ "square=Square", "circle=Circle" }), calls);

	// A second registration is refused and leaves the first one in place.
	EXPECT_EQ("\"circle\"", key_error_text(reg, "circle", true));
	calls.clear();
	reg.invoke("circle", calls);
	EXPECT_EQ((Calls{ "circle=Circle" }), calls);

	// Keywords compare byte-wise: case matters, and the message escapes the keyword.
	EXPECT_EQ("\"Circle\"", key_error_text(reg, "Circle", false));
	EXPECT_EQ("\"tab\\there\"", key_error_text(reg, "tab\there", false));
	EXPECT_EQ("\"\"", key_error_text(reg, "", false));
}

TEST(TypeRegistry, InvokeEachInByteOrder)
{
	Registry reg;
	Calls calls;
	// An empty registry is no error for invoke_each(), unlike an unknown keyword for invoke().
	reg.invoke_each(calls);
	EXPECT_TRUE(calls.empty());

	reg.add_type<Circle>("b");
	reg.add_type<Square>("\xe9");
	reg.add_type<Circle>("a");
	reg.add_type<Square>("B");
	reg.add_type<Circle>("ab");
	reg.invoke_each(calls);
	// Bytes compare as unsigned: B is 0x42, a is 0x61, b is 0x62, and 0xE9 comes last, where a
	// signed char would put it first. A prefix precedes the longer keyword, so a comes before ab.
	EXPECT_EQ((Calls{ "B=Square", "a=Circle", "ab=Circle", "b=Circle", "\xe9=Square" }), calls);
}

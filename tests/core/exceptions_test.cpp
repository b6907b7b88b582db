/*
 * Checks the message texts, error codes and base classes of the exceptions, along with type name
 * demangling and the non-copyable base. The classes are mostly constructed directly and queried,
 * without being thrown.
 */
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "core/non_copyable.h"

namespace {

struct Unprintable
{ };

// Makes conversion to text fail, so key_error has to put a placeholder in its message instead of
// letting this exception escape from its constructor.
void operator<<(Qor::ConversionBuffer&, const Unprintable&)
{
	throw Qor::lexical_error("no text");
}

} // namespace

TEST(Exceptions, KeyError)
{
	// Unprintable bytes appear in octal: 0xc8 is 200, or 3*64+1*8+0, hence \310.
	EXPECT_STREQ("\"a\\tb\\\"c\\310\"", Qor::key_error(std::string("a\tb\"c\xc8")).what());
	EXPECT_STREQ("unsigned int(5)", Qor::key_error(5u).what());
	std::string unprintable = Qor::key_error(Unprintable()).what();
	EXPECT_NE(std::string::npos, unprintable.find("Unprintable(<cannot display value>)")) << unprintable;
}

TEST(Exceptions, TypeMismatch)
{
	// The long name is how libstdc++ spells std::string, so this expectation is tied to that
	// library.
	EXPECT_STREQ("expected: int\nactual: std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
		Qor::type_mismatch(typeid(int), typeid(std::string)).what());
}

TEST(Exceptions, SystemError)
{
	errno = 0;
	ASSERT_EQ(-1, open("/nonexistent/qor-file", O_RDONLY));
	// Code -1 takes the text from errno but is itself kept as the code, so the exception must be
	// built before another call changes errno.
	Qor::system_error from_errno("open(/nonexistent/qor-file)", -1);
	EXPECT_EQ(std::string("open(/nonexistent/qor-file): ")+std::strerror(ENOENT), from_errno.what());
	EXPECT_EQ(-1, from_errno.get_error_code());

	Qor::system_error with_code("nanosleep", EINVAL);
	EXPECT_EQ(std::string("nanosleep: ")+std::strerror(EINVAL), with_code.what());
	EXPECT_EQ(EINVAL, with_code.get_error_code());

	Qor::system_error with_reason("getpwuid_r", "no such user");
	EXPECT_STREQ("getpwuid_r: no such user", with_reason.what());
	// With a reason in words there is no code, which INT_MIN marks.
	EXPECT_EQ(INT_MIN, with_reason.get_error_code());
}

TEST(Exceptions, Hierarchy)
{
	EXPECT_THROW(throw Qor::already_called("Thread::launch"), Qor::invalid_state);
	EXPECT_THROW(throw Qor::already_called("Thread::launch"), std::logic_error);
	EXPECT_THROW(throw Qor::usage_error("bad"), std::runtime_error);
	EXPECT_THROW(throw Qor::format_mismatch("x"), Qor::lexical_error);

	Qor::usage_error usage("Unknown option", "Usage: prog");
	EXPECT_EQ("Usage: prog", usage.get_help());
	EXPECT_EQ("", Qor::usage_error("x").get_help());

	EXPECT_FALSE(std::is_copy_constructible_v<Qor::NonCopyable>);
	EXPECT_FALSE(std::is_copy_assignable_v<Qor::NonCopyable>);
	// Text that is no mangled name comes back unchanged.
	EXPECT_EQ("garbage", Qor::Debug::demangle("garbage"));
	EXPECT_EQ("int", Qor::Debug::demangle("i"));
}

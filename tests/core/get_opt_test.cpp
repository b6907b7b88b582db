/*
 * Feeds word lists to the command-line parser and checks what it stores, the help and usage text
 * it builds and the errors it throws. Options and arguments are bound to variables of the test, so
 * these must outlive each run, and a test reads them once parse returns. parse turns words into an
 * argv; parse_error does the same but expects a usage_error and hands it back for its message and
 * help to be compared. Parsers keep state between runs, so cases that must not affect each other
 * build their own.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/exceptions.h"
#include "core/get_opt.h"

using Qor::GetOpt;
using Words = std::vector<std::string>;

namespace {

// Runs the parser on "prog" followed by words.
void parse(GetOpt& getopt, const Words& words)
{
	// The parser takes char pointers, so the words are copied into strings that stay alive and
	// writable for the whole call.
	std::vector<std::string> storage = words;
	// The name goes in before any pointer is taken, since inserting moves the strings and would
	// leave earlier pointers dangling.
	storage.insert(storage.begin(), "prog");
	std::vector<char*> argv;
	for(std::string& s: storage)
		argv.push_back(&s[0]);
	// As in main, a null pointer ends argv and is not part of the count passed below.
	argv.push_back(nullptr);
	getopt(storage.size(), argv.data());
}

// The parser's usage_error, or a failure when none was thrown.
Qor::usage_error parse_error(GetOpt& getopt, const Words& words)
{
	try
	{
		parse(getopt, words);
	}
	catch(const Qor::usage_error& e)
	{
		return e;
	}
	// ADD_FAILURE records the failure but does not leave the function, so a placeholder error is
	// still needed as the result. Exceptions of other types pass through to the test.
	ADD_FAILURE() << "no usage_error";
	return Qor::usage_error("", "");
}

// A list store collecting every value; the system has none of its own.
class ListStore: public GetOpt::Store
{
private:
	// Held by reference, so the vector must outlive every parse that uses the store.
	std::vector<std::string>& target;

public:
	explicit ListStore(std::vector<std::string>& t): target(t) { }
	// The clone refers to the same vector, which is why a temporary ListStore passed to
	// add_argument still fills the caller's list.
	std::unique_ptr<Store> clone() const override { return std::make_unique<ListStore>(target); }
	bool is_list() const override { return true; }
	// Called without text there is nothing to collect, so the list stays as it is.
	void store() override { }
	void store(const std::string& text) override { target.push_back(text); }
};

// The launcher's options, which the demo parses.
struct LauncherOptions
{
	// The constructor binds this parser to the fields below, so one object's parse fills that
	// object only.
	GetOpt getopt;
	std::string fullscreen;
	std::string windowed;
	bool no_music = false;
	float fps = 0;
	bool no_vsync = false;

	LauncherOptions()
	{
		getopt.add_option('f', "fullscreen", fullscreen, GetOpt::REQUIRED_ARGUMENT).set_help("Run full screen", "SIZE");
		getopt.add_option('w', "windowed", windowed, GetOpt::REQUIRED_ARGUMENT).set_help("Run in a window", "SIZE");
		// A short name of 0 means the option has none, and usage then shows just the long form.
		getopt.add_option(0, "no-music", no_music, GetOpt::NO_ARGUMENT).set_help("Silence");
		getopt.add_option(0, "fps", fps, GetOpt::REQUIRED_ARGUMENT).set_help("Fixed frame rate", "NUM");
		getopt.add_option(0, "no-vsync", no_vsync, GetOpt::NO_ARGUMENT);
	}
};

// Must match the constructor above: declaration order after the built-in --help, with the set_help
// placeholder as the value's name.
const char* launcher_usage =
	"Usage: prog [--help] [-f|--fullscreen=SIZE] [-w|--windowed=SIZE] [--no-music] [--fps=NUM] [--no-vsync]";

} // namespace

TEST(GetOpt, HelpTextWithShortNames)
{
	GetOpt getopt;
	std::string size;
	getopt.add_option('f', "fullscreen", size, GetOpt::REQUIRED_ARGUMENT).set_help("Full screen", "SIZE");
	// Help is delivered as a usage_error too: the heading is its message and the text comes from
	// get_help.
	Qor::usage_error e = parse_error(getopt, { "--help" });
	EXPECT_STREQ("Help for prog:", e.what());
	// Since one option has a short name, --help is indented by four more columns, the width of
	// "-f, ". Descriptions start two spaces after the longest label.
	EXPECT_EQ("\nUsage:\n  prog [options]\n\n"
		"Options:\n"
		"      --help             Displays this help\n"
		"  -f, --fullscreen=SIZE  Full screen\n", e.get_help());
}

TEST(GetOpt, HelpTextWithoutShortNamesAndWithArguments)
{
	GetOpt getopt;
	std::string level, in, out;
	getopt.add_option(0, "level", level, GetOpt::OPTIONAL_ARGUMENT).set_help("How much");
	getopt.add_argument("input-file", in, GetOpt::REQUIRED_ARGUMENT).set_help("Read this");
	getopt.add_argument("out", out, GetOpt::OPTIONAL_ARGUMENT);
	// No option has a short name, so that indent is gone. Options and arguments share one column:
	// "--level[=ARG]" has 13 characters, so descriptions start after 15, and <out>, having no
	// help, ends in that padding.
	EXPECT_EQ("Options:\n"
		"  --help         Displays this help\n"
		"  --level[=ARG]  How much\n"
		"\nArguments:\n"
		"  <input-file>   Read this\n"
		"  <out>          \n", getopt.get_help());
	EXPECT_EQ("cmd [--help] [--level[=ARG]] <input-file> [<out>]", getopt.get_usage("cmd", false));
	EXPECT_EQ("cmd [options] <input-file> [<out>]", getopt.get_usage("cmd", true));
}

TEST(GetOpt, ShortOptionRuns)
{
	GetOpt getopt;
	bool a = false, b = false, c = false;
	std::string f;
	getopt.add_option('a', "aa", a, GetOpt::NO_ARGUMENT);
	getopt.add_option('b', "bb", b, GetOpt::NO_ARGUMENT);
	getopt.add_option('c', "cc", c, GetOpt::NO_ARGUMENT);
	getopt.add_option('f', "ff", f, GetOpt::REQUIRED_ARGUMENT);

	parse(getopt, { "-abc" });
	EXPECT_TRUE(a && b && c);
	parse(getopt, { "-fVALUE" });
	EXPECT_EQ("VALUE", f);

	std::string rest;
	getopt.add_argument("rest", rest, GetOpt::OPTIONAL_ARGUMENT);
	// f ends its run without a value and takes the next word, X. The lone dash is skipped, so
	// "pos" is the first positional word.
	parse(getopt, { "-af", "X", "-", "pos" });
	EXPECT_EQ("X", f);
	EXPECT_EQ("pos", rest);
}

TEST(GetOpt, Values)
{
	LauncherOptions lo;
	// A required value is the next word whatever it looks like.
	parse(lo.getopt, { "--fullscreen", "--windowed", "-w", "-f", "--fps=25.5" });
	// --fullscreen consumed "--windowed" as its value, so -w is the next option read and takes
	// "-f" in the same way.
	EXPECT_EQ("--windowed", lo.fullscreen);
	EXPECT_EQ("-f", lo.windowed);
	EXPECT_FLOAT_EQ(25.5f, lo.fps);

	// An equals sign with nothing after it counts as a value, so the earlier "--windowed" is
	// replaced by an empty string.
	parse(lo.getopt, { "--fullscreen=", "--no-music" });
	EXPECT_EQ("", lo.fullscreen);
	EXPECT_TRUE(lo.no_music);
	EXPECT_FALSE(lo.no_vsync);

	// An optional value is never taken from the next word.
	GetOpt getopt;
	std::string level = "unset", word;
	getopt.add_option('l', "level", level, GetOpt::OPTIONAL_ARGUMENT);
	getopt.add_argument("word", word, GetOpt::OPTIONAL_ARGUMENT);
	// --level comes without a value, so its variable keeps "unset" and "high" is left for the
	// positional argument.
	parse(getopt, { "--level", "high" });
	EXPECT_EQ("unset", level);
	EXPECT_EQ("high", word);
	parse(getopt, { "-l2" });
	EXPECT_EQ("2", level);
}

TEST(GetOpt, Errors)
{
	struct Case { Words words; const char* message; };
	// Messages name the option as it was typed, short or long, without any attached value. In the
	// last case the unknown option comes before --help, so the error wins.
	const Case cases[] = {
		{ { "--bogus" }, "Unknown option --bogus" },
		{ { "--bogus=1" }, "Unknown option --bogus" },
		{ { "-x" }, "Unknown option -x" },
		{ { "-f", "x", "-y" }, "Unknown option -y" },
		{ { "--fullscreen" }, "--fullscreen requires an argument" },
		{ { "-f" }, "-f requires an argument" },
		{ { "--no-music=yes" }, "--no-music takes no argument" },
		{ { "--fps=" }, "Invalid argument for --fps (conversion of '' to floating-point)" },
		{ { "--fps", "fast" }, "Invalid argument for --fps (conversion of 'fast' to floating-point)" },
		{ { "-x", "--help" }, "Unknown option -x" },
	};
	for(const Case& c: cases)
	{
		// A fresh object per case keeps one failed parse from influencing the next.
		LauncherOptions lo;
		Qor::usage_error e = parse_error(lo.getopt, c.words);
		EXPECT_STREQ(c.message, e.what()) << c.words[0];
		EXPECT_EQ(launcher_usage, e.get_help()) << c.words[0];
	}

	// After --help an error yields the help instead.
	LauncherOptions lo;
	Qor::usage_error e = parse_error(lo.getopt, { "--help", "-x" });
	EXPECT_STREQ("Help for prog:", e.what());
	// Position 0 means the help starts with this text; the rest is not compared.
	EXPECT_EQ(0u, e.get_help().find("\nUsage:\n  prog [options]\n\nOptions:\n      --help "));
}

TEST(GetOpt, DoubleDashEndsOptions)
{
	GetOpt getopt;
	bool flag = false;
	std::vector<std::string> words;
	getopt.add_option('a', "all", flag, GetOpt::NO_ARGUMENT);
	getopt.add_argument("words", ListStore(words), GetOpt::REQUIRED_ARGUMENT);
	// Only the first "--" is a separator. Everything after it is positional, including --help and
	// the second "--".
	parse(getopt, { "x", "--", "-a", "--help", "--" });
	EXPECT_FALSE(flag);
	EXPECT_EQ((Words{ "x", "-a", "--help", "--" }), words);
}

TEST(GetOpt, Arguments)
{
	std::vector<std::string> list;
	std::string first, last;
	int count = 0;
	GetOpt getopt;
	getopt.add_argument("first", first, GetOpt::REQUIRED_ARGUMENT);
	getopt.add_argument("files", ListStore(list), GetOpt::REQUIRED_ARGUMENT);
	getopt.add_argument("last", last, GetOpt::REQUIRED_ARGUMENT);
	// A list argument is marked with dots after its name.
	EXPECT_EQ("p [options] <first> <files> ... <last>", getopt.get_usage("p", true));

	// The single arguments around the list take one word each, "a" and "d", and the list gets what
	// lies between.
	parse(getopt, { "a", "b", "c", "d" });
	EXPECT_EQ("a", first);
	EXPECT_EQ((Words{ "b", "c" }), list);
	EXPECT_EQ("d", last);

	// Positional words accumulate over parses, so each case gets a fresh parser.
	auto required = [&](const Words& words){
		GetOpt g;
		g.add_argument("first", first, GetOpt::REQUIRED_ARGUMENT);
		g.add_argument("files", ListStore(list), GetOpt::REQUIRED_ARGUMENT);
		g.add_argument("last", last, GetOpt::REQUIRED_ARGUMENT);
		return std::string(parse_error(g, words).what());
	};
	// Two words are used up by first and last, which leaves none for files. With no words at all,
	// the first declared argument is reported.
	EXPECT_EQ("files is required", required({ "a", "d" }));
	EXPECT_EQ("first is required", required({ }));

	GetOpt bad_number;
	bad_number.add_argument("count", count, GetOpt::REQUIRED_ARGUMENT);
	EXPECT_STREQ("Invalid count (conversion of 'x' to integer (base-10))", parse_error(bad_number, { "x" }).what());
	GetOpt numbers;
	numbers.add_argument("count", count, GetOpt::REQUIRED_ARGUMENT);
	// Without a list argument, words beyond the declared ones are dropped without an error.
	parse(numbers, { "7", "ignored", "too" });
	EXPECT_EQ(7, count);

	// Nothing declared: positional words are ignored.
	GetOpt none;
	EXPECT_NO_THROW(parse(none, { "stray" }));
}

TEST(GetOpt, Declarations)
{
	GetOpt getopt;
	std::string s;
	std::vector<std::string> list;
	EXPECT_THROW(getopt.add_option('x', "", s, GetOpt::NO_ARGUMENT), std::invalid_argument);
	// A list store is refused for an option with an optional value.
	EXPECT_THROW(getopt.add_option('x', "x", ListStore(list), GetOpt::OPTIONAL_ARGUMENT), std::invalid_argument);
	EXPECT_THROW(getopt.add_argument("a", s, GetOpt::NO_ARGUMENT), std::invalid_argument);

	GetOpt after_optional;
	after_optional.add_argument("a", s, GetOpt::OPTIONAL_ARGUMENT);
	// After an optional argument only further optional single ones are accepted; a required one or
	// a list is refused.
	EXPECT_THROW(after_optional.add_argument("b", s, GetOpt::REQUIRED_ARGUMENT), std::invalid_argument);
	EXPECT_THROW(after_optional.add_argument("b", ListStore(list), GetOpt::OPTIONAL_ARGUMENT), std::invalid_argument);
	EXPECT_NO_THROW(after_optional.add_argument("b", s, GetOpt::OPTIONAL_ARGUMENT));

	GetOpt after_list;
	after_list.add_argument("a", ListStore(list), GetOpt::OPTIONAL_ARGUMENT);
	// After a list only required single arguments may follow, so the words at the end can be
	// assigned without doubt.
	EXPECT_THROW(after_list.add_argument("b", s, GetOpt::OPTIONAL_ARGUMENT), std::invalid_argument);
	EXPECT_THROW(after_list.add_argument("b", ListStore(list), GetOpt::REQUIRED_ARGUMENT), std::invalid_argument);
	EXPECT_NO_THROW(after_list.add_argument("b", s, GetOpt::REQUIRED_ARGUMENT));

	// Redeclaring a name replaces the option and moves it last.
	bool h = false;
	std::string a, b;
	getopt.add_option('a', "alpha", a, GetOpt::REQUIRED_ARGUMENT);
	getopt.add_option(0, "help", h, GetOpt::NO_ARGUMENT);
	// Taking over the short name 'a' removes alpha altogether, long name included. The usage below
	// also shows that the refused declarations left nothing behind.
	getopt.add_option('a', "beta", b, GetOpt::REQUIRED_ARGUMENT);
	EXPECT_EQ("p [--help] [-a|--beta=ARG]", getopt.get_usage("p", false));
	// The redeclared --help is a plain flag: it sets h and parsing goes on, with no usage_error.
	parse(getopt, { "--help", "-a", "1" });
	EXPECT_TRUE(h);
	EXPECT_EQ("", a);
	EXPECT_EQ("1", b);
}

TEST(GetOpt, Counts)
{
	GetOpt getopt;
	bool verbose = false;
	unsigned counter = 0;
	GetOpt::Option& opt = getopt.add_option('v', "verbose", verbose, GetOpt::NO_ARGUMENT).set_counter(counter);
	// Each occurrence counts, two in "-vv" and one in the long form, and the external counter
	// agrees with get_count.
	parse(getopt, { "-vv", "--verbose" });
	EXPECT_EQ(3u, counter);
	EXPECT_EQ(3u, opt.get_count());

	// A failed store still counts.
	float f = 1;
	GetOpt::Option& fo = getopt.add_option(0, "f", f, GetOpt::REQUIRED_ARGUMENT);
	// The conversion fails, so f keeps its 1 although the option was seen.
	parse_error(getopt, { "--f=x" });
	EXPECT_EQ(1u, fo.get_count());
	EXPECT_EQ(1.0f, f);
}

TEST(GetOpt, MissingCommandName)
{
	GetOpt getopt;
	// Two null entries, so a count of 0 and a count of 1 both find a null command name; neither
	// may throw.
	char* argv[] = { nullptr, nullptr };
	try
	{
		getopt(0, argv);
		getopt(1, argv);
	}
	catch(const std::exception& e)
	{
		ADD_FAILURE() << e.what();
	}
}

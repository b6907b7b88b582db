/*
 * Checks the path class, which keeps its text in a normal form, and the functions built on it:
 * joining, subpaths, splitting, extensions, relative paths and ordering. Tables of inputs and
 * expected texts cover the rules one by one. A last test compares thousands of random inputs with
 * Python's normpath, adjusted for the differences in the normal form. The expected results are
 * mostly compared as strings, so the equality operator is tested apart from them.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>
#include "core/fs/path.h"

using Qor::FS::Path;
using Strings = std::vector<std::string>;

namespace {

Strings forward(const Path& p)
{
	Strings out;
	for(auto i = p.begin(); i!=p.end(); ++i)
		out.push_back(*i);
	return out;
}

// Steps back before reading, because the end iterator refers to no component, and inserts at the
// front so that the result comes out in forward order.
Strings backward(const Path& p)
{
	Strings out;
	for(auto i = p.end(); i!=p.begin(); )
	{
		--i;
		out.insert(out.begin(), *i);
	}
	return out;
}

} // namespace

TEST(Path, NormalForm)
{
	// The inputs of a row share one normal form. A relative path starts with "." unless it starts
	// with "..", a backslash separates like a slash, and ".." at the root is dropped. In
	// "a/../../b/../.." a and b cancel out, leaving "../..".
	struct Row { Strings inputs; std::string text; Strings components; };
	const Row rows[] = {
		{ { "" }, "", {} },
		{ { ".", "./", ".//." }, ".", { "." } },
		{ { ".." }, "..", { ".." } },
		{ { "/", "//", "/.", "/..", "\\" }, "/", { "/" } },
		{ { "/../a", "\\a", "//a//" }, "/a", { "/", "a" } },
		{ { "a", "a/", "./a" }, "./a", { ".", "a" } },
		{ { "a//b", "a/./b", "a\\b", "./a/b/." }, "./a/b", { ".", "a", "b" } },
		{ { "a/../b" }, "./b", { ".", "b" } },
		{ { "a/.." }, ".", { "." } },
		{ { "a/../..", "../a/..", "x/y/../../.." }, "..", { ".." } },
		{ { "../..", "a/../../b/../.." }, "../..", { "..", ".." } },
		{ { "../x" }, "../x", { "..", "x" } },
		{ { "..x" }, "./..x", { ".", "..x" } },
		{ { "..." }, "./...", { ".", "..." } },
		{ { ".hidden" }, "./.hidden", { ".", ".hidden" } },
		{ { "C:\\dir\\f.txt" }, "./C:/dir/f.txt", { ".", "C:", "dir", "f.txt" } },
		{ { "/usr/bin/" }, "/usr/bin", { "/", "usr", "bin" } },
		{ { "/a/b/../../..", "/a/.." }, "/", { "/" } },
		{ { "/a/b/.." }, "/a", { "/", "a" } },
	};
	for(const Row& row: rows)
		for(const std::string& in: row.inputs)
		{
			SCOPED_TRACE("input \""+in+"\"");
			Path p(in);
			EXPECT_EQ(row.text, p.str());
			EXPECT_EQ(row.text.empty(), p.empty());
			// Reading index 0 of an empty string is allowed and yields the null character, so the
			// empty path counts as relative.
			EXPECT_EQ(row.text[0]=='/', p.is_absolute());
			EXPECT_EQ(row.components, forward(p));
			EXPECT_EQ(row.components, backward(p));
			const int n = static_cast<int>(row.components.size());
			// Stops here on a wrong count, since the loop below indexes the path by the expected
			// one.
			ASSERT_EQ(n, p.size());
			for(int i=0; i<n; ++i)
			{
				EXPECT_EQ(row.components[i], p[i]);
				// Negative indices count from the end: with three components, p[-3] is the first,
				// and the valid range is -3 to 2.
				EXPECT_EQ(row.components[i], p[i-n]);
			}
			EXPECT_THROW(p[n], std::invalid_argument);
			EXPECT_THROW(p[-n-1], std::invalid_argument);
			// The normal form reads back as itself.
			EXPECT_EQ(row.text, Path(p.str()).str());
		}
}

TEST(Path, IndexErrorText)
{
	try
	{
		// The root is a component too, so "/a/b" has three and 3 is the first index past the end.
		Path("/a/b")[3];
		FAIL();
	}
	catch(const std::invalid_argument& e)
	{
		EXPECT_STREQ("Path::operator[]", e.what());
	}
}

TEST(Path, Join)
{
	// An absolute right side replaces the left one, and an empty side changes nothing. Leading
	// ".." components eat into the left side: "a/b" joined with "../../.." uses up both names and
	// leaves "..".
	struct Row { const char* left; const char* right; const char* joined; };
	const Row rows[] = {
		{ "a", "b", "./a/b" },
		{ "/a", "b", "/a/b" },
		{ "a", "/b", "/b" },
		{ "", "a", "./a" },
		{ "a", "", "./a" },
		{ "", "", "" },
		{ "", ".", "." },
		{ ".", "..", ".." },
		{ "./a", "..", "." },
		{ "/", "..", "/" },
		{ "a/b", "../../..", ".." },
		{ "..", "a", "../a" },
		{ "..", "../a", "../../a" },
		{ "/x/y", "./z/../w", "/x/y/w" },
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(std::string(row.left)+" / "+row.right);
		Path left(row.left);
		EXPECT_EQ(row.joined, (left/Path(row.right)).str());
		// The plain operator must leave its left operand alone, unlike the compound one tested
		// next.
		EXPECT_EQ(Path(row.left), left);
		left /= Path(row.right);
		EXPECT_EQ(row.joined, left.str());
	}

	Path self("a/b");
	// Here the path being read is also the one being changed.
	self /= self;
	EXPECT_EQ("./a/b/a/b", self.str());
}

TEST(Path, SubpathDirnameBasename)
{
	// A count of -1 means up to the end, and a count that is too large is cut short: two
	// components remain from index 2 of "/a/b/c", although five are asked for. A part without the
	// root becomes relative, hence "./a/b".
	struct Row { const char* path; int start; int count; const char* sub; };
	const Row subs[] = {
		{ "./a/b", 1, -1, "./a/b" },
		{ "./a/b", 0, -1, "./a/b" },
		{ "/a/b/c", 0, 1, "/" },
		{ "/a/b/c", 1, 2, "./a/b" },
		{ "/a/b/c", 2, 5, "./b/c" },
		{ "/a/b/c", 4, -1, "" },
		{ "/a/b/c", 1, 0, "" },
		{ "../../a", 0, 2, "../.." },
	};
	for(const Row& row: subs)
		EXPECT_EQ(row.sub, Path(row.path).subpath(row.start, row.count).str())
			<< row.path << " " << row.start << " " << row.count;

	// The root and "." are their own directory and base name, while ".." lies in ".".
	struct Split { const char* path; const char* dir; const char* base; };
	const Split splits[] = {
		{ "./a/b", "./a", "b" },
		{ "./a", ".", "a" },
		{ ".", ".", "." },
		{ "..", ".", ".." },
		{ "../..", "..", ".." },
		{ "/a", "/", "a" },
		{ "/", "/", "/" },
		{ "", "", "" },
	};
	for(const Split& row: splits)
	{
		EXPECT_EQ(row.dir, Qor::FS::dirname(Path(row.path)).str()) << row.path;
		EXPECT_EQ(row.base, Qor::FS::basename(Path(row.path))) << row.path;
	}
}

TEST(Path, Extensions)
{
	// These functions take plain text and split at the last dot without regard to slashes, so
	// "dir.d/file" is cut inside the directory name. Callers should pass a bare file name.
	struct Row { const char* name; const char* stem; const char* ext; };
	const Row rows[] = {
		{ "shader.glsl", "shader", ".glsl" },
		{ "a.tar.gz", "a.tar", ".gz" },
		{ ".profile", "", ".profile" },
		{ "name", "name", "" },
		{ "dir.d/file", "dir", ".d/file" },
		{ "", "", "" },
	};
	for(const Row& row: rows)
	{
		EXPECT_EQ(row.stem, Qor::FS::strip_extension(row.name)) << row.name;
		EXPECT_EQ(row.ext, Qor::FS::get_extension(row.name)) << row.name;
	}
}

TEST(Path, ComponentWalks)
{
	// The relative path leads from b to a: from /a/d to /a/b/c it goes up once and then down
	// through b and c. The depth counts the levels of a below b, with 0 for equal paths and -1
	// when a is not beneath b.
	struct Row { const char* a; const char* b; const char* relative; const char* common; int depth; };
	const Row rows[] = {
		{ "/a/b/c", "/a/d", "../b/c", "/a", -1 },
		{ "a", "a/b", "..", "./a", -1 },
		{ "/a/b", "/a/b", "", "/a/b", 0 },
		{ "/a/b/c", "/a", "./b/c", "/a", 2 },
		{ "/a", "/a/b", "..", "/a", -1 },
		{ "/x", "/a", "../x", "/", -1 },
		{ "x/y", "a", "../x/y", ".", -1 },
		{ "../a", "..", "./a", "..", 1 },
		{ "", "", "", "", 0 },
	};
	for(const Row& row: rows)
	{
		SCOPED_TRACE(std::string(row.a)+" : "+row.b);
		EXPECT_EQ(row.relative, Qor::FS::relative(Path(row.a), Path(row.b)).str());
		EXPECT_EQ(row.common, Qor::FS::common_ancestor(Path(row.a), Path(row.b)).str());
		EXPECT_EQ(row.depth, Qor::FS::descendant_depth(Path(row.a), Path(row.b)));
	}
	// An absolute and a relative path share no ancestor. That gives an empty path here, whereas
	// the two functions below throw.
	EXPECT_EQ("", Qor::FS::common_ancestor(Path("/a"), Path("a")).str());

	auto error_text = [](auto f) {
		try { f(); } catch(const std::invalid_argument& e) { return std::string(e.what()); }
		return std::string("no error");
	};
	EXPECT_EQ("FS::relative", error_text([] { Qor::FS::relative(Path("/a"), Path("a")); }));
	EXPECT_EQ("FS::relative", error_text([] { Qor::FS::relative(Path(""), Path("/")); }));
	EXPECT_EQ("FS::descendant_depth", error_text([] { Qor::FS::descendant_depth(Path("a"), Path("/a")); }));
}

TEST(Path, Comparison)
{
	EXPECT_EQ(Path("a"), Path("./a"));
	EXPECT_TRUE(Path("/a")<Path("/b"));
	// Order goes by components, and a path sorts before the ones that extend it.
	EXPECT_TRUE(Path("/a")<Path("/a/b"));
	EXPECT_TRUE(Path("/b")>Path("/a/b"));
	EXPECT_FALSE(Path("a")<Path("./a"));
	EXPECT_FALSE(Path("a")>Path("./a"));
}

// Random texts over {a, b, ., /} against python3's posixpath.normpath, plus the "./" rule.
TEST(Path, AgreesWithNormpath)
{
	if(system("python3 -c pass >/dev/null 2>&1")!=0)
		GTEST_SKIP() << "python3 not available";

	// A fixed seed yields the same inputs on each run, so a failure can be reproduced.
	std::mt19937 rng(1234);
	const char alphabet[] = "ab./";
	Strings inputs;
	for(int i=0; i<20000; ++i)
	{
		std::string s;
		// Lengths run from 1 to 12, so no input is empty. The modulus 4 keeps the array's
		// terminating null out.
		for(int n = 1+rng()%12; n>0; --n)
			s += alphabet[rng()%4];
		inputs.push_back(s);
	}

	// mkstemp writes the chosen name into this array, so it can't be a string constant.
	char in_name[] = "/tmp/qor_path_inXXXXXX";
	int fd = mkstemp(in_name);
	ASSERT_GE(fd, 0);
	close(fd);
	{
		// The block closes the stream, and so flushes it, before Python opens the file.
		std::ofstream out(in_name);
		for(const std::string& s: inputs)
			out << s << '\n';
	}
	// normpath keeps exactly two leading slashes, so one is removed, and relative results get the
	// "./" that Path writes. The shell receives the script in double quotes: it must not contain a
	// double quote, a dollar sign or a backtick.
	const std::string script =
		"import posixpath,sys\n"
		"for line in open(sys.argv[1]):\n"
		"  p = posixpath.normpath(line.rstrip('\\n'))\n"
		"  if p.startswith('//'): p = p[1:]\n"
		"  if not p.startswith('/') and p not in ('.', '..') and not p.startswith('../'): p = './' + p\n"
		"  print(p)\n";
	const std::string command = "python3 -c \""+script+"\" "+in_name;
	FILE* pipe = popen(command.c_str(), "r");
	ASSERT_NE(nullptr, pipe);
	char line[256];
	std::size_t n = 0;
	int failures = 0;
	while(fgets(line, sizeof(line), pipe) && n<inputs.size())
	{
		std::string expected(line);
		// fgets keeps the newline.
		expected.pop_back();
		const std::string& in = inputs[n++];
		// Mismatches are counted throughout, but only the first ten are printed.
		if(Path(in).str()!=expected && ++failures<=10)
			ADD_FAILURE() << "\"" << in << "\": got \"" << Path(in).str() << "\", normpath gives \"" << expected << "\"";
	}
	pclose(pipe);
	unlink(in_name);
	// A script that stopped early would otherwise pass with only part of the inputs compared.
	EXPECT_EQ(inputs.size(), n);
	EXPECT_EQ(0, failures);
}

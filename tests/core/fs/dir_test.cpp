/*
 * Checks directory listing, creating and removing whole paths, and the wrappers around single
 * system calls, on real files. The fixture starts a test inside its own scratch directory, so
 * relative names resolve there. Python supplies listings and error texts as an independent
 * reference.
 */
#include <cerrno>
#include "core/exceptions.h"
#include "core/fs/dir.h"
#include "core/fs/stat.h"
#include "core/regex.h"
#include "tests/core/fs/temp_dir.h"

using namespace Qor::FS;
using Strings = std::vector<std::string>;

using DirTest = TempDirTest;

namespace {

// A slash can't occur in a file name, so the joined text is unambiguous and can be compared with
// one line from Python.
std::string joined(const Strings& names)
{
	std::string out;
	for(const std::string& n: names)
		out += (out.empty() ? "" : "/")+n;
	return out;
}

} // namespace

TEST_F(DirTest, Listings)
{
	make_dir("empty");
	// The entries "." and ".." are left out of listings, or an empty directory would give two
	// names.
	EXPECT_EQ(Strings(), list_files(Path("empty")));

	for(const char* name: { "a.qdc", "a.qdc.bak", ".hidden", "b.QDC", "x.qdc", "sub.qdc" })
		make_file(name);
	// readdir order, the same that python lists.
	EXPECT_EQ(python("\"/\".join(os.listdir(\".\"))"), joined(list_files(Path("."))));
	EXPECT_EQ(python("\"/\".join(n for n in os.listdir(\".\") if n.endswith(\".qdc\"))"),
		joined(list_filtered(Path("."), "\\.qdc$")));
	// The pattern is matched against the bare name: with the directory in front, "^a" would not
	// match.
	EXPECT_EQ(Strings{ "a.qdc.bak" }, list_filtered(Path(dir), "^a.*k"));

	// The directory is missing as well, so getting bad_regex shows that the pattern is compiled
	// before the directory is opened.
	EXPECT_THROW(list_filtered(Path("missing"), "(a"), Qor::bad_regex);
	try
	{
		list_files(Path("a.qdc"));
		ADD_FAILURE() << "no exception";
	}
	catch(const Qor::system_error& e)
	{
		EXPECT_EQ("opendir: "+python("os.strerror(int(a[0]))", { std::to_string(ENOTDIR) }), e.what());
	}
}

TEST_F(DirTest, SystemCallErrors)
{
	make_file("f");
	make_dir("d");
	make_file("d/g");
	struct Case { void (*call)(); const char* name; int err; };
	const Case cases[] = {
		{ []{ mkdir(Path("f"), 0755); }, "mkdir", EEXIST },
		{ []{ rmdir(Path("missing")); }, "rmdir", ENOENT },
		{ []{ rmdir(Path("d")); }, "rmdir", ENOTEMPTY },
		{ []{ unlink(Path("missing")); }, "unlink", ENOENT },
		{ []{ rename(Path("missing"), Path("x")); }, "rename", ENOENT },
		{ []{ chdir(Path("f")); }, "chdir", ENOTDIR },
		{ []{ list_files(Path("missing")); }, "opendir", ENOENT },
	};
	std::vector<std::string> codes;
	for(const Case& c: cases)
		codes.push_back(std::to_string(c.err));
	// One Python run translates the error codes of the whole table, one text per line in table
	// order.
	std::string expected = python("\"\\n\".join(os.strerror(int(e)) for e in a)", codes);
	std::string got;
	for(const Case& c: cases)
	{
		try
		{
			c.call();
			ADD_FAILURE() << c.name << " did not throw";
		}
		catch(const Qor::system_error& e)
		{
			std::string what = e.what();
			EXPECT_EQ(0u, what.find(std::string(c.name)+": ")) << what;
			// Cuts off the call's name and ": ", for example 5+2 characters from "mkdir: ",
			// leaving the system's text.
			got += (got.empty() ? "" : "\n")+what.substr(std::string(c.name).size()+2);
		}
	}
	EXPECT_EQ(expected, got);
}

TEST_F(DirTest, WorkingDirectory)
{
	EXPECT_EQ(Path(dir), getcwd());
	make_dir("sub");
	chdir(Path("sub"));
	EXPECT_EQ(Path(dir+"/sub"), getcwd());
	EXPECT_EQ(python("os.getcwd()"), getcwd().str());
}

TEST_F(DirTest, SingleOperations)
{
	mkdir(Path("d"), 0700);
	EXPECT_EQ(DIRECTORY, stat(Path("d")).get_type());
	rename(Path("d"), Path("e"));
	EXPECT_FALSE(exists(Path("d")));
	rmdir(Path("e"));
	EXPECT_FALSE(exists(Path("e")));
	make_file("f");
	unlink(Path("f"));
	EXPECT_FALSE(exists(Path("f")));
}

TEST_F(DirTest, Mkpath)
{
	make_dir("a");
	mkpath(Path("./a/b/c"), 0755);
	EXPECT_EQ(DIRECTORY, stat(Path("a/b/c")).get_type());
	// Directories that already exist are no error, not even the last one.
	EXPECT_NO_THROW(mkpath(Path("a/b/c"), 0755));
	mkpath(Path(dir+"/x/y"), 0755);
	EXPECT_EQ(DIRECTORY, stat(Path("x/y")).get_type());

	make_file("file");
	try
	{
		mkpath(Path("file/b"), 0755);
		ADD_FAILURE() << "no exception";
	}
	catch(const not_a_directory& e)
	{
		// The message names the component that got in the way, in normal form, not the whole
		// requested path.
		EXPECT_STREQ("./file", e.what());
	}

	make_link("nowhere", "dangling");
	try
	{
		mkpath(Path("dangling/b"), 0755);
		ADD_FAILURE() << "no exception";
	}
	catch(const Qor::system_error& e)
	{
		// Following the link finds nothing, yet the link itself occupies the name, so mkdir fails.
		EXPECT_EQ(EEXIST, e.get_error_code());
		EXPECT_EQ(0, std::string(e.what()).find("mkdir: "));
	}
}

TEST_F(DirTest, Rmpath)
{
	make_dir("outside");
	make_file("outside/keep");
	make_file("victim");
	make_dir("tree");
	make_dir("tree/sub");
	make_file("tree/sub/f");
	make_file("tree/.hidden");
	// Removal must delete the link itself; descending through it would destroy outside/keep.
	make_link("../outside", "tree/link");
	make_link("nowhere", "tree/sub/dangling");
	// A name with a backslash is one entry, not a way up and out of the tree.
	make_file("tree/..\\victim");

	// Read as a path, the entry "..\victim" would become tree/../victim, which is ./victim,
	// because Path treats a backslash as a separator.
	rmpath(Path("tree"));
	EXPECT_FALSE(exists(Path("tree")));
	EXPECT_TRUE(exists(Path("outside/keep")));
	EXPECT_TRUE(exists(Path("victim")));

	EXPECT_THROW(rmpath(Path("missing")), Qor::system_error);
}

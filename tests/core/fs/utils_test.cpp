#include <cerrno>
#include "core/environment.h"
#include "core/exceptions.h"
#include "core/fs/utils.h"
#include "tests/core/fs/temp_dir.h"

using namespace Qor::FS;

using UtilsTest = TempDirTest;

namespace {

// Sets PATH for one test and puts the old value back.
class PathVariable
{
private:
	std::string old;

public:
	explicit PathVariable(const std::string& value): old(Qor::getenv("PATH")) { Qor::setenv("PATH", value); }
	~PathVariable() { Qor::setenv("PATH", old); }
};

} // namespace

TEST_F(UtilsTest, RealpathAgainstPython)
{
	make_dir("d");
	make_dir("d/e");
	make_file("d/e/f");
	make_link("d/e", "rel");
	make_link(dir+"/d", "abs");
	make_link("../rel", "d/up");
	make_link("e/f", "d/to_file");
	make_link("/usr/bin", "bin");
	make_link("../e", "d/e/up2");
	make_link("chain2", "chain1");
	make_link("abs/e", "chain2");

	// A Path is normalised lexically when it is made, so ".." meets resolved links only
	// where a link's target starts with it: "rel/up2" climbs out of d/e, not out of the link's
	// directory.
	const std::vector<std::string> cases = {
		"/", ".", "..", "d", "rel", "rel/f", "rel/up2/f", "d/up/f", "d/to_file", "bin", "chain1/f",
		"missing/x", "abs/missing", "/nonexistent/../x",
	};
	std::string expected = python("\"\\n\".join(os.path.realpath(p) for p in a)", cases);
	std::string got;
	for(const std::string& c: cases)
		got += (got.empty() ? "" : "\n")+realpath(Path(c)).str();
	EXPECT_EQ(expected, got);
	EXPECT_EQ(Path(dir), realpath(Path()));
	EXPECT_EQ(Path(dir+"/d/e/f"), realpath(Path("rel/up2/f")));
	EXPECT_EQ(Path("/x"), realpath(Path("/nonexistent/../x")));
}

TEST_F(UtilsTest, RealpathLimits)
{
	// link0 -> link1 -> ... -> link64 -> target
	make_dir("target");
	for(int i=0; i<=64; ++i)
		make_link(i<64 ? "link"+std::to_string(i+1) : "target", "link"+std::to_string(i));
	EXPECT_EQ(Path(dir+"/target"), realpath(Path("link1")));
	// The count runs over the whole resolution: target/back leads 31 links on.
	make_link("../link34", "target/back");
	EXPECT_EQ(Path(dir+"/target"), realpath(Path("link33/back")));
	for(const char* bad: { "link0", "link32/back" })
	{
		try
		{
			realpath(Path(bad));
			ADD_FAILURE() << bad;
		}
		catch(const Qor::system_error&)
		{
			ADD_FAILURE() << bad;
		}
		catch(const std::runtime_error& e)
		{
			EXPECT_STREQ("too many symbolic links", e.what()) << bad;
		}
	}

	make_link("cycle_b", "cycle_a");
	make_link("cycle_a", "cycle_b");
	make_link("self/x", "self");
	for(const char* cycle: { "cycle_a", "self" })
		EXPECT_THROW(realpath(Path(cycle)), std::runtime_error) << cycle;

	make_file("file");
	try
	{
		realpath(Path("file/x"));
		ADD_FAILURE() << "no exception";
	}
	catch(const Qor::system_error& e)
	{
		EXPECT_EQ(ENOTDIR, e.get_error_code());
	}
}

TEST_F(UtilsTest, FixCase)
{
	make_file("README");
	make_dir("Docs");
	make_file("Docs/X");
	make_dir("Data");
	make_dir("DATA");

	struct Row { const char* in; std::string out; };
	const Row rows[] = {
		{ "./readme", "./README" },
		{ "docs/x", "./Docs/X" },
		{ "./DOCS/missing/Sub", "./Docs/missing/Sub" },
		{ "../a", "../a" },
		{ "./missing/Sub", "./missing/Sub" },
		{ "./DATA", "./DATA" },
		{ "./Data", "./Data" },
		// Two entries match: one is taken, the first in directory order.
		{ "./data", "./"+python("[n for n in os.listdir(\".\") if n.lower() == \"data\"][0]") },
		{ dir.c_str(), dir },
	};
	for(const Row& r: rows)
		EXPECT_EQ(r.out, fix_case(Path(r.in)).str()) << r.in;
	EXPECT_EQ(dir+"/Docs/X", fix_case(Path(dir+"/DOCS/x")).str());
	EXPECT_THROW(fix_case(Path("readme/x")), Qor::system_error);
}

TEST_F(UtilsTest, PathLookup)
{
	std::string ls = python("os.path.realpath(shutil.which(\"ls\", path=\"/bin\"))");
	EXPECT_EQ(ls, path_lookup("ls", { Path("/nothere"), Path("/bin") }).str());
	EXPECT_EQ(Path(), path_lookup("ls", { }));
	EXPECT_EQ(ls, path_lookup("/bin/ls", { Path("/nothere") }).str());

	make_dir("bin");
	make_file("bin/tool");
	make_link("bin/tool", "linked");
	EXPECT_EQ(dir+"/bin/tool", path_lookup("linked", { Path(dir) }).str());
	{
		// Existence is the only test: the file need not be executable.
		PathVariable var("::/nothere:"+dir+"/bin::/bin");
		EXPECT_EQ(dir+"/bin/tool", path_lookup("tool").str());
		EXPECT_EQ(ls, path_lookup("ls").str());
	}
	{
		// An empty field never stands for the working directory.
		PathVariable var("");
		EXPECT_EQ(Path(), path_lookup("linked"));
		PathVariable var2(":");
		EXPECT_EQ(Path(), path_lookup("linked"));
	}
}

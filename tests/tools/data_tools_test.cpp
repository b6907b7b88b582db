// The data tools run as the build runs them: a second run gives the bytes of the first, the pack
// holds every file's bytes where its index says, and bad input ends with a clear message, a
// non-zero status and no output file, not even a temporary one.
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// Both directories are string macros that the build has to define.
const std::string data_dir = QOR_DEMO_DATA_DIR;
const std::string tools_dir = QOR_TOOLS_DIR;

// The result of one command: its exit status and what it printed.
struct Outcome
{
	// The exit status, or -1 if the command could not be started or did not exit normally, for
	// example when a signal ended it.
	int status;
	std::string output;
};

// Runs a shell command to its end. Standard error is merged into the output, so the tests can
// search it for messages.
Outcome run(const std::string& command)
{
	Outcome r{ -1, std::string() };
	if(FILE* p = popen((command+" 2>&1").c_str(), "r"))
	{
		char buf[512];
		// A count of zero means end of output, which ends the loop.
		while(std::size_t n = std::fread(buf, 1, sizeof(buf), p))
			r.output.append(buf, n);
		int st = pclose(p);
		r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
	}
	return r;
}

// Reads in binary mode to keep the bytes unchanged. A file that cannot be opened gives an empty
// string.
std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// Lists a directory as a sorted set, without names that start with a dot. A directory that cannot
// be opened gives an empty set.
std::set<std::string> list_dir(const std::string& dir)
{
	std::set<std::string> names;
	if(DIR* d = opendir(dir.c_str()))
	{
		while(dirent* e = readdir(d))
			if(e->d_name[0]!='.')
				names.insert(e->d_name);
		closedir(d);
	}
	return names;
}

// Gives each test its own temporary directory, which is removed afterwards even if the test
// failed.
class DataToolsTest: public testing::Test
{
protected:
	std::string dir;

	DataToolsTest()
	{
		// mkdtemp replaces the X characters in place, so this has to be a writable array.
		char tmpl[] = "/tmp/qor-data-tools-XXXXXX";
		if(mkdtemp(tmpl))
			dir = tmpl;
	}

	~DataToolsTest() override
	{
		run("rm -rf '"+dir+"'");
	}

	std::string tool(const std::string& name) const { return tools_dir+"/"+name; }

	void write(const std::string& name, const std::string& content) const
	{
		std::ofstream(dir+"/"+name, std::ios::binary) << content;
	}
};

} // namespace

TEST_F(DataToolsTest, SecondRunGivesTheSameBytes)
{
	ASSERT_EQ(run(tool("font-sdf")+" "+QOR_DEJAVU_SANS_BOLD+" "+dir+"/minya-nouvelle-36-sdf.font "
		+dir+"/minya-nouvelle-36-sdf.png --size 36 --spread 6").status, 0);
	ASSERT_EQ(run(tool("sprite-images")+" "+dir).status, 0);
	ASSERT_EQ(run(tool("music-synth")+" "+dir+"/lorvaneparty6.ogg").status, 0);
	const std::set<std::string> made = list_dir(dir);
	// The font tool makes two files and the music tool one, which leaves four for sprite-images.
	EXPECT_EQ(made.size(), 7u);
	// The strings are compared inside EXPECT_TRUE so that a mismatch prints the file name and not
	// the binary contents.
	for(const std::string& name: made)
		EXPECT_TRUE(read_file(dir+"/"+name)==read_file(data_dir+"/"+name)) << name;

	std::string inputs;
	// The set is sorted, so the pack tool gets its inputs in name order on each run.
	for(const std::string& name: list_dir(data_dir))
		inputs += " "+data_dir+"/"+name;
	ASSERT_EQ(run(tool("pack")+" "+dir+"/lp6.qdp"+inputs).status, 0);
	EXPECT_TRUE(read_file(dir+"/lp6.qdp")==read_file(QOR_DEMO_PACK));
}

TEST_F(DataToolsTest, PackIndexPointsAtEveryFile)
{
	const std::string pack = read_file(QOR_DEMO_PACK);
	// The pack starts with a text index that ends at this marker; the regular expressions search
	// that part alone.
	const std::string::size_type end = pack.find("__end;");
	ASSERT_NE(end, std::string::npos);
	const std::string index = pack.substr(0, end);

	std::smatch m;
	ASSERT_TRUE(std::regex_search(index, m, std::regex("base_offset ([0-9]+);")));
	const std::size_t base = std::stoul(m[1]);
	EXPECT_GE(base, end);

	std::set<std::string> packed;
	std::string last;
	// The groups are the name, the offset, the size and the block of object lines, which may be
	// empty.
	const std::regex file_re("file \"([^\"]+)\"\n\\{\n\tslice ([0-9]+) ([0-9]+);\n((?:\tobject [^\n]*\n)*)\\};");
	for(std::sregex_iterator it(index.begin(), index.end(), file_re), e; it!=e; ++it)
	{
		const std::string name = (*it)[1];
		// The empty start value sorts before any name, so the first entry passes.
		EXPECT_LT(last, name) << "not in name order";
		last = name;
		packed.insert(name);
		// Offsets count from base_offset and not from the start of the pack.
		EXPECT_TRUE(pack.substr(base+std::stoul((*it)[2]), std::stoul((*it)[3]))==read_file(data_dir+"/"+name)) << name;
		const std::string objects = (*it)[4];
		if(name=="techniques.qdc")
			EXPECT_EQ(objects, "\tobject \"text.tech\" \"technique\";\n\tobject \"text_outline.tech\" \"technique\";\n"
				"\tobject \"sprite.tech\" \"technique\";\n");
		else
			EXPECT_EQ(objects, "") << name;
	}
	// Catches files missing from the index as well as entries the expression did not match.
	EXPECT_EQ(packed, list_dir(data_dir));
}

TEST_F(DataToolsTest, BadInputLeavesNothing)
{
	write("syntax.qdc", "technique \"a.tech\"\n{\n\tmethod \"\" { ;\n");
	write("keyword.qdc", "technique \"a.tech\" { };\n\ntexure \"b.png\" { };\n");
	write("unnamed.qdc", "mesh { };\n");
	write("plain.txt", "text");
	const struct
	{
		std::string command;
		std::string message;
	} cases[] = {
		{ tool("font-sdf")+" "+dir+"/absent.ttf "+dir+"/out.font "+dir+"/out.png", "cannot open font "+dir+"/absent.ttf" },
		{ tool("font-sdf")+" "+QOR_DEJAVU_SANS_BOLD+" "+dir+"/out.font "+dir+"/out.png --atlas 256x256",
			"the glyphs do not fit into a 256x256 atlas" },
		{ tool("font-sdf")+" "+QOR_DEJAVU_SANS_BOLD+" "+dir+"/out.font "+dir+"/out.png --atlas 1000x512",
			"power of two" },
		{ tool("pack")+" "+dir+"/out.qdp "+dir+"/plain.txt "+dir+"/keyword.qdc", dir+"/keyword.qdc:3: \"texure\" declares no item" },
		{ tool("pack")+" "+dir+"/out.qdp "+dir+"/unnamed.qdc", dir+"/unnamed.qdc:1: \"mesh\" needs one name" },
		{ tool("pack")+" "+dir+"/out.qdp "+dir+"/syntax.qdc", dir+"/syntax.qdc:" },
		{ tool("pack")+" "+dir+"/out.qdp "+dir+"/plain.txt "+dir+"/absent.mesh", "cannot open "+dir+"/absent.mesh" },
		{ tool("sprite-images")+" "+dir+"/absent", "no directory "+dir+"/absent" },
		{ tool("music-synth")+" "+dir+"/absent/music.ogg", "cannot create a file beside "+dir+"/absent/music.ogg" },
	};
	// Taken after the inputs are written and before any tool runs. Temporary files are named after
	// the output with a suffix, so a leftover one would show up in this listing too.
	const std::set<std::string> inputs = list_dir(dir);
	for(const auto& c: cases)
	{
		SCOPED_TRACE(c.command);
		Outcome r = run(c.command);
		EXPECT_NE(r.status, 0);
		EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
		EXPECT_EQ(list_dir(dir), inputs);
	}
}

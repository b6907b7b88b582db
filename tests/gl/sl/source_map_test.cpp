/*
 * Tests SourceMap, which holds source names in a vector starting at a base index and uses them to
 * rewrite the locations in compiler logs. Naming and merging are checked first, by comparing the
 * base and the whole vector, then translation on short made-up logs, and last on what
 * glslangValidator prints for a broken shader.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <gtest/gtest.h>
#include "gl/sl/source_map.h"

using namespace Qor::GL::SL;

namespace {

// The braces stand inside the call's parentheses, so their commas do not split the arguments of
// EXPECT_EQ.
std::vector<std::string> v(std::initializer_list<const char*> names)
{
	return std::vector<std::string>(names.begin(), names.end());
}

} // namespace

TEST(SourceMapTest, SetName)
{
	SourceMap map;
	EXPECT_EQ("", map.get_name(0));
	EXPECT_EQ("", map.get_name(7));

	map.set_name(5, "a");
	EXPECT_EQ(5U, map.base_index);
	EXPECT_EQ(v({ "a" }), map.names);
	// An index below the base moves the base down: "a" keeps index 5 but shifts from slot 0 to
	// slot 5-3=2, and the unnamed index 4 gets an empty string.
	map.set_name(3, "b");
	EXPECT_EQ(3U, map.base_index);
	EXPECT_EQ(v({ "b", "", "a" }), map.names);
	map.set_name(7, "c");
	EXPECT_EQ(3U, map.base_index);
	EXPECT_EQ(v({ "b", "", "a", "", "c" }), map.names);

	EXPECT_EQ("b", map.get_name(3));
	EXPECT_EQ("a", map.get_name(5));
	// Below the base, in a gap and past the end: each reads as an empty name.
	EXPECT_EQ("", map.get_name(2));
	EXPECT_EQ("", map.get_name(4));
	EXPECT_EQ("", map.get_name(100));
	map.set_name(5, "a2");
	EXPECT_EQ("a2", map.get_name(5));
}

TEST(SourceMapTest, MergeFrom)
{
	SourceMap map;
	map.set_name(0, "<generated>");
	SourceMap parsed;
	parsed.set_name(1, "x");
	parsed.set_name(3, "z");
	map.merge_from(parsed);
	EXPECT_EQ(0U, map.base_index);
	EXPECT_EQ(v({ "<generated>", "x", "", "z" }), map.names);

	SourceMap holes;
	holes.set_name(0, "g2");
	holes.set_name(2, "y");
	// On a shared index the merged name wins, as "g2" does at 0, but the gap at 1 in holes does
	// not wipe out "x".
	map.merge_from(holes);
	EXPECT_EQ(v({ "g2", "x", "y", "z" }), map.names);

	// A new map keeps its base 0; a later base moves down.
	SourceMap fresh;
	fresh.merge_from(parsed);
	EXPECT_EQ(0U, fresh.base_index);
	EXPECT_EQ(v({ "", "x", "", "z" }), fresh.names);
	SourceMap high;
	high.set_name(6, "h");
	high.merge_from(parsed);
	// The base drops from 6 to 1, the first index of parsed, so "h" lands in slot 6-1=5.
	EXPECT_EQ(1U, high.base_index);
	EXPECT_EQ(v({ "x", "", "z", "", "", "h" }), high.names);
}

TEST(SourceMapTest, TranslateErrors)
{
	SourceMap map;
	map.set_name(1, "main.glsl");
	// Index 3 has an empty name and index 2 none at all; both must come out as <unknown>.
	map.set_name(3, "");
	// Each pair is a log and its translation. Blank lines are dropped, a last line without a
	// newline gains one, and the column of the Mesa form is left out.
	const std::pair<const char*, const char*> cases[] =
	{
		{ "", "" },
		{ "\n\n", "" },
		{ "1(23) : error C0000: syntax error\n\nplain text\n", "main.glsl:23: error C0000: syntax error\nplain text\n" },
		{ "ERROR: 2:7: 'x' : undeclared", "<unknown>:7: 'x' : undeclared\n" },
		{ "ERROR: 3:1: x", "<unknown>:1: x\n" },
		{ "WARNING: 1:4: unused", "WARNING: 1:4: unused\n" },
		{ "1:11(18): error: mesa form", "main.glsl:11: error: mesa form\n" },
		// Numbers too large to convert pass through; the rest is still translated.
		{ "ERROR: 99999999999:1: x\nERROR: 1:99999999999: y\nERROR: 1:2: z",
			"ERROR: 99999999999:1: x\nERROR: 1:99999999999: y\nmain.glsl:2: z\n" },
	};
	for(const auto& c: cases)
		EXPECT_EQ(c.second, map.translate_errors(c.first)) << c.first;
}

namespace {

std::string run_validator(const std::string& path)
{
	std::string command = "glslangValidator "+path+" 2>&1";
	// The deleter closes the pipe on return; it is not called for a null pointer, so a failed
	// popen just gives empty output.
	std::unique_ptr<FILE, int(*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
	std::string output;
	if(!pipe)
		return output;
	char buffer[256];
	while(std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe.get()))
		output.append(buffer, n);
	return output;
}

} // namespace

TEST(SourceMapTest, TranslatesARealDriverLog)
{
	ASSERT_EQ(0, std::system("command -v glslangValidator >/dev/null 2>&1")) << "scripts/install-deps installs glslangValidator";

	// glslangValidator takes the shader stage from the file's suffix.
	std::string path = testing::TempDir()+"source_map_lighting.frag";
	{
		// The scope closes the file, so its text is written out before the validator reads it.
		std::ofstream file(path);
		file << "#version 450\nlayout(location=0) out vec4 color;\n#line 10 2\nvoid main() { color = vec4(undeclared_x); }\n";
	}
	std::string log = run_validator(path);
	std::remove(path.c_str());
	ASSERT_NE(std::string::npos, log.find("ERROR: 2:10: 'undeclared_x' : undeclared identifier \n")) << log;
	ASSERT_NE(std::string::npos, log.find("ERROR: 2 compilation errors.  No code generated.\n")) << log;

	SourceMap map;
	map.set_name(1, "main.glsl");
	map.set_name(2, "lighting.glsl");
	std::string translated = map.translate_errors(log);
	EXPECT_NE(std::string::npos, translated.find("lighting.glsl:10: 'undeclared_x' : undeclared identifier \n")) << translated;
	// The 2 here counts errors and is no source number, so the line must stay as it is even though
	// source 2 has a name.
	EXPECT_NE(std::string::npos, translated.find("\nERROR: 2 compilation errors.  No code generated.\n")) << translated;
	EXPECT_EQ(std::string::npos, translated.find("ERROR: 2:")) << translated;
	EXPECT_EQ(std::string::npos, translated.find("\n\n")) << translated;
}

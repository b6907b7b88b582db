/*
 * Runs short data-file texts through the ProgramData loader and checks either what ends up in the
 * store or which error comes back. The load helper feeds one text to the loader under the name
 * test.mat and turns a data_error into its message, so success and failure can both be compared as
 * strings. The describe helper prints one record and its bytes as a single line, which lets a
 * table pair each statement with its expected result. The last test looks at what the store keeps
 * when a load stops partway.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "datafile/exceptions.h"
#include "gl/material/program_data.h"
#include "tests/gl/load_text.h"

using Qor::GL::ProgramData;
using Qor::GL::Tag;

namespace {

// The load's error message, or "" when it worked.
std::string load(ProgramData& d, const std::string& text)
{
	// The loader fills d as it reads, and what it stored before an error stays there; the limit
	// test at the end relies on that.
	ProgramData::Loader ldr(d);
	try
	{
		QorTest::load_text(ldr, text, "test.mat");
	}
	catch(const Qor::DataFile::data_error& e)
	{
		// Only a data_error becomes text; an exception of another kind leaves this function and
		// fails the test. The text holds the file, the line, the error's type and, in brackets,
		// its own message.
		return e.what();
	}
	return std::string();
}

// "type x array_size: v0 v1 ...", values shown as ints or floats by the type.
std::string describe(const ProgramData& d, const char* name)
{
	const ProgramData::UniformRecord* r = d.find_uniform(Tag(name));
	if(!r)
		return "absent";
	char head[32];
	// The low byte of the type is the size of one element, so 1308 stands for 8 bytes. The longest
	// output is 8 hex digits, " x", 10 digits and a colon, 21 characters, which fits the buffer.
	std::snprintf(head, sizeof(head), "%04X x%u:", r->type, r->array_size);
	std::string text = head;
	// Every component takes 4 bytes: an array of two 2-float elements has a data_size of 16 and
	// prints four values.
	for(unsigned i=0; i<r->data_size/4; ++i)
	{
		const std::uint8_t* p = d.get_values().data()+r->data_offset+4*i;
		// This bit is set in the float codes (0304, 1308) and clear in the integer ones (0104,
		// 1108).
		if(r->type&0x200)
		{
			float f;
			std::memcpy(&f, p, 4);
			// to_string gives six decimals, so 2.5 becomes "2.500000" and is cut to "2.50".
			// Negative values and those from 10 up would show fewer decimals.
			text += " "+std::to_string(f).substr(0, 4);
		}
		else
		{
			int n;
			std::memcpy(&n, p, 4);
			text += " "+std::to_string(n);
		}
	}
	return text;
}

} // namespace

TEST(ProgramDataLoader, Statements)
{
	struct Case
	{
		const char* text;
		const char* result;
	};
	const Case cases[] = {
		// An integer literal picks the integer statement; a float or a typed keyword picks floats.
		{ "uniform \"u\" 2;", "0104 x1: 2" },
		{ "uniform \"u\" 2.0;", "0304 x1: 2.00" },
		{ "uniform1f \"u\" 2;", "0304 x1: 2.00" },
		{ "uniform1i \"u\" -3;", "0104 x1: -3" },
		{ "uniform \"u\" 1 2;", "1108 x1: 1 2" },
		{ "uniform \"u\" 1 2.5;", "1308 x1: 1.00 2.50" },
		{ "uniform \"u\" 1 2 3;", "210C x1: 1 2 3" },
		{ "uniform \"u\" 1.5 2 3;", "230C x1: 1.50 2.00 3.00" },
		{ "uniform \"u\" 1 2 3 4;", "3110 x1: 1 2 3 4" },
		{ "uniform \"u\" 1 2 3 4.0;", "3310 x1: 1.00 2.00 3.00 4.00" },
		{ "uniform2i \"u\" 5 6;", "1108 x1: 5 6" },
		{ "uniform2f \"u\" 5 6;", "1308 x1: 5.00 6.00" },
		{ "uniform3i \"u\" 5 6 7;", "210C x1: 5 6 7" },
		{ "uniform3f \"u\" 5 6 7;", "230C x1: 5.00 6.00 7.00" },
		{ "uniform4i \"u\" 5 6 7 8;", "3110 x1: 5 6 7 8" },
		{ "uniform4f \"u\" 5 6 7 8;", "3310 x1: 5.00 6.00 7.00 8.00" },
		{ "uniform1i_array \"u\" { uniform 1; uniform1i 2; };", "0104 x2: 1 2" },
		{ "uniform1f_array \"u\" { uniform 1.0; uniform1f 2; };", "0304 x2: 1.00 2.00" },
		{ "uniform2f_array \"u\" { uniform 1 2; uniform2f 3 4; };", "1308 x2: 1.00 2.00 3.00 4.00" },
		{ "uniform3f_array \"u\" { uniform3f 1 2 3; };", "230C x1: 1.00 2.00 3.00" },
		{ "uniform4f_array \"u\" { uniform 1 2 3 4; };", "3310 x1: 1.00 2.00 3.00 4.00" },
		{ "uniform_array \"u\" { uniform 1.0 2.0; uniform 3.0 4.0; };", "1308 x2: 1.00 2.00 3.00 4.00" },
		{ "uniform_array \"u\" { uniform 7; uniform 8; uniform 9; };", "0104 x3: 7 8 9" },
		{ "uniform_array \"u\" { uniform1f 7; };", "0304 x1: 7.00" },
		// Elements of several components are always floats.
		{ "uniform_array \"u\" { uniform 1 2; };", "1308 x1: 1.00 2.00" },
		// A longer array of the same name grows it, a shorter one overwrites its start.
		{ "uniform1f_array \"u\" { uniform 1.0; uniform 2.0; uniform 3.0; };\n"
			"uniform1f_array \"u\" { uniform 4.0; uniform 5.0; uniform 6.0; uniform 7.0; uniform 8.0; };",
			"0304 x5: 4.00 5.00 6.00 7.00 8.00" },
		{ "uniform1f_array \"u\" { uniform 1.0; uniform 2.0; uniform 3.0; };\nuniform1f_array \"u\" { uniform 9.0; };",
			"0304 x3: 9.00 2.00 3.00" },
	};
	for(const Case& c: cases)
	{
		// A fresh store for each case, since a "u" left by an earlier one would cause a type clash
		// or keep its longer array.
		ProgramData d;
		EXPECT_EQ("", load(d, c.text)) << c.text;
		EXPECT_EQ(c.result, describe(d, "u")) << c.text;
	}
}

TEST(ProgramDataLoader, ErrorsNameFileAndLine)
{
	struct Case
	{
		const char* text;
		const char* error;
	};
	const Case cases[] = {
		{ "uniform_array \"u\"\n{\n\tuniform 1.0 2.0;\n\tuniform 3.0;\n};",
			"test.mat:4: std::logic_error (heterogeneous array contents)" },
		{ "uniform1f_array \"u\" {\nuniform 1;\n};", "test.mat:2: std::logic_error (heterogeneous array contents)" },
		{ "uniform2f_array \"u\" { uniform 1.0; };", "test.mat:1: std::logic_error (heterogeneous array contents)" },
		{ "uniform_array \"u\" { uniform 1; uniform 1.5; };",
			"test.mat:1: std::logic_error (heterogeneous array contents)" },
		{ "\nuniform_array \"u\" { };", "test.mat:2: std::logic_error (empty uniform array)" },
		{ "uniform1i_array \"u\" { };", "test.mat:1: std::logic_error (empty uniform array)" },
		{ "uniform1f_array \"u\" { };", "test.mat:1: std::logic_error (empty uniform array)" },
		{ "uniform2f_array \"u\";", "test.mat:1: std::logic_error (empty uniform array)" },
		{ "uniform3f_array \"u\" { };", "test.mat:1: std::logic_error (empty uniform array)" },
		{ "uniform4f_array \"u\" { };", "test.mat:1: std::logic_error (empty uniform array)" },
		{ "uniform \"u\" 2.0;\nuniform \"u\" 2;", "test.mat:2: Qor::GL::invalid_operation (ProgramData::uniform)" },
		{ "uniform \"u\" 1;\nuniform1f_array \"u\" { uniform 1.0; };",
			"test.mat:2: Qor::GL::invalid_operation (ProgramData::uniform)" },
		{ "uniform_array \"u\" { bogus 1; };", "test.mat:1: Qor::DataFile::unknown_keyword (bogus)" },
		{ "uniform_array \"u\" { uniform \"x\"; };", "test.mat:1: Qor::DataFile::invalid_signature (uniform s)" },
		{ "uniform \"u\" \"x\";", "test.mat:1: Qor::DataFile::invalid_signature (uniform ss)" },
	};
	for(const Case& c: cases)
	{
		ProgramData d;
		EXPECT_EQ(c.error, load(d, c.text)) << c.text;
	}
}

TEST(ProgramDataLoader, FileCannotGrowPastTheLimit)
{
	std::string text;
	for(unsigned i=0; i<40; ++i)
		text += "uniform \"u"+std::to_string(i)+"\" 1;\n";
	ProgramData d;
	EXPECT_EQ("test.mat:33: Qor::GL::too_many_uniforms (Tag("+std::to_string(Tag("u32").id)+"))", load(d, text));
	EXPECT_EQ(32u, d.get_uniform_tags().size());
	// The 32 integers read before the error remain, at 4 bytes each.
	EXPECT_EQ(128u, d.get_values().size());
}

/*
 * Checks how Parser deals with what surrounds ordinary statements: control statements, source
 * names, compressed data and the stream position. Most tests flatten the parsed statements to one
 * string with parse_all() or dump(), where an error appears as the last entry. The others call
 * parse() directly, once per statement, until it returns one that is not valid.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <gtest/gtest.h>
#include "core/io/buffered_file.h"
#include "datafile/exceptions.h"
#include "tests/datafile/fixture_files.h"
#include "tests/datafile/statement_dump.h"

using QorTest::parse_all;

TEST(Parser, ControlStatementsReturnedWhenRaw)
{
	// In raw mode control statements come back like others, but "__end" still ends the data, so
	// the malformed rest causes no error.
	EXPECT_EQ("__src s:\"p\" | a | __end", parse_all("__src \"p\"; a; __end; junk {", true));
}

TEST(Parser, SourceNames)
{
	std::string text = "a; __src \"part2\"; b; __src \"\"; c;";
	Qor::IO::Memory mem(text.data(), text.size());
	Qor::DataFile::Parser parser(mem, "scene");
	std::string sources;
	for(Qor::DataFile::Statement st=parser.parse(); st.valid; st=parser.parse())
		sources += st.source+' ';
	EXPECT_EQ("scene scene[part2] scene ", sources);

	std::string bad = "__src \"p\";\n\"x\";";
	Qor::IO::Memory mem2(bad.data(), bad.size());
	Qor::DataFile::Parser parser2(mem2, "scene");
	try
	{
		// The first call already throws, as "__src" is handled inside parse() and not returned.
		// The error carries the new source name.
		parser2.parse();
		ADD_FAILURE() << "no error";
	}
	catch(const Qor::DataFile::data_error& e)
	{
		EXPECT_STREQ("scene[p]:2: Qor::DataFile::syntax_error (at 'x')", e.what());
		EXPECT_EQ("scene[p]", e.get_source());
		EXPECT_EQ(2u, e.get_line());
	}
	EXPECT_FALSE(parser2.is_good());
	// After an error the parser stays unusable; a further call is a logic_error, not another data
	// error.
	EXPECT_THROW(parser2.parse(), std::logic_error);
}

TEST(Parser, Zlib)
{
	// Made by python3's zlib module (fixtures/make_fixtures.py).
	std::ifstream file(QOR_DATAFILE_FIXTURES "/compressed.qdt", std::ios::binary);
	std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(data.empty());
	EXPECT_EQ("before i:1 | inside s:\"zipped\" f:2.5 | last { sub; }", parse_all(data));

	// A second "__z" reads through the first.
	std::ifstream file2(QOR_DATAFILE_FIXTURES "/compressed_twice.qdt", std::ios::binary);
	std::string twice((std::istreambuf_iterator<char>(file2)), std::istreambuf_iterator<char>());
	EXPECT_EQ("a i:1 | b i:2 | c i:3", parse_all(twice));

	// Overwrites the last 12 bytes with 12 others. The statement ahead of the compressed part must
	// still be returned.
	std::string corrupt = data.substr(0, data.size()-12)+"garbage!!!!!";
	EXPECT_EQ(0u, parse_all(corrupt).find("before i:1 | error: t:"));
}

// Between calls the stream is the caller's: it stands just past what the parser took (the byte
// after a statement is looked at), and a seek there is where the next statement is read from.
TEST(Parser, StreamIsFreeBetweenStatements)
{
	const std::string text = "first 1; second 2; third 3;";
	QorTest::TempDir dir;
	{
		// The inner scope closes the file, so its bytes are written before BufferedFile opens it.
		std::ofstream(dir.path("s.qdt"), std::ios::binary) << text;
	}
	Qor::IO::Memory mem(text.data(), text.size());
	Qor::IO::BufferedFile file(dir.path("s.qdt"));
	for(Qor::IO::Seekable* stream: { static_cast<Qor::IO::Seekable*>(&mem), static_cast<Qor::IO::Seekable*>(&file) })
	{
		Qor::DataFile::Parser parser(*stream, "t");
		EXPECT_EQ("first i:1", QorTest::dump(parser.parse()));
		// "first 1;" takes 8 bytes and the byte after it is looked at, which gives 9; the second
		// statement ends at 18 and leaves 19.
		EXPECT_EQ(9, stream->tell());
		EXPECT_EQ("second i:2", QorTest::dump(parser.parse()));
		EXPECT_EQ(19, stream->tell());
		// The seek works because the parser holds no unread bytes of its own between calls.
		stream->seek(0, Qor::IO::SEEK_FROM_START);
		EXPECT_EQ("first i:1", QorTest::dump(parser.parse()));
		EXPECT_EQ("second i:2", QorTest::dump(parser.parse()));
		EXPECT_EQ("third i:3", QorTest::dump(parser.parse()));
		EXPECT_FALSE(parser.parse().valid);
	}
}

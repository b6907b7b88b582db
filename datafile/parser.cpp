#include "datafile/parser.h"
#include <stdexcept>
#include "core/exceptions.h"
#include "core/format.h"
#include "core/string_utils.h"
#include "datafile/exceptions.h"
#include "datafile/binary_parser.h"
#include "datafile/json_parser.h"
#include "datafile/parser_mode.h"
#include "datafile/text_parser.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

/// Hands the stream back between calls: the caller may read or seek it then.
class Release: private NonCopyable
{
private:
	Input& in;

public:
	explicit Release(Input& i): in(i) { }
	~Release() { in.release(); }
};

} // namespace

Parser::Parser(IO::Base& stream, const string& source):
	in(stream),
	main_src(source),
	src(source),
	shared_src(source)
{
	int first = in.peek();
	in.release();
	if(first=='[' || first=='{')
		mode = make_unique<JsonParser>(in, shared_src);
	else
		mode = make_unique<TextParser>(in, shared_src);
}

Parser::~Parser() = default;

Statement Parser::parse(bool raw)
{
	if(!good)
		throw logic_error("Parser::parse() !good");
	Release release(in);

	// One statement for every return, so that it is built in the caller's place and not moved there.
	Statement st;
	while(true)
	{
		try
		{
			st = mode->parse();
			if(!st.valid)
				ended = true;
			else if(Statement::is_control_keyword(st.keyword))
			{
				st.control = true;
				process_control_statement(st);
			}
		}
		catch(...)
		{
			fail();
		}

		if(raw || !st.control)
			return st;
		if(!good)
		{
			st = Statement();
			return st;
		}
	}
}

bool Parser::has_data() const
{
	return !ended && (in.has_data() || mode->expects_more());
}

const StatementKey* Parser::peek(unsigned level)
{
	Release release(in);
	try
	{
		while(good)
		{
			const StatementKey* key = mode->peek(level);
			if(!key || !Statement::is_control_keyword(key->keyword))
				return key;

			Statement st = mode->parse();
			st.control = true;
			process_control_statement(st);
		}
		return nullptr;
	}
	catch(const nesting_error&)
	{
		// A level that is not open is the caller's mistake; the data is still fine.
		throw;
	}
	catch(...)
	{
		fail();
	}
}

bool Parser::parse_and_load(unsigned level, Loader& loader, const LoaderAction& action)
{
	Release release(in);
	peek(level);
	if(!good)
		return false;
	try
	{
		return mode->parse_and_load(level, loader, action);
	}
	catch(const nesting_error&)
	{
		throw;
	}
	catch(...)
	{
		fail();
	}
}

void Parser::fail()
{
	good = false;
	try
	{
		throw;
	}
	catch(const data_error&)
	{
		throw;
	}
	catch(const exception& e)
	{
		throw data_error(src, (mode->has_lines() ? in.get_line() : 0), e);
	}
}

void Parser::process_control_statement(const Statement& st)
{
	if(st.keyword=="__bin")
	{
		mode = make_unique<BinaryParser>(in, shared_src);
		while(in.peek()=='\n')
			in.get();
	}
	else if(st.keyword=="__text")
		mode = make_unique<TextParser>(in, shared_src);
	else if(st.keyword=="__z")
		in.enable_zlib();
	else if(st.keyword=="__src")
	{
		// The one string argument is required; a missing one reads as an empty holder.
		if(st.args.empty())
			throw type_mismatch(typeid(string), typeid(void));
		const string& s = st.args.front().value.value<string>();
		src = (s.empty() ? main_src : format("%s[%s]", main_src, escape_unprintable(s)));
		shared_src = src;
	}
	else if(st.keyword=="__end")
		good = false;
	else
		mode->process_control_statement(st);
}

} // namespace DataFile
} // namespace Qor

#ifndef QOR_DATAFILE_JSON_PARSER_H
#define QOR_DATAFILE_JSON_PARSER_H

#include <string>
#include "datafile/parser_mode.h"
#include "datafile/token.h"

namespace Qor {
namespace DataFile {

/**
Data files written as JSON.  The members of the top-level object, or the elements of the
top-level array ("[]"), are the top-level statements; nested objects and arrays become
substatements, array elements taking their parent's keyword followed by "[]".  Every value maps
to at most one argument.  Once the top-level value is closed nothing more is read.
*/
class JsonParser: public ParserMode
{
public:
	enum State
	{
		START,
		IN_ARRAY,
		IN_OBJECT,
		FINISHED
	};

private:
	State state = START;
	bool first_done = false;

public:
	JsonParser(Input& i, const std::string& s): ParserMode(i, s) { }

	Statement parse() override;
	bool expects_more() const override { return state!=FINISHED; }

	State get_state() const { return state; }

	/// Resolves the escapes of the text between a string's quotes; the text must be UTF-8.
	static std::string unescape(const std::string& text);

private:
	Token read_token();
	Token read_string();
	Token read_number(int c);
	Statement parse_statement(const Token& first, bool member, const std::string& parent, unsigned depth);
	static bool is_delimiter(int c);
};

} // namespace DataFile
} // namespace Qor

#endif

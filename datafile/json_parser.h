#ifndef QOR_DATAFILE_JSON_PARSER_H
#define QOR_DATAFILE_JSON_PARSER_H

#include <string>
#include <string_view>
#include "datafile/parser_mode.h"
#include "datafile/detail/held_token.h"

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
	/// The token just read; reused, so that its own storage stays.
	Internal::HeldToken token;

public:
	JsonParser(Input& i, const SharedString& s): ParserMode(i, s) { }

	Statement parse() override;
	bool expects_more() const override { return state!=FINISHED; }

	State get_state() const { return state; }

	/// Resolves the escapes of the text between a string's quotes; the text must be UTF-8.
	static std::string unescape(const std::string& text);

private:
	void read_token();
	/// Reads a token byte by byte into text, resolving escapes; returns its kind.
	Token::Kind read_token_bytes(std::string& text);
	Token::Kind read_string(std::string& text);
	Token::Kind read_number(int c, std::string& text);
	/// Reads the statement that the current token begins into st.
	void parse_statement(Statement& st, bool member, std::string_view parent, unsigned depth);
};

} // namespace DataFile
} // namespace Qor

#endif

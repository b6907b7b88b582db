#ifndef QOR_DATAFILE_TEXT_PARSER_H
#define QOR_DATAFILE_TEXT_PARSER_H

#include <string>
#include "datafile/parser_mode.h"
#include "datafile/detail/held_token.h"

namespace Qor {
namespace DataFile {

/// The human-written syntax: keyword, arguments, an optional block in braces and a semicolon.
class TextParser: public ParserMode
{
private:
	/// The token just read; reused, so that its own storage stays.
	Internal::HeldToken token;

public:
	TextParser(Input& i, const SharedString& s): ParserMode(i, s) { }

	Statement parse() override;

	/// Decodes base64 text; '=' characters are skipped wherever they are.
	static std::string base64_decode(const std::string& text);

private:
	/// The text between a string's quotes with its escapes resolved; a bad escape, or one cut off
	/// by the closing quote, is a data_error quoting it.
	std::string unescape(const std::string& text) const;
	/// Reads the statement that the current token begins into st.
	void parse_statement(Statement& st, unsigned depth);
	void read_token();
	/// Reads a token byte by byte into text, resolving escapes and base64; returns its kind.
	Token::Kind read_token_bytes(std::string& text);
	void skip_space_and_comments();
	bool at_end();
	void look_past_end(unsigned depth);
};

} // namespace DataFile
} // namespace Qor

#endif

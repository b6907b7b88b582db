#ifndef QOR_DATAFILE_DETAIL_HELD_TOKEN_H
#define QOR_DATAFILE_DETAIL_HELD_TOKEN_H

#include <string>
#include <string_view>
#include "datafile/detail/char_classes.h"
#include "datafile/input.h"
#include "datafile/token.h"

namespace Qor {
namespace DataFile {

class ArgumentList;

namespace Internal {

/**
A token as the tokenizers read it: its text stays where the input holds it, and is only copied
into own storage where it had to be read byte by byte or changed (escapes, base64).  The text is
valid until the input is read again.
*/
struct HeldToken
{
	Token::Kind kind = Token::SPECIAL;
	std::string_view text;
	/// The text when it is not the input's own bytes.
	std::string own;

	/// Makes the own storage the text.
	void set_own(Token::Kind k)
	{
		kind = k;
		text = own;
	}

	/** Reads a token, with the blanks before it, from the bytes that the input holds in memory,
	without a call per byte; its text stays there.  scan(p, end, kind, lines) gives where the token
	that begins at p ends, its kind and the line feeds in it, or null where the token does not end
	before end or is a form it leaves to the byte by byte path.  False, having taken only the blanks,
	in that case. */
	template<typename Scan>
	bool read_held(Input& in, Scan scan)
	{
		in.hold(is_space);
		in.skip_while(is_space);
		const char* start = in.get_held();
		const char* end = in.get_held_end();
		if(start==end)
			return false;
		Token::Kind k;
		unsigned lines = 0;
		const char* p = scan(start, end, k, lines);
		if(!p)
			return false;
		kind = k;
		// A string's quotes are not its text.
		if(k==Token::STRING)
			text = std::string_view(start+1, p-start-2);
		else
			text = std::string_view(start, p-start);
		in.take_held(p, lines);
		return true;
	}

	/// One punctuation character.
	bool is_special(char c) const { return kind==Token::SPECIAL && text.size()==1 && text[0]==c; }
	/// The end of the input.
	bool is_end() const { return kind==Token::SPECIAL && text.empty(); }

	/// Appends the argument the token stands for, as Statement::append_from_token does; text in own
	/// storage is taken rather than copied.
	void append_to(ArgumentList& args);
};

} // namespace Internal
} // namespace DataFile
} // namespace Qor

#endif

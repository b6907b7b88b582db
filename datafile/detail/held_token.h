#ifndef QOR_DATAFILE_DETAIL_HELD_TOKEN_H
#define QOR_DATAFILE_DETAIL_HELD_TOKEN_H

#include <string>
#include <string_view>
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

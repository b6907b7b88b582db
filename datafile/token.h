#ifndef QOR_DATAFILE_TOKEN_H
#define QOR_DATAFILE_TOKEN_H

#include <string>

namespace Qor {
namespace DataFile {

/// One lexical unit of the text and JSON forms.
struct Token
{
	enum Kind
	{
		INTEGER = 0,
		FLOAT = 1,
		STRING = 2,
		IDENTIFIER = 3,
		/// Punctuation, or the end of the input when the text is empty.
		SPECIAL = 4
	};

	Kind kind = SPECIAL;
	std::string text;

	Token() = default;
	Token(Kind k, const std::string& t): kind(k), text(t) { }
};

} // namespace DataFile
} // namespace Qor

#endif

/*
 * Holds the shading language's operators as a constant table and finds rows in it by a linear scan
 * from the top. A lookup needs the type as well as the token, because some tokens have several
 * rows: "-" is PREFIX with precedence 3 and BINARY with precedence 5.
 */
#include "gl/sl/operator.h"
#include "core/exceptions.h"

namespace Qor {
namespace GL {
namespace SL {

// The longest tokens, such as "<<=", fill token[4] together with their terminating null. New rows
// have to go before the last one, which ends the scan. The subscript "[" counts as BINARY, so a
// search for it as POSTFIX finds nothing.
const Operator Operator::operators[] =
{
	{ "[", "]", 2, BINARY, LEFT_TO_RIGHT },
	{ "(", ")", 2, POSTFIX, LEFT_TO_RIGHT },
	{ ".", { }, 2, POSTFIX, LEFT_TO_RIGHT },
	{ "++", { }, 2, POSTFIX, LEFT_TO_RIGHT },
	{ "--", { }, 2, POSTFIX, LEFT_TO_RIGHT },
	{ "++", { }, 3, PREFIX, RIGHT_TO_LEFT },
	{ "--", { }, 3, PREFIX, RIGHT_TO_LEFT },
	{ "+", { }, 3, PREFIX, RIGHT_TO_LEFT },
	{ "-", { }, 3, PREFIX, RIGHT_TO_LEFT },
	{ "~", { }, 3, PREFIX, RIGHT_TO_LEFT },
	{ "!", { }, 3, PREFIX, RIGHT_TO_LEFT },
	{ "*", { }, 4, BINARY, ASSOCIATIVE },
	{ "/", { }, 4, BINARY, LEFT_TO_RIGHT },
	{ "%", { }, 4, BINARY, LEFT_TO_RIGHT },
	{ "+", { }, 5, BINARY, ASSOCIATIVE },
	{ "-", { }, 5, BINARY, LEFT_TO_RIGHT },
	{ "<<", { }, 6, BINARY, LEFT_TO_RIGHT },
	{ ">>", { }, 6, BINARY, LEFT_TO_RIGHT },
	{ "<", { }, 7, BINARY, LEFT_TO_RIGHT },
	{ ">", { }, 7, BINARY, LEFT_TO_RIGHT },
	{ "<=", { }, 7, BINARY, LEFT_TO_RIGHT },
	{ ">=", { }, 7, BINARY, LEFT_TO_RIGHT },
	{ "==", { }, 8, BINARY, LEFT_TO_RIGHT },
	{ "!=", { }, 8, BINARY, LEFT_TO_RIGHT },
	{ "&", { }, 9, BINARY, ASSOCIATIVE },
	{ "^", { }, 10, BINARY, ASSOCIATIVE },
	{ "|", { }, 11, BINARY, ASSOCIATIVE },
	{ "&&", { }, 12, BINARY, ASSOCIATIVE },
	{ "^^", { }, 13, BINARY, ASSOCIATIVE },
	{ "||", { }, 14, BINARY, ASSOCIATIVE },
	{ "?", ":", 15, TERNARY, RIGHT_TO_LEFT },
	{ "=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ "+=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ "-=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ "*=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ "/=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ "%=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ "<<=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ ">>=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ "&=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ "^=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ "|=", { }, 16, BINARY, RIGHT_TO_LEFT },
	{ ",", { }, 17, BINARY, LEFT_TO_RIGHT },
	{ { }, { }, 18, NO_OPERATOR, LEFT_TO_RIGHT }
};

const Operator& Operator::get_operator(const std::string& token, Type type)
{
	// NO_OPERATOR is 0, so the end row's type makes the condition false. Whole tokens are
	// compared: "<" does not match "<<".
	for(const Operator* op=operators; op->type; ++op)
		if(op->type==type && token==op->token)
			return *op;
	throw key_error(token);
}

} // namespace SL
} // namespace GL
} // namespace Qor

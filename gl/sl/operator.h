#ifndef QOR_GL_SL_OPERATOR_H
#define QOR_GL_SL_OPERATOR_H

#include <cstdint>
#include <string>

namespace Qor {
namespace GL {
namespace SL {

/** One row of the shading language's operator table.  Rows never change, so
expression nodes keep plain pointers to them. */
struct Operator
{
	enum Type: std::uint32_t
	{
		NO_OPERATOR = 0,
		BINARY = 1,
		PREFIX = 2,
		POSTFIX = 3,
		TERNARY = 4
	};

	enum Associativity: std::uint32_t
	{
		LEFT_TO_RIGHT = 0,
		RIGHT_TO_LEFT = 1,
		ASSOCIATIVE = 2
	};

	char token[4];
	/** Closes a subscript, a call or the conditional; empty otherwise. */
	char closing_token[2];
	/** 2 binds tightest, 17 loosest. */
	std::uint8_t precedence;
	Type type;
	Associativity assoc;

	/** The 43 rows in table order, then an end row of type NO_OPERATOR. */
	static const Operator operators[];

	/** The first row of that type and token; key_error when there is none. */
	static const Operator& get_operator(const std::string& token, Type);
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif

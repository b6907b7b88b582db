// Statements, expressions and literals.
#include <array>
#include <vector>
#include "core/lexical_cast.h"
#include "core/string_utils.h"
#include "gl/sl/operator.h"
#include "gl/sl/parser.h"

namespace Qor {
namespace GL {
namespace SL {

using namespace std::string_view_literals;

namespace {

// Gives a counter back its value when a nesting level is left.
class NestingScope
{
private:
	// The counter is held by reference and must outlive the scope. The destructor runs on a throw
	// as well as on a return, so a failed parse doesn't leave the count raised.
	unsigned& ref;
	unsigned old;

public:
	explicit NestingScope(unsigned& r): ref(r), old(r) { }
	~NestingScope() { ref = old; }
};

// These tokens end an expression at any precedence. They are left unread, and the caller's own
// expect() decides whether the one found is right: ':' suits the middle of a ternary, ']' a
// subscript.
bool is_expression_end(const std::string& token)
{
	return token.size()==1 && (token[0]==')' || token[0]==',' || token[0]==':' || token[0]==';' || token[0]==']');
}

// The first row for the token, skipping postfix rows before an operand and prefix rows after one.
const Operator* find_operator(const std::string& token, bool have_operand)
{
	/* Asked of every token of an expression, names included, so the rows are
	looked up by their first character; each list keeps table order. */
	static const std::array<std::vector<const Operator*>, 256> rows_by_first = []
	{
		std::array<std::vector<const Operator*>, 256> rows;
		// The table ends at a row whose type is zero.
		for(const Operator* op = Operator::operators; op->type; ++op)
			rows[static_cast<unsigned char>(op->token[0])].push_back(op);
		return rows;
	}();

	// An empty token, as at the end of the input, has '\0' as its first character and so looks in
	// list 0; the index stays in range.
	for(const Operator* op: rows_by_first[static_cast<unsigned char>(token[0])])
	{
		// Binary and ternary rows pass in both cases. A token with a prefix and a binary row
		// therefore needs the prefix row first in the table, or the binary one would be returned
		// where an operand is due.
		if(op->type==(have_operand ? Operator::PREFIX : Operator::POSTFIX))
			continue;
		if(token==std::string_view(op->token))
			return op;
	}
	return nullptr;
}

} // namespace

// Picks the rule from the first token without consuming it, as the functions called here expect
// their own keyword again. What matches no keyword or declaration is read as an expression
// statement.
NodePtr<Statement> Parser::parse_statement()
{
	// Has to come before enter_nesting(), so that it saves the count as it was on entry.
	NestingScope scope(nesting);
	enter_nesting();

	const std::string& token = tokenizer.peek_token();
	if(token=="if"sv)
		return parse_conditional();
	else if(token=="for"sv)
		return parse_for();
	else if(token=="while"sv)
		return parse_while();
	else if(token=="passthrough"sv)
		return parse_passthrough();
	else if(token=="return"sv)
		return parse_return();
	else if(token=="break"sv || token=="continue"sv || token=="discard"sv)
		return parse_jump();
	// A type name and '(' start a constructor, which an expression statement may be.
	else if(is_qualifier(token) || (starts_declaration(token) && tokenizer.peek_token(1)!="("sv))
	{
		// The cast relies on parse_variable_declaration() returning a VariableDeclaration. The
		// name is declared once the whole declaration has been read.
		NodePtr<Statement> var = parse_variable_declaration();
		declare_variable(static_cast<VariableDeclaration&>(*var).name);
		return var;
	}
	else if(token==";"sv)
	{
		tokenizer.parse_token();
		throw invalid_shader_source(tokenizer.get_location(), "Empty statement not allowed");
	}
	else if(token.empty())
		throw parse_error(tokenizer.get_location(), token, "a statement");

	NodePtr<ExpressionStatement> expr = create_node<ExpressionStatement>();
	// parse_expression() also stops at ')', ',', ':' and ']', so it is the expect() below that
	// makes sure the statement really ended in ';'.
	expr->expression = parse_expression();
	tokenizer.expect(";");
	return std::move(expr);
}

NodePtr<Statement> Parser::parse_jump()
{
	NodePtr<Jump> jump = create_node<Jump>();
	jump->keyword = tokenizer.parse_token();
	tokenizer.expect(";");
	return std::move(jump);
}

NodePtr<Statement> Parser::parse_conditional()
{
	tokenizer.expect("if");
	NodePtr<Conditional> cond = create_node<Conditional>();
	tokenizer.expect("(");
	cond->condition = parse_expression();
	tokenizer.expect(")");
	parse_block(cond->body, false, &Parser::parse_statement);
	// Looked for right after the body, so an else goes to the conditional whose body has just
	// ended.
	if(check("else"))
		parse_block(cond->else_body, false, &Parser::parse_statement);
	return std::move(cond);
}

NodePtr<Statement> Parser::parse_for()
{
	tokenizer.expect("for");
	NodePtr<Iteration> loop = create_node<Iteration>();
	// The init statement's variable lives until the loop ends.
	VariableScope scope(struct_named_variables);
	tokenizer.expect("(");
	// parse_statement() has to consume the ';' of the init statement itself, while the other
	// branch expects it here. A second expect() after both would take the ';' that ends the
	// condition.
	if(starts_declaration(tokenizer.peek_token()))
		loop->init_statement = NodePtr<Node>(parse_statement());
	else
	{
		if(tokenizer.peek_token()!=";"sv)
		{
			NodePtr<ExpressionStatement> expr = create_node<ExpressionStatement>();
			expr->expression = parse_expression();
			loop->init_statement = NodePtr<Node>(std::move(expr));
		}
		tokenizer.expect(";");
	}
	// Each of the three clauses may be left out: for(;;) leaves init_statement, condition and
	// loop_expression unset, so users of the node have to test them.
	if(tokenizer.peek_token()!=";"sv)
		loop->condition = parse_expression();
	tokenizer.expect(";");
	if(tokenizer.peek_token()!=")"sv)
		loop->loop_expression = parse_expression();
	tokenizer.expect(")");
	parse_block(loop->body, false, &Parser::parse_statement);
	return std::move(loop);
}

// Uses the same node type as a for loop, with just the condition and body filled in.
NodePtr<Statement> Parser::parse_while()
{
	tokenizer.expect("while");
	NodePtr<Iteration> loop = create_node<Iteration>();
	tokenizer.expect("(");
	loop->condition = parse_expression();
	tokenizer.expect(")");
	parse_block(loop->body, false, &Parser::parse_statement);
	return std::move(loop);
}

NodePtr<Statement> Parser::parse_passthrough()
{
	tokenizer.expect("passthrough");
	NodePtr<Passthrough> pass = create_node<Passthrough>();
	// Needs current_stage to be set. The subscript is required in a geometry stage; in other
	// stages a '[' runs into the expect(";") below.
	if(current_stage->type==Stage::GEOMETRY)
	{
		tokenizer.expect("[");
		pass->subscript = parse_expression();
		tokenizer.expect("]");
	}
	tokenizer.expect(";");
	return std::move(pass);
}

NodePtr<Statement> Parser::parse_return()
{
	tokenizer.expect("return");
	NodePtr<Return> ret = create_node<Return>();
	// A plain "return;" leaves the expression unset.
	if(tokenizer.peek_token()!=";"sv)
		ret->expression = parse_expression();
	tokenizer.expect(";");
	return std::move(ret);
}

// Precedence climbing: reads operands and applies operators in a loop until one binds too loosely
// for the outer operator, which is then left for the caller to apply. Lower precedence numbers
// bind tighter. Without an outer operator a whole expression is read.
NodePtr<Expression> Parser::parse_expression(const Operator* outer)
{
	// The loop below enters further levels, one per operator applied; this one scope gives them
	// all back on leaving.
	NestingScope scope(nesting);
	enter_nesting();

	unsigned limit = 20;
	// An operator numbered at the limit or above ends the operand. With a left-to-right outer
	// operator an equal one ends it, so a-b-c becomes (a-b)-c. Right to left adds one: for a
	// right-to-left assignment at 16 the limit is 17, the next assignment is taken in, and a=b=c
	// becomes a=(b=c).
	if(outer)
		limit = outer->precedence+(outer->assoc==Operator::RIGHT_TO_LEFT);

	NodePtr<Expression> result;
	const VariableReference* callee = nullptr;
	while(1)
	{
		const std::string& token = tokenizer.peek_token();
		const Operator* oper = find_operator(token, static_cast<bool>(result));
		// Prefix operators are exempt from the limit because they begin an operand and can't end
		// one.
		if(is_expression_end(token) || (oper && oper->type!=Operator::PREFIX && oper->precedence>=limit))
		{
			if(!result)
				throw parse_error(tokenizer.get_location(), token, "an expression");
			return result;
		}

		if(!result)
		{
			if(token=="("sv)
			{
				// The inner call has no outer operator, so the limit starts anew between the
				// parentheses. The result doesn't count as a callee, so (f)(x) is refused.
				tokenizer.parse_token();
				result = parse_expression();
				tokenizer.expect(")");
			}
			else if((token[0]>='0' && token[0]<='9') || token=="true"sv || token=="false"sv)
				result = parse_literal();
			else if(is_identifier(token))
			{
				NodePtr<VariableReference> var = create_node<VariableReference>();
				var->name = tokenizer.parse_token();
				// Points into the node that result owns, so it is valid just as long as result is
				// unchanged. The continue skips the reset at the end of the loop, which lets a '('
				// in the next round see the name.
				callee = var.get();
				result = std::move(var);
				continue;
			}
			else if(oper && oper->type==Operator::PREFIX)
			{
				NodePtr<UnaryExpression> unary = create_node<UnaryExpression>();
				unary->oper = oper;
				tokenizer.parse_token();
				// Passing the operator on keeps looser operators out of the operand; they are
				// applied to the finished unary expression by this loop.
				unary->expression = parse_expression(oper);
				result = std::move(unary);
			}
			else
				throw parse_error(tokenizer.get_location(), token, "an expression");
		}
		else
		{
			if(!oper)
				throw parse_error(tokenizer.get_location(), token, "an operator");

			// Each operator applied here adds a level above the operands read so far.
			enter_nesting();
			if(oper->type==Operator::POSTFIX && token=="("sv)
			{
				if(!callee)
					throw invalid_shader_source(tokenizer.get_location(), "Syntax error before '(': function name must be an identifier");
				// The assignment to result, which destroys the node callee refers to, happens
				// after the call has returned, so the name can still be read there.
				result = parse_function_call(*callee);
			}
			else if(oper->type==Operator::POSTFIX && token=="."sv)
			{
				tokenizer.parse_token();
				NodePtr<MemberAccess> access = create_node<MemberAccess>();
				access->oper = oper;
				access->left = std::move(result);
				access->member = expect_identifier();
				access->index = -1;
				result = std::move(access);
			}
			else if(oper->type==Operator::POSTFIX)
			{
				tokenizer.parse_token();
				NodePtr<UnaryExpression> unary = create_node<UnaryExpression>();
				unary->oper = oper;
				unary->expression = std::move(result);
				result = std::move(unary);
			}
			else if(oper->type==Operator::BINARY)
				result = parse_binary(std::move(result), *oper);
			else
				result = parse_ternary(std::move(result), *oper);
		}
		// After anything but a bare name, a following '(' is an error: neither f(x)(y) nor a.b(x)
		// has an identifier as its function name.
		callee = nullptr;
	}
}

NodePtr<Expression> Parser::parse_binary(NodePtr<Expression> left, const Operator& oper)
{
	NodePtr<BinaryExpression> binary;
	// The node type hangs on the number alone, so a binary row with precedence 16 has to be an
	// assignment.
	if(oper.precedence==16)
		binary = create_node<Assignment>();
	else
		binary = create_node<BinaryExpression>();
	binary->oper = &oper;
	binary->left = std::move(left);
	tokenizer.expect(oper.token);
	// An operator with a closing token, such as a subscript, encloses its right side. That side is
	// a full expression with no limit from outside, and the closing token ends it.
	if(oper.closing_token[0])
	{
		binary->right = parse_expression();
		tokenizer.expect(oper.closing_token);
	}
	else
		binary->right = parse_expression(&oper);
	return std::move(binary);
}

// The ':' ends true_expr because is_expression_end() lists it. With a right-to-left row, a?b:c?d:e
// takes the second ternary into false_expr.
NodePtr<Expression> Parser::parse_ternary(NodePtr<Expression> condition, const Operator& oper)
{
	NodePtr<TernaryExpression> ternary = create_node<TernaryExpression>();
	ternary->oper = &oper;
	ternary->condition = std::move(condition);
	tokenizer.expect("?");
	ternary->true_expr = parse_expression(&oper);
	tokenizer.expect(":");
	ternary->false_expr = parse_expression(&oper);
	return std::move(ternary);
}

NodePtr<Expression> Parser::parse_function_call(const VariableReference& callee)
{
	NodePtr<FunctionCall> call = create_node<FunctionCall>();
	call->name = callee.name;
	call->oper = &Operator::get_operator("(", Operator::POSTFIX);
	// Set to false for constructors as well: vec3(1.0) takes this same path, so the flag says
	// nothing yet at this point.
	call->constructor = false;
	tokenizer.expect("(");
	// f() ends the loop at once. In f(a,) the comma is consumed and parse_expression() then meets
	// ')' without an operand and throws.
	while(tokenizer.peek_token()!=")"sv)
	{
		if(!call->arguments.empty())
			tokenizer.expect(",");
		call->arguments.push_back(parse_expression());
	}
	tokenizer.expect(")");
	return std::move(call);
}

NodePtr<Expression> Parser::parse_literal()
{
	NodePtr<Literal> literal = create_node<Literal>();
	// The node keeps the text as written, suffix included; the checks and messages below read this
	// copy.
	literal->token = tokenizer.parse_token();
	const std::string& token = literal->token;

	if(token=="true"sv)
		literal->value = true;
	else if(token=="false"sv)
		literal->value = false;
	else if(token.empty() || token[0]<'0' || token[0]>'9')
		throw parse_error(tokenizer.get_location(), token, "a literal");
	else
	{
		// A number the conversion refuses is reported like any other bad token.
		try
		{
			// The suffix is tested before the '.' and exponent, since 1.5f has both. Thus 7u
			// becomes an unsigned 7, 1.5f and 1e3 become floats, and 12 becomes an int.
			char suffix = token.back();
			if(suffix=='u')
			{
				std::string digits = token.substr(0, token.size()-1);
				// The digits can't be empty here, as the token starts with a digit and ends in
				// 'u'. A form such as 1.5u is refused by this test.
				if(!is_all_digits(digits))
					throw parse_error(tokenizer.get_location(), token, "a literal");
				literal->value = lexical_cast<unsigned>(digits);
			}
			else if(suffix=='f')
				literal->value = lexical_cast<float>(token.substr(0, token.size()-1));
			else if(token.find_first_of(".eE")!=std::string::npos)
				literal->value = lexical_cast<float>(token);
			else
				// The language reads a decimal int for its 32 bits: 4294967295 is -1.
				literal->value = static_cast<int>(lexical_cast<unsigned>(token));
		}
		catch(const lexical_error&)
		{
			throw parse_error(tokenizer.get_location(), token, "a literal");
		}
	}

	return std::move(literal);
}

} // namespace SL
} // namespace GL
} // namespace Qor

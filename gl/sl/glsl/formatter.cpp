/*
 * Writes a stage's syntax tree as GLSL text in one walk, with the visit methods appending to a
 * single string. apply stores the stage first, since the header and several visitors consult its
 * target version, then writes the header and visits the content. Context travels in members:
 * indent, parameter_list and omit_next_dot change how nested nodes are written. source_index and
 * source_line track which input line the output stands for, so that set_source can keep compiler
 * messages pointing at the input with few #line directives.
 */
#include "gl/sl/glsl/formatter.h"
#include <climits>
#include "core/format.h"
#include "gl/sl/analysis/reflect.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

const Version LINE_NAMES_NEXT_LINE(3, 30);
const Version UNIFIED_INTERFACE_SYNTAX_GLSL(1, 30);

bool is_version_set(const Version& v)
{
	return v.major || v.minor;
}

/** Restores a value when the scope ends. */
template<typename T>
class ValueScope
{
private:
	T& value;
	T saved;

public:
	// Holds a reference, so the value must outlive the scope; the old value also comes back when
	// an exception leaves it.
	ValueScope(T& v, T n): value(v), saved(v) { value = n; }
	~ValueScope() { value = saved; }
	ValueScope(const ValueScope&) = delete;
	ValueScope& operator=(const ValueScope&) = delete;
};

bool ends_in_open_if(const Block&);

/* Whether a statement written without braces ends in an if that has no else,
which would take an else written after it. */
bool ends_in_open_if(const Statement& statement)
{
	if(const Conditional* cond = dynamic_cast<const Conditional*>(&statement))
	{
		const Block& otherwise = cond->else_body;
		// In "if(a) if(b) x; else y;" the else would join if(b), although the tree may give it to
		// if(a).
		if(otherwise.body.empty())
			return true;
		// An else holding one if is written "else if", without its braces.
		if(otherwise.body.size()==1)
			if(const Conditional* else_if = dynamic_cast<const Conditional*>(otherwise.body.front().get()))
				return ends_in_open_if(*else_if);
		return ends_in_open_if(otherwise);
	}
	// A loop's unbraced body ends where the loop ends, so an open if inside it would take the else
	// too.
	if(const Iteration* iter = dynamic_cast<const Iteration*>(&statement))
		return ends_in_open_if(iter->body);
	return false;
}

bool ends_in_open_if(const Block& block)
{
	// Braces close everything inside them.
	if(block.use_braces || block.body.size()!=1)
		return false;
	return ends_in_open_if(*block.body.front());
}

} // namespace

std::string Formatter::apply(Stage& s)
{
	stage = &s;
	omit_builtin = true;
	write_header();
	stage->content.visit(*this);
	return formatted;
}

void Formatter::write_header()
{
	const Features& features = stage->required_features;
	const Version& version = features.glsl_version;
	if(is_version_set(version))
	{
		// The minor number is padded to two digits: 4.60 becomes "460" and ES 1.00 becomes "100".
		std::string line = format("#version %d%02d", version.major, version.minor);
		// GLSL ES 1.00 has no profile word in its version line; "es" came with 3.00.
		if(features.target_api==OPENGL_ES && version>=Version(3, 0))
			line += " es";
		append_uncounted(line+"\n");
	}

	static const struct
	{
		bool Features::*flag;
		const char* name;
	} extensions[] =
	{
		{ &Features::arb_enhanced_layouts, "GL_ARB_enhanced_layouts" },
		{ &Features::arb_explicit_attrib_location, "GL_ARB_explicit_attrib_location" },
		{ &Features::arb_explicit_uniform_location, "GL_ARB_explicit_uniform_location" },
		{ &Features::arb_gpu_shader5, "GL_ARB_gpu_shader5" },
		{ &Features::arb_separate_shader_objects, "GL_ARB_separate_shader_objects" },
		{ &Features::arb_uniform_buffer_object, "GL_ARB_uniform_buffer_object" },
		{ &Features::arb_shader_storage_buffer_object, "GL_ARB_shader_storage_buffer_object" },
		{ &Features::ext_gpu_shader4, "GL_EXT_gpu_shader4" },
		{ &Features::ext_texture_array, "GL_EXT_texture_array" }
	};
	// A flag without a row in the table, such as arb_es2_compatibility, writes no directive.
	for(const auto& e: extensions)
		if(features.*e.flag)
			append(format("#extension %s: require\n", e.name));

	append_uncounted("\n");
}

void Formatter::append(const std::string& text)
{
	// Ordinary binary operators pass an empty closing token, and front() below needs a character.
	if(text.empty())
		return;
	/* An operator token must not fuse with the operand after it: "a- -b"
	and "a+ ++b" would otherwise read back as other operators. */
	if(!formatted.empty())
	{
		char last = formatted.back();
		if((last=='-' || last=='+') && text.front()==last)
			formatted += ' ';
	}
	formatted += text;
	// Newlines in the output advance the input line too, which lets set_source stay silent while
	// both run in step.
	for(char c: text)
		if(c=='\n')
			++source_line;
}

// For text that must not move source_line, or whose caller sets it afterwards. It also skips the
// spacing check of append.
void Formatter::append_uncounted(const std::string& text)
{
	formatted += text;
}

void Formatter::set_source(int source, int line)
{
	// Generated code has no lines to point at; the source code after it does.
	if(source==0)
	{
		// Index 0 differs from a parsed source's index, so the next parsed statement gets a fresh
		// directive.
		source_index = 0;
		source_line = line;
		return;
	}
	if(source==source_index)
	{
		if(line==source_line)
			return;
		if(line==source_line+1)
		{
			append_uncounted("\n");
			source_line = line;
			return;
		}
	}

	/* Before GLSL 3.30 a directive names the line before the next one; GLSL
	ES has always named the next line itself, and so does the language of a
	module's text. */
	const Version& version = stage->required_features.glsl_version;
	bool es = (stage->required_features.target_api==OPENGL_ES);
	int directive_line = (is_version_set(version) && version<LINE_NAMES_NEXT_LINE && !es && !module_text ? line-1 : line);
	append_uncounted(format("#line %d %d\n", directive_line, source));
	source_index = source;
	// Keeps the true line rather than the number in the directive, as later comparisons use true
	// lines.
	source_line = line;
}

void Formatter::write_indent(int level)
{
	append(std::string(2*level, ' '));
}

void Formatter::visit(Block& block)
{
	int outer = indent;
	// A nested block without its own braces can go bare only with exactly one statement; an empty
	// one or one with two needs them to remain a single body.
	bool braces = (block.use_braces || (outer>0 && block.body.size()!=1));
	// The stage's content is an unbraced block at indent 0 and adds no level. A function body or a
	// struct's members with braces at indent 0 go to level 1.
	bool content = (!block.use_braces && outer==0);
	int level = (content ? 0 : outer+1);

	if(braces)
	{
		write_indent(outer);
		append("{\n");
	}

	{
		ValueScope<int> scope(indent, level);
		bool first = true;
		for(const NodePtr<Statement>& s: block.body)
		{
			// Skipped before the separator is written, so that omitted built-ins leave no blank
			// lines.
			if(omit_builtin && s->source<0)
				continue;
			if(!first)
				append("\n");
			first = false;
			// Comes before the indentation, so that a directive gets a line of its own and the
			// indentation lands in front of the statement.
			set_source(s->source, s->line);
			write_indent(level);
			s->visit(*this);
		}
	}

	if(braces)
	{
		append("\n");
		write_indent(outer);
		append("}");
	}
}

// Decides whether an operand must be parenthesized for the text to parse back into the same tree;
// right tells on which side of the outer operator it stands. A higher precedence number binds more
// loosely. An operand without operator, such as a name, needs none.
bool Formatter::needs_parentheses(const Expression& operand, const Expression& outer_expr, bool right) const
{
	const Operator* inner = operand.oper;
	const Operator* outer = outer_expr.oper;
	if(!inner || !outer)
		return false;

	auto same_operator = [&operand, &outer_expr, inner, right]
	{
		// The left operand of an associative operator reads back as it was. On the right, a+(b+c)
		// loses its parentheses only when can_regroup allows the other grouping.
		if(inner->assoc==Operator::ASSOCIATIVE)
			return right && !can_regroup(outer_expr, operand);
		// Right-to-left operators group on the right by themselves: a=(b=c) needs no parentheses,
		// but a nested left operand does.
		if(inner->assoc==Operator::RIGHT_TO_LEFT)
			return !right;
		// Left-to-right operators are the mirror image: a-(b-c) keeps its parentheses and (a-b)-c
		// drops them.
		return right;
	};
	auto precedence = [inner, outer, &same_operator]
	{
		// Different operators of equal precedence get parentheses on both sides, even where the
		// grammar would group them the same way.
		if(inner!=outer)
			return inner->precedence>=outer->precedence;
		return same_operator();
	};

	// A closing token already encloses the right operand, as in a[b+c], so precedence does not
	// matter there.
	if(outer->type==Operator::BINARY && outer->closing_token[0] && right)
		return inner==outer && same_operator();

	// A postfix or closing operator writes its token after its operand, so on the left side, as in
	// a[i].x, nothing can split it.
	bool closing = (inner->type==Operator::BINARY && inner->closing_token[0]);
	if(inner->type==Operator::POSTFIX || closing)
		return right && precedence();
	// A prefix operator on the right starts with its own token and cannot be misread; on the left,
	// (-a).x needs the parentheses because the postfix part binds tighter.
	if(inner->type==Operator::PREFIX)
		return !right && precedence();
	return precedence();
}

void Formatter::visit_expression(Expression& operand, const Expression& outer, bool right)
{
	bool parens = needs_parentheses(operand, outer, right);
	if(parens)
		append("(");
	operand.visit(*this);
	if(parens)
		append(")");
}

void Formatter::visit(Literal& literal)
{
	/* Integers are written from their value: a token with a leading zero
	reads as octal in GLSL. */
	if(literal.value.check_type<int>())
	{
		/* The least int's magnitude is no int: ES 3.00 refuses 2147483648 as
		a literal, minus or not. */
		int value = literal.value.value<int>();
		// The parentheses belong to the text, since visit_expression may add none around a
		// literal: in a product, a bare "-2147483647-1" would be split at its last minus.
		append(value==INT_MIN ? "(-2147483647-1)" : std::to_string(value));
	}
	else if(literal.value.check_type<unsigned>())
		append(std::to_string(literal.value.value<unsigned>())+"u");
	else
		append(literal.token);
}

void Formatter::visit(VariableReference& var)
{
	// The implicit instance of a block without instance name.
	if(var.name.find(' ')!=std::string::npos)
	{
		// Nothing is written for the instance, and the flag tells the enclosing member access to
		// leave out its dot as well.
		omit_next_dot = true;
		return;
	}
	append(var.name);
	omit_next_dot = false;
}

void Formatter::visit(MemberAccess& access)
{
	// The left side must be written before the flag is read, because visiting it sets or clears
	// omit_next_dot.
	visit_expression(*access.left, access, false);
	if(!omit_next_dot)
		append(".");
	append(access.member);
	// Cleared after the first member, so that a further access on it gets its dot: the member m
	// and its field f come out as "m.f".
	omit_next_dot = false;
}

void Formatter::visit(Swizzle& swizzle)
{
	visit_expression(*swizzle.left, swizzle, false);
	append("."+swizzle.component_group);
}

void Formatter::visit(UnaryExpression& unary)
{
	if(unary.oper && unary.oper->type==Operator::POSTFIX)
	{
		visit_expression(*unary.expression, unary, false);
		append(unary.oper->token);
	}
	else
	{
		if(unary.oper)
			append(unary.oper->token);
		// Passing true for a prefix operator and false for a postfix one matches the sides that
		// needs_parentheses tests; "-(-a)" then comes out as "- -a", with the space from append.
		visit_expression(*unary.expression, unary, true);
	}
}

void Formatter::visit(BinaryExpression& binary)
{
	visit_expression(*binary.left, binary, false);
	if(binary.oper)
		append(binary.oper->token);
	visit_expression(*binary.right, binary, true);
	// Finishes a subscript with its bracket; for operators without a closing token the text is
	// empty and append ignores it.
	if(binary.oper)
		append(binary.oper->closing_token);
}

void Formatter::visit(Assignment& assign)
{
	visit_expression(*assign.left, assign, false);
	// An assignment without an operator is written as a plain "=".
	append(format(" %s ", (assign.oper ? assign.oper->token : "=")));
	visit_expression(*assign.right, assign, true);
}

void Formatter::visit(TernaryExpression& ternary)
{
	visit_expression(*ternary.condition, ternary, false);
	append("?");
	// The middle operand is judged as a left one. With a right-to-left operator a nested ternary
	// here or in the condition gets parentheses, while one in the last place chains without them.
	visit_expression(*ternary.true_expr, ternary, false);
	append(":");
	visit_expression(*ternary.false_expr, ternary, true);
}

void Formatter::visit(FunctionCall& call)
{
	// GLSL has no aliases: a constructor names the type that it makes.
	append((call.constructor && call.type ? call.type->name : call.name)+"(");
	bool first = true;
	for(const NodePtr<Expression>& a: call.arguments)
	{
		if(!first)
			append(", ");
		first = false;
		a->visit(*this);
	}
	append(")");
}

void Formatter::visit(ExpressionStatement& statement)
{
	statement.expression->visit(*this);
	append(";");
}

void Formatter::visit(Import& import)
{
	append(format("import %s;", import.module));
}

void Formatter::visit(Precision& precision)
{
	append(format("precision %s %s;", precision.precision, precision.type));
}

void Formatter::visit(Layout& layout)
{
	append("layout(");
	bool first = true;
	for(const Layout::Qualifier& q: layout.qualifiers)
	{
		if(!first)
			append(", ");
		first = false;
		append(q.name);
		if(q.has_value)
			append(format("=%d", q.value));
	}
	append(")");
}

void Formatter::visit(InterfaceLayout& layout)
{
	layout.layout.visit(*this);
	append(format(" %s;", layout.interface));
}

void Formatter::visit(StructDeclaration& strct)
{
	// An interface block's type is written by its variable.
	if(!strct.block_name.empty())
		return;
	append(format("struct %s\n", strct.name));
	strct.members.visit(*this);
	append(";");
}

std::string Formatter::get_interface(const VariableDeclaration& var) const
{
	const Version& version = stage->required_features.glsl_version;
	// Parameters keep in and out in old versions too, since the older keywords apply to stage
	// variables alone.
	if(module_text || parameter_list || !is_version_set(version) || version>=UNIFIED_INTERFACE_SYNTAX_GLSL)
		return var.interface;
	// Below GLSL 1.30 a vertex "in" becomes "attribute", while a vertex "out" and a fragment "in"
	// both become "varying". A fragment "out" falls through unchanged.
	if(stage->type==Stage::VERTEX)
	{
		if(var.interface=="in")
			return "attribute";
		if(var.interface=="out")
			return "varying";
	}
	else if(stage->type==Stage::FRAGMENT && var.interface=="in")
		return "varying";
	return var.interface;
}

std::string Formatter::get_type_name(const VariableDeclaration& var)
{
	std::string name = var.type;
	if(const TypeDeclaration* type = var.type_declaration)
	{
		// The resolved declaration gives the real name where the source used an alias; an
		// unresolved type stays as written.
		name = type->name;
		// An array of images of a format is named as its elements are.
		const BasicTypeDeclaration* array = (var.array ? as_basic_type(type) : nullptr);
		if(array && array->kind==BasicTypeDeclaration::ARRAY && array->base_type)
			type = array->base_type;
		// An image type derived from a base image is written under the base's name.
		const ImageTypeDeclaration* image = as_image_type(type);
		if(image && image->base_image)
			name = image->base_image->name;
	}
	// The brackets follow the variable's name in visit(VariableDeclaration), so the type's own are
	// cut off: "vec4[3]" becomes "vec4". A name without a bracket stays whole.
	if(var.array)
		name = name.substr(0, name.find('['));
	return name;
}

/* Before GLSL 4.10 a stage can't redeclare its output block: the arrays that
the block sizes are redeclared on their own instead. */
bool Formatter::write_split_per_vertex_output(const VariableDeclaration& var)
{
	// The space in the name marks a block without an instance name, whose members can be
	// redeclared as plain globals.
	if(!var.block_declaration || var.block_declaration->block_name!="gl_PerVertex" || var.interface!="out" || var.name.find(' ')==std::string::npos)
		return false;
	const Features& features = stage->required_features;
	if(features.target_api==OPENGL_ES || !is_version_set(features.glsl_version) || features.glsl_version>=Version(4, 10))
		return false;

	bool first = true;
	for(const NodePtr<Statement>& s: var.block_declaration->members.body)
	{
		// Only what the user redeclared: a built-in array is sized whether or not anything writes it.
		auto* member = dynamic_cast<VariableDeclaration*>(s.get());
		// Skips members whose redeclaration would say nothing about a size. If none remain, the
		// declaration writes no text at all.
		if(!member || !member->redeclared_source || !member->array || !member->array_size)
			continue;
		if(!first)
			append("\n");
		first = false;
		append(format("out %s %s[", get_type_name(*member), member->name));
		member->array_size->visit(*this);
		append("];");
	}
	// True means that the declaration is dealt with, so the caller must not write the block as
	// well.
	return true;
}

/* Mesa refuses a location on an array of blocks between stages, and SPIR-V
made from the text needs one.  Only such a compiler reads it: a driver
reading the text matches the block by its name. */
void Formatter::write_layout(const VariableDeclaration& var)
{
	bool block_array = (var.block_declaration && var.array && (var.interface=="in" || var.interface=="out") &&
		!LocationCounter::is_per_vertex(*stage, var));
	if(!block_array || module_text)
	{
		var.layout->visit(*this);
		append(" ");
		return;
	}
	// A preprocessor directive must begin its line, and indentation may already have been written.
	if(!formatted.empty() && formatted.back()!='\n')
		append("\n");
	append("#ifdef GL_SPIRV\n");
	var.layout->visit(*this);
	append("\n#endif\n");
	set_source(var.source, var.line);
}

void Formatter::visit(VariableDeclaration& var)
{
	if(write_split_per_vertex_output(var))
		return;
	if(var.layout)
		write_layout(var);
	// The order of the qualifiers from here to the precision matters: GLSL before 4.20 accepts
	// them only in a fixed order.
	if(var.constant)
		append("const ");
	if(!var.interpolation.empty())
		append(var.interpolation+" ");
	if(!var.sampling.empty())
		append(var.sampling+" ");
	if(var.readonly)
		append("readonly ");
	if(var.writeonly)
		append("writeonly ");
	std::string interface = get_interface(var);
	if(!interface.empty())
		append(interface+" ");
	if(!var.precision.empty())
		append(var.precision+" ");

	if(var.block_declaration)
	{
		append(var.block_declaration->block_name+"\n");
		var.block_declaration->members.visit(*this);
		// A name with a space is internal and is left out, which makes the members visible without
		// a prefix.
		if(var.name.find(' ')==std::string::npos)
			append(" "+var.name);
	}
	else
		append(get_type_name(var)+" "+var.name);

	if(var.array)
	{
		append("[");
		// Without a size the brackets stay empty, which declares an unsized array.
		if(var.array_size)
			var.array_size->visit(*this);
		append("]");
	}
	if(var.init_expression)
	{
		append(" = ");
		var.init_expression->visit(*this);
	}
	// In a parameter list visit(FunctionDeclaration) writes the separators instead.
	if(!parameter_list)
		append(";");
}

void Formatter::visit(FunctionDeclaration& func)
{
	std::string return_type = (func.return_type_declaration ? func.return_type_declaration->name : func.return_type);
	append(format("%s %s(", return_type, func.name));
	{
		// The scope closes before the body is visited; otherwise local declarations would lose
		// their semicolons and old-style interface names could not be chosen afterwards.
		ValueScope<bool> scope(parameter_list, true);
		bool first = true;
		for(const NodePtr<VariableDeclaration>& p: func.parameters)
		{
			if(!first)
				append(", ");
			first = false;
			p->visit(*this);
		}
	}
	append(")");
	// A function with a body elsewhere has another declaration as its definition and is written as
	// a prototype.
	if(func.definition==&func)
	{
		append("\n");
		func.body.visit(*this);
	}
	else
		append(";");
}

void Formatter::visit(Conditional& cond)
{
	append("if(");
	cond.condition->visit(*this);
	append(")\n");
	{
		// Braces are forced while the body is written, giving "if(a) { if(b) x; } else y;" when
		// the else belongs to the outer if. The scope then restores use_braces, so the tree is
		// unchanged.
		bool dangling = (!cond.else_body.body.empty() && ends_in_open_if(cond.body));
		ValueScope<bool> scope(cond.body.use_braces, cond.body.use_braces || dangling);
		cond.body.visit(*this);
	}

	if(cond.else_body.body.empty())
		return;
	Conditional* else_if = nullptr;
	if(cond.else_body.body.size()==1)
		else_if = dynamic_cast<Conditional*>(cond.else_body.body.front().get());
	if(else_if)
	{
		append("\n");
		// The nested if is visited directly rather than through visit(Block), so its line is set
		// here, before "else" is written. The indent also stays the same, and a long chain does
		// not drift to the right.
		set_source(else_if->source, else_if->line);
		write_indent(indent);
		append("else ");
		else_if->visit(*this);
	}
	else
	{
		append("\n");
		write_indent(indent);
		append("else\n");
		cond.else_body.visit(*this);
	}
}

void Formatter::visit(Iteration& iter)
{
	// A loop with just a condition is written as while. One with no condition needs for, since
	// while cannot leave it out: with nothing else set it becomes "for(;;)".
	if(iter.init_statement || !iter.condition || iter.loop_expression)
	{
		append("for(");
		// An initial statement brings its own semicolon, so one is added here only when there is
		// no statement.
		if(iter.init_statement)
			iter.init_statement->visit(*this);
		else
			append(";");
		if(iter.condition)
		{
			append(" ");
			iter.condition->visit(*this);
		}
		append(";");
		if(iter.loop_expression)
		{
			append(" ");
			iter.loop_expression->visit(*this);
		}
	}
	else
	{
		append("while(");
		iter.condition->visit(*this);
	}
	append(")");

	// Keeps an empty loop on one line and gives it the body that the grammar requires.
	if(iter.body.body.empty())
		append(" { }");
	else
	{
		append("\n");
		iter.body.visit(*this);
	}
}

void Formatter::visit(Passthrough& pass)
{
	append("passthrough");
	// The subscript is optional; without one the statement is the bare keyword.
	if(pass.subscript)
	{
		append("[");
		pass.subscript->visit(*this);
		append("]");
	}
	append(";");
}

void Formatter::visit(Return& ret)
{
	append("return");
	if(ret.expression)
	{
		append(" ");
		ret.expression->visit(*this);
	}
	append(";");
}

void Formatter::visit(Jump& jump)
{
	append(jump.keyword+";");
}

} // namespace SL
} // namespace GL
} // namespace Qor

/*
 * Renders a shader stage as an indented text tree. The apply method writes the stage's version and
 * its tables first, then visits the content, where a visit method adds the node's own line before
 * those of its children. The branches stack holds one drawing character per open level, so
 * begin_sub and end_sub must pair up within a visit, and last_branch must come before the line of
 * the last child. Declarations get a number when they are first mentioned, and references repeat
 * that number instead of printing the declaration again.
 */
#include "gl/sl/dump_tree.h"
#include <cstring>
#include <map>
#include "core/format.h"
#include "core/stringcodec/utf8.h"
#include "gl/sl/operator.h"
#include "gl/sl/stage.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// The values index both colour_codes and no_colours, so a new colour needs an entry at the same
// position in each table.
enum Colour
{
	RESET = 0,
	PREFIX = 1,
	ORIGIN = 2,
	LABEL = 3,
	TYPE = 4,
	NAME = 5,
	UNRESOLVED = 6
};

const char* const colour_codes[7] =
{
	"\x1B[0m",
	"\x1B[38;5;250m",
	"\x1B[38;5;244m",
	"\x1B[38;5;146m",
	"\x1B[38;5;194m",
	"\x1B[38;5;230m",
	"\x1B[38;5;210m"
};

const char* const no_colours[7] = { "", "", "", "", "", "", "" };

// These are Unicode code points rather than UTF-8 bytes, so the branches stack can compare and
// replace them as single values; append encodes them.
const StringCodec::unichar branch_more = 0x251C;
const StringCodec::unichar branch_last = 0x2514;
const StringCodec::unichar branch_continues = 0x2502;
const StringCodec::unichar branch_done = 0x20;
const StringCodec::unichar branch_tip = 0x2574;

std::string format_origin(const Node& node)
{
	switch(node.source)
	{
	case -1: return "builtin";
	case -2: return "internal";
	case 0: return "generated";
	default: return format("%d:%d", node.source, static_cast<unsigned>(node.line));
	}
}

// An expression may have no operator set, which gives an empty token here rather than a null
// dereference.
const char* operator_token(const Expression& expr)
{
	return expr.oper ? expr.oper->token : "";
}

} // namespace

DumpTree::DumpTree(bool colour):
	colours(colour ? colour_codes : no_colours)
{ }

std::string DumpTree::apply(Stage& stage)
{
	output = format("Stage: %s\n", Stage::get_stage_name(stage.type));
	begin_sub();
	const Version& version = stage.required_features.glsl_version;
	append(format("Version: %d.%02d", version.major, version.minor));
	// Copying into a std::map puts the types in name order, whatever order stage.types holds them
	// in. As labels are handed out on first mention, the types also get the lowest numbers, in
	// that order.
	std::map<std::string, TypeDeclaration*> types(stage.types.begin(), stage.types.end());
	for(const auto& kv: types)
		append(format("Type: %s %s%s%s", get_label(*kv.second), colours[TYPE], kv.first, colours[RESET]));
	for(const auto& kv: stage.interface_blocks)
		append(format("Interface block: %s %s", get_label(*kv.second), format_name(kv.first)));
	for(const auto& kv: stage.functions)
		append(format("Function: %s %s", get_label(*kv.second), format_name(kv.first)));
	last_branch();
	stage.content.visit(*this);
	return output;
}

// Each open level takes two columns: its branch character, then branch_tip on the innermost level
// or branch_done on the outer ones. With two levels holding branch_continues and branch_last, the
// line starts with branch_continues, branch_done, branch_last, branch_tip.
void DumpTree::append(const std::string& line)
{
	output += colours[PREFIX];
	StringCodec::Utf8::Encoder encoder(StringCodec::THROW);
	for(std::size_t i=0; i<branches.size(); ++i)
	{
		encoder.encode_char(branches[i], output);
		encoder.encode_char(i+1==branches.size() ? branch_tip : branch_done, output);
	}
	output += colours[RESET];
	output += line;
	output += '\n';
}

void DumpTree::append_node(const Node& node, const std::string& line)
{
	append(format("%s<%s>%s %s", colours[ORIGIN], format_origin(node), colours[RESET], line));
}

void DumpTree::begin_sub()
{
	// The parent's line is already written, so its character changes to what the lines below it
	// need: branch_continues while siblings are still to come, branch_done if it was the last.
	if(!branches.empty())
		branches.back() = (branches.back()==branch_last ? branch_done : branch_continues);
	branches.push_back(branch_more);
}

void DumpTree::last_branch()
{
	branches.back() = branch_last;
}

void DumpTree::end_sub()
{
	branches.pop_back();
	// A parent level with siblings to come returns to branch_more for the next one's line. A level
	// at branch_done stays so, as its last child has been written.
	if(!branches.empty() && branches.back()==branch_continues)
		branches.back() = branch_more;
}

void DumpTree::append_subtree(Node& node)
{
	begin_sub();
	last_branch();
	node.visit(*this);
	end_sub();
}

// An entry with empty text stands for its node directly, which must then not be null. An entry
// with text writes that line and hangs the node, if there is one, a level below it. An empty list
// writes nothing.
void DumpTree::append_subtree(const std::vector<Branch>& list)
{
	begin_sub();
	for(std::size_t i=0; i<list.size(); ++i)
	{
		const Branch& b = list[i];
		if(i+1==list.size())
			last_branch();
		if(b.text.empty())
			b.node->visit(*this);
		else
		{
			append(b.text);
			if(b.node)
				append_subtree(*b.node);
		}
	}
	end_sub();
}

std::string DumpTree::get_label(const Node& node)
{
	// The lookup adds an unknown node with number 0, and the size then counts it, so the first
	// node gets 1 and the second 2. That leaves 0 free to mean not yet numbered.
	std::uint32_t& number = labels[&node];
	if(!number)
		number = labels.size();
	return format("%s%%%d%s", colours[LABEL], number, colours[RESET]);
}

std::string DumpTree::format_type(const std::string& name) const
{
	return format("%s%s%s", colours[TYPE], name, colours[RESET]);
}

// A null type, as on an expression that has not been resolved, shows as a question mark in place
// of a name.
std::string DumpTree::format_type(const TypeDeclaration* type) const
{
	if(type)
		return format_type(type->name);
	return format("%s?%s", colours[UNRESOLVED], colours[RESET]);
}

std::string DumpTree::format_name(const std::string& name) const
{
	return format("%s%s%s", colours[NAME], name, colours[RESET]);
}

void DumpTree::visit(Block& block)
{
	append_node(block, format("Block %s", block.use_braces ? "{}" : "(inline)"));
	begin_sub();
	// The variable table comes before the statements, so the variables in it have their labels by
	// the time the body declares or uses them.
	for(const auto* kv: get_sorted_variables(block))
		append(format("Variable: %s %s %s", get_label(*kv->second), format_type(kv->second->type), format_name(kv->first)));
	for(auto i=block.body.begin(); i!=block.body.end(); ++i)
	{
		// The mark must be set before the visit, as the statement writes its own line first and
		// its subtree then turns the mark into branch_done.
		if(std::next(i)==block.body.end())
			last_branch();
		(*i)->visit(*this);
	}
	end_sub();
}

void DumpTree::visit(Literal& literal)
{
	append_node(literal, format("Literal: %s -> %s", literal.token, format_type(literal.type)));
}

void DumpTree::visit(VariableReference& var)
{
	std::string text;
	// The label is the declaration's, so its number leads from this use to the line that declares
	// the variable. An unresolved reference has none.
	if(var.declaration)
		text += format("%s ", get_label(*var.declaration));
	text += format("%s -> %s", format_name(var.name), format_type(var.type));
	append_node(var, text);
}

void DumpTree::visit(MemberAccess& memacc)
{
	std::string text = "Member access:";
	if(memacc.declaration)
		text += format(" %s", get_label(*memacc.declaration));
	text += format(" .%s (%d) -> %s", format_name(memacc.member), memacc.index, format_type(memacc.type));
	append_node(memacc, text);
	append_subtree(*memacc.left);
}

void DumpTree::visit(Swizzle& swizzle)
{
	static const char letters[] = "xyzw";
	std::string text = "Swizzle: .";
	// Component numbers 0 to 3 pick x, y, z and w: a count of 3 with components 2, 1, 0 gives
	// .zyx. The mask keeps the index within the letters.
	for(std::uint32_t i=0; i<swizzle.count && i<4; ++i)
		text += letters[swizzle.components[i]&3];
	text += format(" -> %s", format_type(swizzle.type));
	append_node(swizzle, text);
	append_subtree(*swizzle.left);
}

void DumpTree::visit(UnaryExpression& unary)
{
	// An operator of any type but PREFIX, or no operator at all, is shown as postfix.
	bool prefix = (unary.oper && unary.oper->type==Operator::PREFIX);
	append_node(unary, format("Unary: %s, %sfix -> %s", operator_token(unary), prefix ? "pre" : "post", format_type(unary.type)));
	append_subtree(*unary.expression);
}

void DumpTree::visit(BinaryExpression& binary)
{
	// The copy below takes at most two characters, so a closing token that fills both needs no
	// terminator after them. A token [ closed by ] would print as [].
	const char* closing = (binary.oper ? binary.oper->closing_token : "");
	append_node(binary, format("Binary: %s%s -> %s", operator_token(binary), std::string(closing, strnlen(closing, 2)), format_type(binary.type)));
	append_subtree({ Branch(std::string(), binary.left.get()), Branch(std::string(), binary.right.get()) });
}

void DumpTree::visit(Assignment& assign)
{
	append_node(assign, format("Assignment: %s%s -> %s", operator_token(assign),
		assign.self_referencing ? " (self-referencing)" : "", format_type(assign.type)));
	// Both operands share a level with the target line, which is left out when the target has no
	// declaration.
	begin_sub();
	if(assign.target.declaration)
	{
		std::string text = format("Target: %s", get_label(*assign.target.declaration));
		// At most seven steps are shown, even where chain_len is larger.
		unsigned n_steps = (assign.target.chain_len<7 ? assign.target.chain_len : 7);
		for(unsigned i=0; i<n_steps; ++i)
		{
			// A step holds an index in its low six bits and a kind above them. For example, 0x42
			// prints .2, 0x85 prints .xz because index 5 has bits 0 and 2 set, and 0xC3 prints
			// [3]. Kind 0 prints nothing.
			unsigned kind = assign.target.chain[i]>>6;
			unsigned index = assign.target.chain[i]&0x3F;
			if(kind==1)
				text += format(" .%d", index);
			else if(kind==2)
			{
				text += " .";
				for(unsigned j=0; j<4; ++j)
					if(index&(1U<<j))
						text += "xyzw"[j];
			}
			else if(kind==3)
				text += format(" [%d]", index);
		}
		append(text);
	}
	assign.left->visit(*this);
	last_branch();
	assign.right->visit(*this);
	end_sub();
}

void DumpTree::visit(TernaryExpression& ternary)
{
	const char* closing = (ternary.oper ? ternary.oper->closing_token : "");
	append_node(ternary, format("Ternary: %s%s -> %s", operator_token(ternary), std::string(closing, strnlen(closing, 2)), format_type(ternary.type)));
	append_subtree({ Branch(std::string(), ternary.condition.get()), Branch(std::string(), ternary.true_expr.get()),
		Branch(std::string(), ternary.false_expr.get()) });
}

void DumpTree::visit(FunctionCall& call)
{
	std::string text = "Function call: ";
	if(call.declaration)
		text += format("%s ", get_label(*call.declaration));
	text += format_name(call.name);
	if(call.constructor)
		text += " (constructor)";
	text += format(" -> %s", format_type(call.type));
	append_node(call, text);
	// A call without arguments opens and closes this level without writing a line.
	begin_sub();
	for(std::size_t i=0; i<call.arguments.size(); ++i)
	{
		if(i+1==call.arguments.size())
			last_branch();
		call.arguments[i]->visit(*this);
	}
	end_sub();
}

void DumpTree::visit(ExpressionStatement& expr)
{
	append_node(expr, "expr;");
	append_subtree(*expr.expression);
}

void DumpTree::visit(Import& import)
{
	append_node(import, format("import %s", import.module));
}

void DumpTree::visit(Precision& prec)
{
	append_node(prec, format("precision %s %s", prec.precision, prec.type));
}

void DumpTree::visit(Layout& layout)
{
	append_node(layout, "Layout");
	begin_sub();
	for(std::size_t i=0; i<layout.qualifiers.size(); ++i)
	{
		const Layout::Qualifier& q = layout.qualifiers[i];
		if(i+1==layout.qualifiers.size())
			last_branch();
		// The flag decides, not the value, so a qualifier set to zero still shows it, as in
		// location=0.
		append(q.has_value ? format("%s=%d", q.name, q.value) : q.name);
	}
	end_sub();
}

void DumpTree::visit(InterfaceLayout& iface)
{
	append_node(iface, format("Layout: %s", iface.interface));
	append_subtree(iface.layout);
}

void DumpTree::visit(BasicTypeDeclaration& type)
{
	append_node(type, format("%s typedef %s", get_label(type), format_type(type.name)));

	std::vector<Branch> list;
	if(type.base_type)
		list.emplace_back(format("%s: %s %s", type.kind==BasicTypeDeclaration::ALIAS ? "Alias of" : "Base",
			get_label(*type.base_type), format_type(type.base_type->name)));
	// A vector's size is printed as it stands, but a matrix packs two dimensions into it, the
	// first in the low 16 bits: 0x30004 prints as 4x3.
	if(type.kind==BasicTypeDeclaration::VECTOR)
		list.emplace_back(format("Vector: %d", type.size));
	else if(type.kind==BasicTypeDeclaration::MATRIX)
		list.emplace_back(format("Matrix: %dx%d", type.size&0xFFFF, type.size>>16));
	if(type.extended_alignment)
		list.emplace_back("Extended alignment");
	append_subtree(list);
}

void DumpTree::visit(ImageTypeDeclaration& type)
{
	static const char* const dimensions[] = { "1D", "2D", "3D", "Cube" };

	append_node(type, format("%s typedef %s", get_label(type), format_type(type.name)));

	std::vector<Branch> list;
	int dim = type.dimensions;
	// Dimensions count from 1, so 4 picks Cube. Values outside 1 to 4 show a question mark instead
	// of reading beyond the table.
	list.emplace_back(format("Dimensions: %s%s", (dim>=1 && dim<=4 ? dimensions[dim-1] : "?"), type.array ? " array" : ""));
	if(type.base_type)
		list.emplace_back(format("Element type: %s %s", get_label(*type.base_type), format_type(type.base_type->name)));
	if(!type.format.empty())
		list.emplace_back(format("Texel format: %s", type.format));
	if(type.sampled)
		list.emplace_back("Sampled");
	if(type.shadow)
		list.emplace_back("Shadow");
	if(type.multisample)
		list.emplace_back("Multisample");
	append_subtree(list);
}

void DumpTree::visit(StructDeclaration& strct)
{
	append_node(strct, format("%s struct %s", get_label(strct), strct.name));

	std::vector<Branch> list;
	if(!strct.block_name.empty())
		list.emplace_back(format("Interface block: %s", format_name(strct.block_name)));
	if(strct.extended_alignment)
		list.emplace_back("Extended alignment");
	// The members go in without a text, so they appear as an ordinary Block line, even when the
	// struct is empty.
	list.emplace_back(std::string(), &strct.members);
	append_subtree(list);
}

void DumpTree::visit(VariableDeclaration& var)
{
	std::string text = format("%s ", get_label(var));
	if(var.constant)
		text += "const ";
	// Empty qualifiers are skipped; the others bring their own trailing space.
	for(const std::string* q: { &var.interpolation, &var.sampling, &var.interface, &var.precision })
		if(!q->empty())
			text += *q+" ";
	text += format("%s %s", format_type(var.type), format_name(var.name));
	// Being built in takes precedence, so a built-in variable that is also linked shows only the
	// first mark.
	if(var.source==-1)
		text += " (builtin)";
	else if(var.linked_declaration)
		text += " (linked)";
	append_node(var, text);

	std::vector<Branch> list;
	// The type and the interface block are only named, as visiting them would repeat a struct's
	// whole tree under each variable that uses it.
	if(var.type_declaration)
		list.emplace_back(format("Type: %s %s", get_label(*var.type_declaration), format_type(var.type_declaration->name)));
	if(var.block_declaration)
		list.emplace_back(format("Interface block: %s", format_name(var.block_declaration->block_name)));
	if(var.layout)
		list.emplace_back(std::string(), var.layout.get());
	// The text lets array_size be null: an array without a size expression shows this line alone.
	if(var.array)
		list.emplace_back("Array []", var.array_size.get());
	if(var.init_expression)
		list.emplace_back(std::string(), var.init_expression.get());
	append_subtree(list);
}

void DumpTree::visit(FunctionDeclaration& func)
{
	std::string text = format("%s %s %s%s", get_label(func), format_type(func.return_type), format_name(func.name),
		func.signature.empty() ? std::string("(?)") : func.signature);
	if(func.source==-1)
		text += " (builtin)";
	else if(!func.definition)
		text += " (undefined)";
	append_node(func, text);

	begin_sub();
	if(func.return_type_declaration)
		append(format("Return type: %s %s", get_label(*func.return_type_declaration), format_type(func.return_type_declaration->name)));
	for(const auto& p: func.parameters)
		p->visit(*this);
	last_branch();
	// A function that is its own definition has its body here. A declaration defined elsewhere
	// gives just the label of that definition, so the body is not written twice. With no
	// definition, nothing follows the parameters.
	if(func.definition==&func)
		func.body.visit(*this);
	else if(func.definition)
		append(format("Definition: %s", get_label(*func.definition)));
	end_sub();
}

void DumpTree::visit(Conditional& cond)
{
	append_node(cond, "if()");

	std::vector<Branch> list;
	list.emplace_back(std::string(), cond.condition.get());
	list.emplace_back("then", &cond.body);
	// An else body without statements is left out, so it looks the same as having no else.
	if(!cond.else_body.body.empty())
		list.emplace_back("else", &cond.else_body);
	append_subtree(list);
}

void DumpTree::visit(Iteration& iter)
{
	append_node(iter, "for()");

	std::vector<Branch> list;
	// Each part of the loop head may be absent, so the texts tell which ones are present. The body
	// is always added, as the last child.
	if(iter.init_statement)
		list.emplace_back("Initialization", iter.init_statement.get());
	if(iter.condition)
		list.emplace_back("Condition", iter.condition.get());
	if(iter.loop_expression)
		list.emplace_back("Loop", iter.loop_expression.get());
	list.emplace_back(std::string(), &iter.body);
	append_subtree(list);
}

void DumpTree::visit(Passthrough& pass)
{
	append_node(pass, pass.subscript ? "passthrough[]" : "passthrough");
	if(pass.subscript)
		append_subtree(*pass.subscript);
}

void DumpTree::visit(Return& ret)
{
	// The semicolon marks a return without a value; otherwise the expression follows one level
	// below.
	append_node(ret, ret.expression ? "return" : "return;");
	if(ret.expression)
		append_subtree(*ret.expression);
}

void DumpTree::visit(Jump& jump)
{
	append_node(jump, format("%s;", jump.keyword));
}

} // namespace SL
} // namespace GL
} // namespace Qor

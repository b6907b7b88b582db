/*
 * Takes shader text through the generate and resolve steps of the compiler and gives tests access
 * to the resulting tree. The constructor does that work, and the getters then look up stages,
 * variables and expressions in the module that the compiler member holds. is_fixpoint runs the
 * resolvers once more to see whether they still change something. Beside the class, collect_nodes
 * flattens a tree, while run_glslang and glslang_type_text serve comparison with the reference
 * compiler.
 */
#include "tests/gl/sl/resolved_source.h"
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include "core/format.h"
#include "gl/sl/analysis/resolve.h"
#include "tests/gl/sl/compiler_test_peer.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

// Records a node before its children, so a parent precedes what it contains. An overload that does
// not call TraversingVisitor::visit goes no deeper than its node.
class NodeCollector: public TraversingVisitor
{
public:
	// Plain pointers into the visited tree, of use only while its nodes exist.
	std::vector<Node*> nodes;

	using TraversingVisitor::visit;
	void visit(Block& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(Literal& n) override { nodes.push_back(&n); }
	void visit(VariableReference& n) override { nodes.push_back(&n); }
	void visit(MemberAccess& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(Swizzle& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(UnaryExpression& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(BinaryExpression& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(Assignment& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(TernaryExpression& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(FunctionCall& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(ExpressionStatement& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(Import& n) override { nodes.push_back(&n); }
	void visit(BasicTypeDeclaration& n) override { nodes.push_back(&n); }
	void visit(ImageTypeDeclaration& n) override { nodes.push_back(&n); }
	void visit(StructDeclaration& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(VariableDeclaration& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(FunctionDeclaration& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(Conditional& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(Iteration& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
	void visit(Return& n) override { nodes.push_back(&n); TraversingVisitor::visit(n); }
};

}

std::vector<Node*> collect_nodes(Node& root)
{
	NodeCollector collector;
	root.visit(collector);
	return collector.nodes;
}

ResolvedSource::ResolvedSource(const std::string& text, bool reference):
	compiler(Features::latest(OPENGL))
{
	compiler.set_source(text, "<test>");
	CompilerTestPeer::set_reference(compiler, reference);
	// The first steps of compile: the later ones would reject what the
	// resolver tests feed in on purpose.
	for(Stage& stage: get_module().stages)
	{
		// A stage is generated before it is resolved, and both steps are done before the next
		// stage starts.
		CompilerTestPeer::generate(compiler, stage);
		CompilerTestPeer::resolve(compiler, stage, Compiler::RESOLVE_ALL);
	}
}

Module& ResolvedSource::get_module()
{
	return CompilerTestPeer::get_module(compiler);
}

Stage& ResolvedSource::get_stage(Stage::Type type)
{
	// SHARED stands for no particular stage here and gives the first one in the module.
	for(Stage& s: get_module().stages)
		if(type==Stage::SHARED || s.type==type)
			return s;
	throw std::logic_error("no such stage");
}

VariableDeclaration& ResolvedSource::get_variable(const std::string& name, Stage::Type type)
{
	// Only declarations directly in the stage's content are searched, so locals are not found. The
	// test on source passes over built-in declarations, whose source is -1, and the first match
	// wins.
	for(const auto& s: get_stage(type).content.body)
		if(auto* var = dynamic_cast<VariableDeclaration*>(s.get()))
			if(var->name==name && var->source>0)
				return *var;
	throw std::logic_error("no variable "+name);
}

std::vector<Expression*> ResolvedSource::get_main_expressions(Stage::Type type)
{
	std::vector<Expression*> exprs;
	// Takes the expression statements directly in main's body, in order. Those nested in a
	// condition or a loop, return values and initialisers of declarations are left out.
	for(FunctionDeclaration* func: find_nodes<FunctionDeclaration>(get_stage(type).content))
		if(func->name=="main")
			for(const auto& s: func->body.body)
				if(auto* es = dynamic_cast<ExpressionStatement*>(s.get()))
					exprs.push_back(es->expression.get());
	return exprs;
}

bool ResolvedSource::is_fixpoint(Stage::Type type)
{
	Stage& stage = get_stage(type);
	BlockHierarchyResolver block;
	stage.content.visit(block);
	// The right side of |= is evaluated whatever changed already holds, so each resolver runs even
	// after an earlier one reported a change. They work on the stage itself, so the check can
	// alter it.
	bool changed = block.changed;
	changed |= TypeResolver().apply(stage);
	changed |= VariableResolver().apply(stage);
	changed |= FunctionResolver().apply(stage);
	changed |= ExpressionResolver().apply(stage);
	return !changed;
}

std::string run_glslang(const std::string& options, const std::string& text)
{
	char path[] = "/tmp/qor_glslang_XXXXXX.frag";
	// The 5 is the length of ".frag", which mkstemps keeps while it replaces the six X.
	// glslangValidator takes the stage from that suffix.
	int fd = mkstemps(path, 5);
	if(fd<0)
		return std::string();
	FILE* file = fdopen(fd, "w");
	std::fputs(text.c_str(), file);
	// Closing also flushes the text, which must be in the file before the validator opens it.
	std::fclose(file);
	std::string output;
	if(FILE* pipe = popen(format("glslangValidator %s %s", options, path).c_str(), "r"))
	{
		char buf[4096];
		// fread returns 0 at the end of the output, which ends the loop. buf has no terminator,
		// hence the append by length.
		while(std::size_t n = std::fread(buf, 1, sizeof(buf), pipe))
			output.append(buf, n);
		pclose(pipe);
	}
	std::remove(path);
	return output;
}

std::string glslang_type_text(const TypeDeclaration* type)
{
	auto* basic = dynamic_cast<const BasicTypeDeclaration*>(type);
	// A type of another kind, such as a struct, goes by its name, and null gives an empty string.
	if(!basic)
		return (type ? type->name : std::string());
	switch(basic->kind)
	{
	case BasicTypeDeclaration::BOOL: return "bool";
	case BasicTypeDeclaration::INT: return (basic->sign ? "int" : "uint");
	case BasicTypeDeclaration::FLOAT: return "float";
	case BasicTypeDeclaration::VECTOR:
		// The component type is found by recursion: a vec3 gives "3-component vector of float".
		return format("%d-component vector of %s", basic->size, glslang_type_text(basic->base_type));
	case BasicTypeDeclaration::MATRIX:
		// The size holds two numbers, the first in the low 16 bits: 0x30002 gives "2X3 matrix of
		// float".
		return format("%dX%d matrix of float", basic->size&0xFFFF, basic->size>>16);
	default:
		return basic->name;
	}
}

} // namespace SL
} // namespace GL
} // namespace Qor

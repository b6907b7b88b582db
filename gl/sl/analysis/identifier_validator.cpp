/*
 * Reports names defined twice in the same scope of a stage, and function declarations that
 * disagree on their return type. A first pass over the top-level statements collects the names the
 * source itself declares; the main walk then uses them to pass over built-in declarations that
 * nothing can clash with. Declarations are keyed by enclosing block, name and signature, and the
 * first holder of a key stays as the one later duplicates are reported against. Interface blocks
 * and function overloads have tables of their own, because their names may be shared under some
 * conditions.
 */
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include "core/format.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

std::uint64_t mix(std::uint64_t hash, std::uint64_t word)
{
	// Multiplying carries differences only towards the high bits, so the shift below folds them
	// back into the low ones.
	hash = (hash^word)*0x9E3779B97F4A7C15ULL;
	return hash^(hash>>29);
}

// Eight characters a step, as the signatures of functions are long.
std::uint64_t hash_text(std::uint64_t hash, std::string_view text)
{
	const char* p = text.data();
	std::size_t n = text.size();
	for(; n>=8; p+=8, n-=8)
	{
		std::uint64_t word;
		// Copying the bytes avoids a misaligned read, as the text may start at any address.
		std::memcpy(&word, p, 8);
		hash = mix(hash, word);
	}
	// The tail of up to seven bytes is packed behind the length: "ab" gives 2, then 0x0261, then
	// 0x026162. Even an empty text is mixed in, so moving characters from the name to the
	// signature changes the hash's input.
	std::uint64_t rest = text.size();
	for(std::size_t i=0; i<n; ++i)
		rest = rest<<8 | static_cast<unsigned char>(p[i]);
	return mix(hash, rest);
}

/** The names that top-level statements declare in the stage's scope, and
some more: those of blocks and their members, whether anonymous or not. */
class DeclaredNameCollector: public NodeVisitor
{
public:
	// Views of the nodes' own strings, so the nodes must outlive the set. A name too many only
	// costs an extra check, while a missing one would hide a clash with a built-in.
	std::pmr::unordered_set<std::string_view>& names;

	explicit DeclaredNameCollector(std::pmr::unordered_set<std::string_view>& n): names(n) { }

	void visit(BasicTypeDeclaration& type) override { names.insert(type.name); }
	void visit(ImageTypeDeclaration& type) override { names.insert(type.name); }
	void visit(StructDeclaration& strct) override { names.insert(strct.name); }
	void visit(FunctionDeclaration& func) override { names.insert(func.name); }
	void visit(VariableDeclaration& var) override
	{
		names.insert(var.name);
		if(StructDeclaration* block = var.block_declaration)
		{
			names.insert(block->block_name);
			for(const auto& m: block->members.body)
				m->visit(*this);
		}
	}
};

} // namespace

std::size_t IdentifierValidator::KeyHash::operator()(const Key& key) const
{
	return hash_text(hash_text(reinterpret_cast<std::uintptr_t>(key.block), key.name), key.signature);
}

// The collector must finish before the walk starts, since may_meet relies on source_names and
// built-ins may be visited ahead of the source declaration they clash with. Twice the statement
// count is reserved because a function definition takes two entries, one for its name and one for
// its signature.
void IdentifierValidator::apply(Stage& s)
{
	stage = &s;
	// Most names are the stage's own top-level declarations: no table grows step by step.
	declarations.reserve(2*s.content.body.size());
	overloaded_functions.reserve(s.content.body.size());
	DeclaredNameCollector collector(source_names);
	for(const auto& st: s.content.body)
		if(st->source!=-1)
			st->visit(collector);
	s.content.visit(*this);
}

bool IdentifierValidator::may_meet(const Statement& statement, std::string_view name) const
{
	// A clash worth reporting involves the source on at least one side, so a built-in counts only
	// if the source declares its name too.
	return statement.source!=-1 || source_names.count(name);
}

void IdentifierValidator::check_definition(std::string_view name, Statement& statement, std::string_view signature)
{
	auto emplaced = declarations.emplace(Key{ current_block, name, signature }, &statement);
	if(!emplaced.second)
		multiple_definition(format("'%s%s'", std::string(name), std::string(signature)), statement, *emplaced.first->second);
}

void IdentifierValidator::multiple_definition(const std::string& description, Statement& statement, Node& previous)
{
	error(statement, format("Multiple definition of %s", description));
	add_info(previous, "Previous definition is here");
}

void IdentifierValidator::visit(BasicTypeDeclaration& type)
{
	// The cast selects the shared overload; without it the call would choose this one again and
	// recurse without end.
	visit(static_cast<TypeDeclaration&>(type));
}

void IdentifierValidator::visit(ImageTypeDeclaration& type)
{
	visit(static_cast<TypeDeclaration&>(type));
}

void IdentifierValidator::visit(TypeDeclaration& type)
{
	// Types that resolution made have no name of the source's own.
	if(type.source!=-2 && may_meet(type, type.name))
		check_definition(type.name, type);
}

void IdentifierValidator::visit(StructDeclaration& strct)
{
	// The struct behind an interface block is left out here, as the variable that carries the
	// block checks the block's name.
	if(strct.block_name.empty() && may_meet(strct, strct.name))
		check_definition(strct.name, strct);
	// Nothing of the source's enters a built-in struct's scope.
	if(strct.source!=-1)
		TraversingVisitor::visit(strct);
}

void IdentifierValidator::visit(VariableDeclaration& var)
{
	StructDeclaration* block = var.block_declaration;
	if(block && may_meet(var, block->block_name))
	{
		std::string key = get_interface_block_key(var.interface, block->block_name);
		auto i = interface_blocks.find(key);
		if(i!=interface_blocks.end())
			multiple_definition(format("interface block '%s'", key), var, *i->second);
		else
			interface_blocks.emplace(key, &var);

		auto emplaced = declarations.emplace(Key{ current_block, block->block_name, std::string_view() }, &var);
		if(!emplaced.second)
		{
			// Whether two blocks clash was already decided by the key above, which takes the
			// interface into account. Only a holder of another kind is an error here.
			Statement* previous = emplaced.first->second;
			auto* prev_var = leaf_cast<VariableDeclaration>(previous);
			if(!prev_var || !prev_var->block_declaration)
				multiple_definition(format("'%s'", block->block_name), var, *previous);
		}
	}
	// The members of an anonymous block live in the enclosing scope.
	if(block && var.name.find(' ')!=std::string::npos)
		for(const auto* member: get_sorted_variables(block->members))
			if(may_meet(var, member->first))
				check_definition(member->first, *member->second);

	// No GLSL identifier contains a space, so such a name was not written in the source and cannot
	// clash.
	if(var.name.find(' ')==std::string::npos && may_meet(var, var.name))
		check_definition(var.name, var);
	TraversingVisitor::visit(var);
}

void IdentifierValidator::visit(FunctionDeclaration& func)
{
	if(!may_meet(func, func.name))
		return;
	// The null block makes this table independent of scope, and prototypes enter it as well as
	// definitions.
	auto overload = overloaded_functions.emplace(Key{ nullptr, func.name, func.signature }, &func);
	if(!overload.second)
	{
		FunctionDeclaration& previous = *overload.first->second;
		if(func.return_type_declaration && func.return_type_declaration!=previous.return_type_declaration)
		{
			error(func, format("Conflicting return type '%s' for function '%s'", func.return_type_declaration->name, func.name));
			if(previous.return_type_declaration)
				add_info(previous, format("Previously declared as returning '%s'", previous.return_type_declaration->name));
		}
	}

	// The plain name is claimed without a signature. Further overloads find a function there and
	// pass, while a variable or type of that name is a conflict.
	auto name = declarations.emplace(Key{ current_block, func.name, std::string_view() }, &func);
	if(!name.second && !leaf_cast<FunctionDeclaration>(name.first->second))
		multiple_definition(format("'%s'", func.name), func, *name.first->second);

	// Only the declaration that is its own definition claims the signature, so prototypes may be
	// repeated freely.
	if(func.definition==&func)
		check_definition(func.name, func, func.signature);

	/* A built-in function's own scope holds its parameters and locals only:
	fixed text that no name of the source can meet. */
	if(func.source!=-1)
		TraversingVisitor::visit(func);
}

} // namespace SL
} // namespace GL
} // namespace Qor

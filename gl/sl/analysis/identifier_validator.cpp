#include "core/format.h"
#include "gl/sl/analysis/validate.h"
#include "gl/sl/syntax_utils.h"

namespace Qor {
namespace GL {
namespace SL {

void IdentifierValidator::apply(Stage& s)
{
	stage = &s;
	s.content.visit(*this);
}

Statement* IdentifierValidator::find_definition(const std::string& name)
{
	auto i = declarations.find(current_block);
	if(i==declarations.end())
		return nullptr;
	auto j = i->second.find(name);
	return (j!=i->second.end() ? j->second : nullptr);
}

void IdentifierValidator::record_definition(const std::string& name, Statement& statement)
{
	declarations[current_block].emplace(name, &statement);
}

void IdentifierValidator::check_definition(const std::string& name, Statement& statement)
{
	if(Statement* previous = find_definition(name))
		multiple_definition(format("'%s'", name), statement, *previous);
	else
		record_definition(name, statement);
}

void IdentifierValidator::multiple_definition(const std::string& description, Statement& statement, Node& previous)
{
	error(statement, format("Multiple definition of %s", description));
	add_info(previous, "Previous definition is here");
}

void IdentifierValidator::visit(BasicTypeDeclaration& type)
{
	visit(static_cast<TypeDeclaration&>(type));
}

void IdentifierValidator::visit(ImageTypeDeclaration& type)
{
	visit(static_cast<TypeDeclaration&>(type));
}

void IdentifierValidator::visit(TypeDeclaration& type)
{
	// Types that resolution made have no name of the source's own.
	if(type.source!=-2)
		check_definition(type.name, type);
}

void IdentifierValidator::visit(StructDeclaration& strct)
{
	if(strct.block_name.empty())
		check_definition(strct.name, strct);
	TraversingVisitor::visit(strct);
}

void IdentifierValidator::visit(VariableDeclaration& var)
{
	if(StructDeclaration* block = var.block_declaration)
	{
		std::string key = format("%s %s", var.interface, block->block_name);
		auto i = interface_blocks.find(key);
		if(i!=interface_blocks.end())
			multiple_definition(format("interface block '%s'", key), var, *i->second);
		else
			interface_blocks.emplace(key, &var);

		if(Statement* previous = find_definition(block->block_name))
		{
			auto* prev_var = dynamic_cast<VariableDeclaration*>(previous);
			if(!prev_var || !prev_var->block_declaration)
				multiple_definition(format("'%s'", block->block_name), var, *previous);
		}
		else
			record_definition(block->block_name, var);

		// The members of an anonymous block live in the enclosing scope.
		if(var.name.find(' ')!=std::string::npos)
			for(const auto* member: get_sorted_variables(block->members))
				check_definition(member->first, *member->second);
	}

	if(var.name.find(' ')==std::string::npos)
		check_definition(var.name, var);
	TraversingVisitor::visit(var);
}

void IdentifierValidator::visit(FunctionDeclaration& func)
{
	std::string key = func.name+func.signature;
	auto i = overloaded_functions.find(key);
	if(i!=overloaded_functions.end())
	{
		FunctionDeclaration& previous = *i->second;
		if(func.return_type_declaration && func.return_type_declaration!=previous.return_type_declaration)
		{
			error(func, format("Conflicting return type '%s' for function '%s'", func.return_type_declaration->name, func.name));
			if(previous.return_type_declaration)
				add_info(previous, format("Previously declared as returning '%s'", previous.return_type_declaration->name));
		}
	}
	else
		overloaded_functions.emplace(key, &func);

	if(Statement* previous = find_definition(func.name))
	{
		if(!dynamic_cast<FunctionDeclaration*>(previous))
			multiple_definition(format("'%s'", func.name), func, *previous);
	}
	else
		record_definition(func.name, func);

	if(func.definition==&func)
		check_definition(key, func);

	TraversingVisitor::visit(func);
}

} // namespace SL
} // namespace GL
} // namespace Qor

#include "gl/sl/fresh_names.h"
#include "core/format.h"
#include "gl/sl/stage.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

/** Every name the declarations below a node hold.  Expressions declare
nothing, so they are not walked. */
class DeclaredNameCollector: public TraversingVisitor
{
private:
	std::unordered_set<std::string>& names;

public:
	explicit DeclaredNameCollector(std::unordered_set<std::string>& n): names(n) { }

	using TraversingVisitor::visit;
	void visit(NodePtr<Expression>&) override { }
	void visit(BasicTypeDeclaration& type) override { names.insert(type.name); }
	void visit(ImageTypeDeclaration& type) override { names.insert(type.name); }
	void visit(StructDeclaration& strct) override
	{
		names.insert(strct.name);
		if(!strct.block_name.empty())
			names.insert(strct.block_name);
		TraversingVisitor::visit(strct);
	}
	void visit(VariableDeclaration& var) override { names.insert(var.name); }
	void visit(FunctionDeclaration& func) override
	{
		names.insert(func.name);
		TraversingVisitor::visit(func);
	}
};

} // namespace

std::string FreshNames::get(const std::string& base)
{
	// The gl_ prefix belongs to built-ins; a made name never takes it.
	const std::string stem = (base.compare(0, 3, "gl_") ? base : "_"+base);
	std::string candidate = stem;
	for(unsigned counter=1; is_taken(candidate); ++counter)
		candidate = stem+format("_%d", counter);
	taken.insert(candidate);
	return candidate;
}

bool FreshNames::is_taken(const std::string& name)
{
	if(!gathered)
		gather();
	return taken.count(name);
}

void FreshNames::gather()
{
	gathered = true;
	// Types the stage reaches from the built-in module are not in its content.
	for(const auto& kv: stage.types)
		taken.insert(kv.first);
	DeclaredNameCollector collector(taken);
	stage.content.visit(collector);
}

} // namespace SL
} // namespace GL
} // namespace Qor

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "gl/sl/builtins.h"
#include "gl/sl/compiler.h"
#include "gl/sl/module_cache.h"
#include "gl/sl/visitor.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

void clone_before(NodeList<Statement>& list, NodeList<Statement>::iterator pos, const Block& source)
{
	for(const auto& s: source.body)
		list.emplace(pos, static_cast<Statement*>(s->clone()));
}

/** Every name that a part of the tree spells, whatever its role: more than
any lookup of a built-in function by name can ask for. */
class NameCollector: public TraversingVisitor
{
public:
	std::unordered_set<std::string> names;

	using TraversingVisitor::visit;
	void visit(VariableReference& ref) override { names.insert(ref.name); }
	void visit(MemberAccess& access) override { names.insert(access.member); TraversingVisitor::visit(access); }
	void visit(FunctionCall& call) override { names.insert(call.name); TraversingVisitor::visit(call); }
	void visit(BasicTypeDeclaration& type) override { names.insert(type.name); }
	void visit(ImageTypeDeclaration& type) override { names.insert(type.name); }
	void visit(StructDeclaration& strct) override
	{
		names.insert(strct.name);
		names.insert(strct.block_name);
		TraversingVisitor::visit(strct);
	}
	void visit(VariableDeclaration& var) override
	{
		names.insert(var.name);
		names.insert(var.type);
		TraversingVisitor::visit(var);
	}
	void visit(FunctionDeclaration& func) override
	{
		names.insert(func.name);
		names.insert(func.return_type);
		TraversingVisitor::visit(func);
	}
};

/** A built-in stage's statements, with the names of its functions numbered.
Made once per stage: every compile picks from the same few hundred
declarations, and a lookup by name is cheaper than a cast and a hash each. */
struct BuiltinIndex
{
	std::vector<const Statement*> statements;
	/** Per statement, the number of its function's name; -1 for the rest. */
	std::vector<int> name_ids;
	std::unordered_map<std::string, int> names;
	/** The functions that have a body, in order; collecting names only reads them. */
	std::vector<FunctionDeclaration*> definitions;
};

const BuiltinIndex& get_builtin_index(const Stage& builtins)
{
	static std::mutex mutex;
	static std::map<const Stage*, BuiltinIndex> indices;
	std::lock_guard<std::mutex> lock(mutex);
	auto emplaced = indices.try_emplace(&builtins);
	BuiltinIndex& index = emplaced.first->second;
	if(emplaced.second)
		for(const auto& s: builtins.content.body)
		{
			index.statements.push_back(s.get());
			auto* func = dynamic_cast<FunctionDeclaration*>(s.get());
			if(!func)
			{
				index.name_ids.push_back(-1);
				continue;
			}
			index.name_ids.push_back(index.names.emplace(func->name, index.names.size()).first->second);
			if(!func->body.body.empty())
				index.definitions.push_back(func);
		}
	return index;
}

/* The built-in functions that a stage can reach by name: those its own
statements name, and what their bodies name in turn.  The hundreds of others
could only be resolved again on every pass and removed as unused. */
std::unordered_set<std::string> get_reachable_names(const Block& content, const std::vector<const BuiltinIndex*>& builtins)
{
	NameCollector collector;
	for(const auto& s: content.body)
		s->visit(collector);
	std::unordered_set<const FunctionDeclaration*> visited;
	for(bool added=true; added; )
	{
		added = false;
		for(const BuiltinIndex* b: builtins)
			for(FunctionDeclaration* func: b->definitions)
			{
				if(!collector.names.count(func->name) || !visited.insert(func).second)
					continue;
				std::size_t count = collector.names.size();
				func->body.visit(collector);
				added |= (collector.names.size()!=count);
			}
	}
	return std::move(collector.names);
}

void clone_builtins_before(NodeList<Statement>& list, NodeList<Statement>::iterator pos, const BuiltinIndex& index, const std::unordered_set<std::string>& names)
{
	std::vector<char> wanted(index.names.size());
	for(const std::string& n: names)
	{
		auto i = index.names.find(n);
		if(i!=index.names.end())
			wanted[i->second] = true;
	}
	for(std::size_t i=0; i<index.statements.size(); ++i)
		if(index.name_ids[i]<0 || wanted[index.name_ids[i]])
			list.emplace(pos, static_cast<Statement*>(index.statements[i]->clone()));
}

}

void Compiler::clear()
{
	module.reset();
	module = std::make_unique<Module>();
	imported.clear();
	module->source_map.set_name(0, "<generated>");
}

void Compiler::set_source(const std::string& text, const std::string& name)
{
	load(text, nullptr, name);
}

void Compiler::load_source(IO::Base& io, DataFile::Collection* collection, const std::string& name)
{
	load(io, collection, name);
}

void Compiler::load_source(IO::Base& io, const std::string& name)
{
	load(io, nullptr, name);
}

template<typename S>
void Compiler::load(S& source, DataFile::Collection* collection, const std::string& name)
{
	clear();
	imported.push_back(name);
	ModuleCache cache(collection);
	append_module(cache.add_module(source, name), cache);
}

void Compiler::import_module(ModuleCache& cache, const std::string& name)
{
	if(std::find(imported.begin(), imported.end(), name)!=imported.end())
		return;
	imported.push_back(name);
	append_module(cache.get_module(name), cache);
}

void Compiler::append_module(const Module& source, ModuleCache& cache)
{
	module->source_map.merge_from(source.source_map);
	for(const auto& s: source.shared.content.body)
		if(const auto* imp = dynamic_cast<const Import*>(s.get()))
			import_module(cache, imp->module);
	append_stage(source.shared);
	for(const Stage& stage: source.stages)
		append_stage(stage);
}

void Compiler::append_stage(const Stage& source)
{
	Stage* target = &module->shared;
	if(source.type!=Stage::SHARED)
	{
		auto i = std::find_if(module->stages.begin(), module->stages.end(), [&](const Stage& s){ return s.type>=source.type; });
		if(i==module->stages.end() || i->type!=source.type)
		{
			i = module->stages.emplace(i, source.type);
			i->previous = (i==module->stages.begin() ? nullptr : &*std::prev(i));
			if(std::next(i)!=module->stages.end())
				std::next(i)->previous = &*i;
		}
		target = &*i;
	}

	Version& version = target->required_features.glsl_version;
	if(!(version>=source.required_features.glsl_version))
		version = source.required_features.glsl_version;

	for(const auto& s: source.content.body)
		if(!dynamic_cast<const Import*>(s.get()))
			target->content.body.emplace_back(static_cast<Statement*>(s->clone()));
}

void Compiler::generate(Stage& stage)
{
	stage.required_features.target_api = features.target_api;
	Version& version = stage.required_features.glsl_version;
	if(!(version>=module->shared.required_features.glsl_version))
		version = module->shared.required_features.glsl_version;

	NodeList<Statement>& body = stage.content.body;
	clone_before(body, body.begin(), module->shared.content);
	std::vector<const BuiltinIndex*> builtins;
	for(const Stage* b: { get_builtins(stage.type), get_builtins(Stage::SHARED) })
		if(b)
			builtins.push_back(&get_builtin_index(*b));
	std::unordered_set<std::string> names = get_reachable_names(stage.content, builtins);
	for(const BuiltinIndex* b: builtins)
		clone_builtins_before(body, body.begin(), *b, names);
}

} // namespace SL
} // namespace GL
} // namespace Qor

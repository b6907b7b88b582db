#include <algorithm>
#include <list>
#include <map>
#include <mutex>
#include <string_view>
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

/** A built-in stage's statements, with the names of its functions and of the
types a stage may go without numbered.  Made once per stage: every compile picks from the same few
hundred declarations, and a lookup by name is cheaper than a cast and a hash
each.  The names view the built-in module's strings, which live as long as
the program. */
struct BuiltinIndex
{
	std::vector<const Statement*> statements;
	/** Per statement, the number of its function's or optional type's name;
	-1 for the rest, which every stage takes. */
	std::vector<int> name_ids;
	std::unordered_map<std::string_view, int> names;
	/** Per name number, the functions of that name that have a body, in order. */
	std::vector<std::vector<FunctionDeclaration*>> definitions;
	/** Per name number, the type names that the heads of its functions spell. */
	std::vector<std::vector<std::string_view>> head_types;
	/** Per name number, the group of the optional type of that name; -1 for
	a function.  A stage takes or leaves a group whole: each image type is one,
	the basic types of a family are one. */
	std::vector<int> type_groups;
	int n_type_groups = 0;
	/** The type names that the statements every stage takes spell. */
	std::vector<std::string_view> kept_types;

	int get_name_id(const std::string& name)
	{
		int id = names.emplace(name, names.size()).first->second;
		if(definitions.size()<=static_cast<std::size_t>(id))
		{
			definitions.resize(id+1);
			head_types.resize(id+1);
			type_groups.resize(id+1, -1);
		}
		return id;
	}
};

/** The type names that a built-in declaration spells outside function bodies. */
class TypeNameCollector: public TraversingVisitor
{
public:
	std::vector<std::string_view> names;

	using TraversingVisitor::visit;
	void visit(BasicTypeDeclaration& type) override { names.push_back(type.base); }
	void visit(ImageTypeDeclaration& type) override { names.push_back(type.base); }
	void visit(VariableDeclaration& var) override { names.push_back(var.type); }
	void visit(FunctionDeclaration& func) override
	{
		names.push_back(func.return_type);
		for(const auto& p: func.parameters)
			p->visit(*this);
	}
};

enum TypeFamily { ALWAYS_TAKEN, MATRICES, BOOL_VECTORS, INT_VECTORS, N_FAMILIES };

/** The family of a built-in basic type that a stage may go without.  An
expression takes a type of a family only where another of the family is
named: swizzles, products and conversions make any member from another, and
int and uint vectors convert into each other.  Scalars, float vectors and
aliases of them are always taken.  The matrix names met go in the set. */
TypeFamily get_family(const Statement& s, const Stage& builtins, std::unordered_set<std::string_view>& matrices)
{
	const auto* type = dynamic_cast<const BasicTypeDeclaration*>(&s);
	if(!type)
		return ALWAYS_TAKEN;
	auto i = builtins.types.find(type->base);
	const BasicTypeDeclaration* base = (i!=builtins.types.end() ? as_basic_type(i->second) : nullptr);
	TypeFamily family = ALWAYS_TAKEN;
	if(type->kind==BasicTypeDeclaration::MATRIX || matrices.count(type->base) ||
		(type->kind==BasicTypeDeclaration::VECTOR && base && base->kind==BasicTypeDeclaration::VECTOR))
	{
		matrices.insert(type->name);
		family = MATRICES;
	}
	else if(type->kind==BasicTypeDeclaration::VECTOR && base && base->kind==BasicTypeDeclaration::BOOL)
		family = BOOL_VECTORS;
	else if(type->kind==BasicTypeDeclaration::VECTOR && base && base->kind==BasicTypeDeclaration::INT)
		family = INT_VECTORS;
	return family;
}

void make_unique(std::vector<std::string_view>& names)
{
	std::sort(names.begin(), names.end());
	names.erase(std::unique(names.begin(), names.end()), names.end());
}

const BuiltinIndex& get_builtin_index(const Stage& builtins)
{
	static std::mutex mutex;
	static std::map<const Stage*, BuiltinIndex> indices;
	std::lock_guard<std::mutex> lock(mutex);
	auto emplaced = indices.try_emplace(&builtins);
	BuiltinIndex& index = emplaced.first->second;
	if(emplaced.second)
	{
		std::unordered_set<std::string_view> matrices;
		int family_groups[N_FAMILIES] = { -1, -1, -1, -1 };
		for(const auto& s: builtins.content.body)
		{
			index.statements.push_back(s.get());
			index.name_ids.push_back(-1);
			TypeNameCollector spelled;
			s->visit(spelled);
			if(auto* func = dynamic_cast<FunctionDeclaration*>(s.get()))
			{
				int id = index.name_ids.back() = index.get_name_id(func->name);
				if(!func->body.body.empty())
					index.definitions[id].push_back(func);
				index.head_types[id].insert(index.head_types[id].end(), spelled.names.begin(), spelled.names.end());
			}
			else if(auto* image = dynamic_cast<ImageTypeDeclaration*>(s.get()))
			{
				int id = index.name_ids.back() = index.get_name_id(image->name);
				index.type_groups[id] = index.n_type_groups++;
			}
			else if(TypeFamily family = get_family(*s, builtins, matrices))
			{
				int id = index.name_ids.back() = index.get_name_id(static_cast<const TypeDeclaration&>(*s).name);
				if(family_groups[family]<0)
					family_groups[family] = index.n_type_groups++;
				index.type_groups[id] = family_groups[family];
			}
			else
				index.kept_types.insert(index.kept_types.end(), spelled.names.begin(), spelled.names.end());
		}
		// Each name once, as every compile looks them up.
		make_unique(index.kept_types);
		for(std::vector<std::string_view>& names: index.head_types)
			make_unique(names);
	}
	return index;
}

/** The names that a tree spells, whatever their role, and the type names
that its type declarations build on. */
class SpelledNameCollector: public TraversingVisitor
{
public:
	std::vector<std::string_view> names;
	std::vector<std::string_view> types;

	using TraversingVisitor::visit;
	void visit(VariableReference& ref) override { names.push_back(ref.name); }
	void visit(MemberAccess& access) override { names.push_back(access.member); TraversingVisitor::visit(access); }
	void visit(FunctionCall& call) override { names.push_back(call.name); TraversingVisitor::visit(call); }
	void visit(BasicTypeDeclaration& type) override { names.push_back(type.name); types.push_back(type.base); }
	void visit(ImageTypeDeclaration& type) override { names.push_back(type.name); types.push_back(type.base); }
	void visit(StructDeclaration& strct) override
	{
		names.push_back(strct.name);
		names.push_back(strct.block_name);
		TraversingVisitor::visit(strct);
	}
	void visit(VariableDeclaration& var) override
	{
		names.push_back(var.name);
		names.push_back(var.type);
		TraversingVisitor::visit(var);
	}
	void visit(FunctionDeclaration& func) override
	{
		names.push_back(func.name);
		names.push_back(func.return_type);
		TraversingVisitor::visit(func);
	}
};

/** What the definitions of a built-in function name spell in their bodies,
with the types their heads name. */
SpelledNameCollector spell_definitions(const BuiltinIndex& index, int id)
{
	SpelledNameCollector spelled;
	for(const FunctionDeclaration* func: index.definitions[id])
		const_cast<Block&>(func->body).visit(spelled);
	spelled.types.insert(spelled.types.end(), index.head_types[id].begin(), index.head_types[id].end());
	return spelled;
}

/** The names of the built-in stages that a stage draws from, each numbered
once across them, with what taking a function of a stage brings along.  The
built-in bodies never change, so what they name is looked up once per
program rather than walked on every compile. */
struct ReachIndex
{
	const std::vector<const BuiltinIndex*> builtins;
	std::unordered_map<std::string_view, int> entries;
	/** Per entry, per built-in stage, the name number there; -1 where absent. */
	std::vector<int> ids;
	/** Per built-in stage, per name number, the entries that the bodies of
	its functions name, and those their heads and bodies use as types. */
	std::vector<std::vector<std::vector<int>>> body_names;
	std::vector<std::vector<std::vector<int>>> body_types;
	/** The entries of the types that every stage takes spell. */
	std::vector<int> kept_types;

	explicit ReachIndex(const std::vector<const BuiltinIndex*>&);

	int find(std::string_view name) const
	{
		auto i = entries.find(name);
		return (i!=entries.end() ? i->second : -1);
	}

private:
	std::vector<int> find_all(const std::vector<std::string_view>&) const;
};

ReachIndex::ReachIndex(const std::vector<const BuiltinIndex*>& b):
	builtins(b)
{
	std::size_t n = builtins.size();
	for(std::size_t i=0; i<n; ++i)
		for(const auto& kvp: builtins[i]->names)
		{
			auto emplaced = entries.emplace(kvp.first, entries.size());
			if(emplaced.second)
				ids.resize(ids.size()+n, -1);
			ids[emplaced.first->second*n+i] = kvp.second;
		}

	for(const BuiltinIndex* index: builtins)
	{
		body_names.emplace_back(index->names.size());
		body_types.emplace_back(index->names.size());
		for(std::size_t id=0; id<index->definitions.size(); ++id)
		{
			SpelledNameCollector spelled = spell_definitions(*index, id);
			body_names.back()[id] = find_all(spelled.names);
			body_types.back()[id] = find_all(spelled.types);
		}
		std::vector<int> kept = find_all(index->kept_types);
		kept_types.insert(kept_types.end(), kept.begin(), kept.end());
	}
}

std::vector<int> ReachIndex::find_all(const std::vector<std::string_view>& names) const
{
	std::vector<int> found;
	for(std::string_view name: names)
		if(int e = find(name); e>=0)
			found.push_back(e);
	std::sort(found.begin(), found.end());
	found.erase(std::unique(found.begin(), found.end()), found.end());
	return found;
}

const ReachIndex& get_reach_index(const std::vector<const BuiltinIndex*>& builtins)
{
	static std::mutex mutex;
	static std::map<std::vector<const BuiltinIndex*>, ReachIndex> indices;
	std::lock_guard<std::mutex> lock(mutex);
	auto i = indices.find(builtins);
	if(i==indices.end())
		i = indices.try_emplace(builtins, builtins).first;
	return i->second;
}

/** The built-in functions and image types that a stage can reach by name:
those its own statements name, and what their bodies name in turn.  The
hundreds of others could only be resolved again on every pass and removed as
unused.  Every name that the tree spells counts, whatever its role: more than
any lookup of a built-in function or image type by name can ask for.  Every
other built-in type stays, as an expression may take one it never names. */
class ReachableNameCollector
{
private:
	const ReachIndex& reach;
	/** Whether the bodies are walked again rather than their names read
	from the index: the plain computation that the index must agree with. */
	bool walk_bodies;
	/** Taken functions whose bodies' names are still to take: stage, name number. */
	std::vector<std::pair<std::size_t, int>> pending;

public:
	/** Per built-in stage, per name number, whether its functions are wanted. */
	std::vector<std::vector<char>> wanted;
	/** Per built-in stage, per type group, whether it is wanted. */
	std::vector<std::vector<char>> wanted_types;

	ReachableNameCollector(const ReachIndex& r, bool w = false):
		reach(r),
		walk_bodies(w)
	{
		for(const BuiltinIndex* i: reach.builtins)
		{
			wanted.emplace_back(i->names.size());
			wanted_types.emplace_back(i->n_type_groups);
		}
	}

	void apply(Block& content)
	{
		for(int e: reach.kept_types)
			take_type(e);
		SpelledNameCollector spelled;
		for(const auto& s: content.body)
			s->visit(spelled);
		take_spelled(spelled);
		while(!pending.empty())
		{
			auto [i, id] = pending.back();
			pending.pop_back();
			if(walk_bodies)
				take_spelled(spell_definitions(*reach.builtins[i], id));
			else
			{
				for(int e: reach.body_names[i][id])
					take(e);
				for(int e: reach.body_types[i][id])
					take_type(e);
			}
		}
	}

	/** Interface generation copies variables, with the names of their types,
	from one stage into the next: those at the top of any stage, and the
	outputs that the stage before declares in its bodies or passes on from
	the stages before it, which its collected interfaces already hold. */
	void add_interface_types(const std::list<Stage>& stages, const Stage& stage)
	{
		TypeNameCollector spelled;
		for(const Stage& s: stages)
			for(const auto& st: s.content.body)
				if(st->source!=-1)
					st->visit(spelled);
		if(stage.previous)
			for(const auto& kv: stage.previous->potential_interfaces)
				for(const PotentialInterface* p=&kv.second; p; p=p->previous)
					if(p->declaration)
					{
						p->declaration->visit(spelled);
						if(p->declaration->block_declaration)
							p->declaration->block_declaration->visit(spelled);
					}
		for(std::string_view name: spelled.names)
			if(int e = reach.find(name); e>=0)
				take_type(e);
	}

private:
	void take_spelled(const SpelledNameCollector& spelled)
	{
		for(std::string_view name: spelled.names)
			if(int e = reach.find(name); e>=0)
				take(e);
		for(std::string_view name: spelled.types)
			if(int e = reach.find(name); e>=0)
				take_type(e);
	}

	void take_type(int entry)
	{
		std::size_t n = reach.builtins.size();
		for(std::size_t i=0; i<n; ++i)
			if(int id = reach.ids[entry*n+i]; id>=0 && reach.builtins[i]->type_groups[id]>=0)
				wanted_types[i][reach.builtins[i]->type_groups[id]] = true;
	}

	// Only the names of built-in functions and image types matter; each
	// function name is taken once.
	void take(int entry)
	{
		std::size_t n = reach.builtins.size();
		for(std::size_t i=0; i<n; ++i)
		{
			int id = reach.ids[entry*n+i];
			if(id<0)
				continue;
			if(int group = reach.builtins[i]->type_groups[id]; group>=0)
				wanted_types[i][group] = true;
			else if(!wanted[i][id])
			{
				wanted[i][id] = true;
				pending.emplace_back(i, id);
			}
		}
	}
};

void clone_builtins_before(NodeList<Statement>& list, NodeList<Statement>::iterator pos, const BuiltinIndex& index,
	const std::vector<char>& wanted, const std::vector<char>* wanted_types)
{
	for(std::size_t i=0; i<index.statements.size(); ++i)
	{
		int id = index.name_ids[i];
		int group = (id<0 ? -1 : index.type_groups[id]);
		bool taken = (id<0 || (group>=0 ? !wanted_types || (*wanted_types)[group] : wanted[id]));
		if(taken)
			list.emplace(pos, static_cast<Statement*>(index.statements[i]->clone()));
	}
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
	// The main source's parse is this compile's alone and dies with the cache.
	Module& main = cache.add_module(source, name);
	append_module(main, cache, &main);
}

void Compiler::import_module(ModuleCache& cache, const std::string& name)
{
	if(std::find(imported.begin(), imported.end(), name)!=imported.end())
		return;
	imported.push_back(name);
	append_module(cache.get_module(name), cache);
}

void Compiler::append_module(const Module& source, ModuleCache& cache, Module* own)
{
	module->source_map.merge_from(source.source_map);
	for(const auto& s: source.shared.content.body)
		if(const auto* imp = leaf_cast<Import>(s.get()))
			import_module(cache, imp->module);
	append_stage(source.shared, (own ? &own->shared : nullptr));
	auto i = (own ? own->stages.begin() : std::list<Stage>::iterator());
	for(const Stage& stage: source.stages)
		append_stage(stage, (own ? &*i++ : nullptr));
}

void Compiler::raise_required_version(Stage& target, const Stage& source)
{
	Version& version = target.required_features.glsl_version;
	if(!(version>=source.required_features.glsl_version))
	{
		version = source.required_features.glsl_version;
		target.version_source = source.version_source;
		target.version_line = source.version_line;
	}
}

void Compiler::append_stage(const Stage& source, Stage* own)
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

	raise_required_version(*target, source);
	if(source.pragma_source>0)
	{
		target->pragma_source = source.pragma_source;
		target->pragma_line = source.pragma_line;
	}

	if(own)
	{
		NodeList<Statement>& body = own->content.body;
		for(auto i=body.begin(); i!=body.end(); )
		{
			if(leaf_cast<Import>(i->get()))
				++i;
			else
				target->content.body.splice(target->content.body.end(), body, i++);
		}
		return;
	}
	for(const auto& s: source.content.body)
		if(!leaf_cast<Import>(s.get()))
			target->content.body.emplace_back(static_cast<Statement*>(s->clone()));
}

void Compiler::generate(Stage& stage)
{
	stage.required_features.target_api = features.target_api;
	raise_required_version(stage, module->shared);

	NodeList<Statement>& body = stage.content.body;
	// Nothing reads the shared statements after the last stage, which takes them as they are.
	if(&stage==&module->stages.back())
		body.splice(body.begin(), module->shared.content.body);
	else
		clone_before(body, body.begin(), module->shared.content);
	std::vector<const BuiltinIndex*> builtins;
	for(const Stage* b: { get_builtins(stage.type), get_builtins(Stage::SHARED) })
		if(b)
			builtins.push_back(&get_builtin_index(*b));
	const ReachIndex& reach = get_reach_index(builtins);
	ReachableNameCollector collector(reach);
	collector.apply(stage.content);
	collector.add_interface_types(module->stages, stage);
	if(check_walks)
	{
		ReachableNameCollector plain(reach, true);
		plain.apply(stage.content);
		plain.add_interface_types(module->stages, stage);
		if(plain.wanted!=collector.wanted || plain.wanted_types!=collector.wanted_types)
			++shortcut_counts.walk_disagreements;
	}
	/* Unoptimised, nothing removes the types that no one uses; the reference
	keeps them too, to show that they change nothing. */
	bool prune_types = (run_optimizer && !reference);
	for(std::size_t i=0; i<builtins.size(); ++i)
		clone_builtins_before(body, body.begin(), *builtins[i], collector.wanted[i], (prune_types ? &collector.wanted_types[i] : nullptr));
}

} // namespace SL
} // namespace GL
} // namespace Qor

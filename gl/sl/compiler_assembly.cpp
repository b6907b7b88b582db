#include <algorithm>
#include "gl/sl/builtins.h"
#include "gl/sl/compiler.h"
#include "gl/sl/module_cache.h"

namespace Qor {
namespace GL {
namespace SL {

namespace {

void clone_before(NodeList<Statement>& list, NodeList<Statement>::iterator pos, const Block& source)
{
	for(const auto& s: source.body)
		list.emplace(pos, static_cast<Statement*>(s->clone()));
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
	if(const Stage* builtin = get_builtins(stage.type))
		clone_before(body, body.begin(), builtin->content);
	if(const Stage* builtin = get_builtins(Stage::SHARED))
		clone_before(body, body.begin(), builtin->content);
}

} // namespace SL
} // namespace GL
} // namespace Qor

/*
 * Connects the timeline to a background: the loader resolves names to pointers, validate checks
 * them, and start and end switch the program that the background draws with. The ticker separately
 * writes the beat into the background's uniforms.
 */
#include "core/exceptions.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "demo/background.h"
#include "demoscene/demo.h"
#include "gl/pipeline/program.h"

using namespace Qor;

Background::SetShader::Loader::Loader(SetShader& s, DemoScene::Demo& d):
	DerivedObjectLoader<SetShader, DemoScene::Action::Loader>(s, d)
{
	// Static, so one map serves every loader of this class.
	static ActionMap shared_actions;
	set_actions(shared_actions);
}

void Background::SetShader::Loader::init_actions()
{
	add("background", &Loader::background);
	add("shader", &Loader::shader);
}

void Background::SetShader::Loader::background(const std::string& name)
{
	obj.background = demo.lookup_thing(name).value<Background*>();
}

void Background::SetShader::Loader::shader(const std::string& name)
{
	// Only the address is kept, so the program must outlive this action.
	obj.shader = &demo.get_resources().get<GL::Program>(name);
}

void Background::SetShader::validate() const
{
	// With both missing, the background is the one reported. start and end dereference it
	// unchecked.
	if(!background)
		throw invalid_state("no background");
	if(!shader)
		throw invalid_state("no shader");
}

void Background::SetShader::start(float, float)
{
	background->program = shader;
}

void Background::SetShader::end(float)
{
	// A later action may have put its own program up; that one stays.
	if(background->program==shader)
		background->program = nullptr;
}


Background::Ticker::Ticker(Background& b):
	background(&b)
{ }

void Background::Ticker::tick(float beat, float)
{
	background->shdata.uniform("time", beat);
}

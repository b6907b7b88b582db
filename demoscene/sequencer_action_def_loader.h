#ifndef QOR_DEMOSCENE_SEQUENCER_ACTION_DEF_LOADER_H
#define QOR_DEMOSCENE_SEQUENCER_ACTION_DEF_LOADER_H

#include <memory>
#include <string>
#include "datafile/object_loader.h"
#include "demoscene/action.h"
#include "demoscene/sequencer.h"

namespace Qor {
namespace DemoScene {

class Demo;

/**
Reads a block that creates actions: every keyword of the sequencer's action registry, each read
by its action's own loader and validated.  A definition holds one action.
*/
class Sequencer::ActionDefLoader: public DataFile::ObjectLoader<Sequencer>
{
public:
	/// Adds a registered action class's keyword to a loader.
	struct AddAction
	{
		template<typename T>
		void operator()(const std::string& keyword, ActionDefLoader& loader) const
		{ loader.add(keyword, &ActionDefLoader::add_action<T>); }
	};

protected:
	Demo& demo;
	std::unique_ptr<Action> action;

public:
	ActionDefLoader(Sequencer& sequencer, Demo& demo);
	~ActionDefLoader() override;

	/// The action read, if any; the caller owns it.
	std::unique_ptr<Action> take_action() { return std::move(action); }

protected:
	/// Runs after each action of the block was read and validated.
	virtual void action_loaded() { }

private:
	template<typename T>
	void add_action()
	{
		if(action)
			throw std::runtime_error("Only one action per definition is allowed");
		auto act = std::make_unique<T>();
		typename T::Loader ldr(*act, demo);
		load_sub(ldr);
		act->validate();
		action = std::move(act);
		action_loaded();
	}
};

} // namespace DemoScene
} // namespace Qor

#endif

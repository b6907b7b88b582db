#ifndef QOR_DEMOSCENE_ACTION_H
#define QOR_DEMOSCENE_ACTION_H

#include <string>
#include "core/variant.h"
#include "datafile/collection.h"
#include "datafile/collection_item_type.h"
#include "datafile/object_loader.h"

namespace Qor {
namespace DemoScene {

class Demo;

/**
Something that happens on the beat timeline. For each scheduled window the sequencer calls start
once, then ticks whose beats stay inside the window and whose deltas add up to its length, then end;
beat comes before the tick of a step in which the integer beat changed.
*/
class Action
{
public:
	/// Base of every action's loader: binds it to the action and to the demo whose things and
	/// resources the keywords name.
	class Loader: public DataFile::ObjectLoader<Action>
	{
	protected:
		Demo& demo;

	public:
		Loader(Action& action, Demo& demo);

		Demo& get_demo() const { return demo; }

	protected:
		/// The demo's thing of that name, which must hold exactly a T pointer: key_error when
		/// absent, type_mismatch for another pointer type.
		template<typename T>
		T* get_thing(const std::string& name) const { return lookup_thing(name).value<T*>(); }
		/// An object of the demo's resource collection, loaded on first use.
		template<typename T>
		T& get_resource(const std::string& name) const { return get_resources().get<T>(name); }

	private:
		const Variant& lookup_thing(const std::string& name) const;
		DataFile::Collection& get_resources() const;
	};

protected:
	Action() = default;

public:
	Action(const Action&) = delete;
	Action& operator=(const Action&) = delete;
	virtual ~Action() = default;

	/// Throws when a setting the action needs is missing.
	virtual void validate() const = 0;
	virtual void start(float start_beat, float length);
	/// The integer part of the current beat changed to beat.
	virtual void beat(int beat);
	/// Time advanced to beat, by delta beats since the previous call of this window.
	virtual void tick(float beat, float delta);
	virtual void end(float end_beat);
};

} // namespace DemoScene
} // namespace Qor

#endif

#ifndef QOR_TESTS_GL_SCRIPTED_RESOURCE_H
#define QOR_TESTS_GL_SCRIPTED_RESOURCE_H

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "datafile/builtin_source.h"
#include "datafile/collection.h"
#include "gl/resource.h"

namespace QorTest {

/// A loading step: whether it needs the GL thread, whether it throws, whether it waits for a gate.
struct Step
{
	bool sync = false;
	bool fail = false;
	bool gated = false;
};

/// A step on the loading thread, and one on the GL thread.
inline const Step bg;
inline const Step gl{ true, false, false };

/**
A resource loaded by a script of steps.  It records which object ran load,
on which threads the steps ran, and holds its data size while loaded.
*/
class ScriptedResource: public Qor::GL::Resource
{
public:
	std::vector<Step> steps;
	std::uint64_t size = 100;
	int priority = 0;
	/// load throws, as a loader that reads a signature it does not know.
	bool fail_load = false;
	std::atomic<bool> loaded{false};
	int loads = 0;
	int unloads = 0;
	std::vector<std::thread::id> step_threads;
	/// A gated step spins until the gate opens; started tells that it runs.
	std::atomic<bool>* gate = nullptr;
	std::atomic<bool> started{false};

	explicit ScriptedResource(std::vector<Step> s = { Step() }, std::uint64_t sz = 100, int prio = 0):
		steps(std::move(s)), size(sz), priority(prio)
	{ }
	ScriptedResource(ScriptedResource&& other):
		Resource(std::move(other)), steps(other.steps), size(other.size), priority(other.priority)
	{ }
	~ScriptedResource() override { drop_manager(); }

	int get_load_priority() const override { return priority; }
	std::unique_ptr<AsyncLoader> load(Qor::IO::Seekable&, Qor::GL::Resources*) override;
	std::uint64_t get_data_size() const override { return loaded ? size : 0; }
	void unload() override { loaded = false; ++unloads; }

private:
	class Loader;
};

class ScriptedResource::Loader: public Qor::GL::Resource::AsyncLoader
{
private:
	ScriptedResource& res;
	std::size_t next = 0;

public:
	explicit Loader(ScriptedResource& r): res(r) { }

	bool needs_sync() const override { return res.steps[next].sync; }

	bool process() override
	{
		const Step& step = res.steps[next];
		res.step_threads.push_back(std::this_thread::get_id());
		if(step.gated)
		{
			res.started = true;
			while(!*res.gate)
				std::this_thread::yield();
		}
		if(step.fail)
			throw std::runtime_error("step failed");
		if(++next<res.steps.size())
			return false;
		res.loaded = true;
		return true;
	}
};

inline std::unique_ptr<Qor::GL::Resource::AsyncLoader> ScriptedResource::load(Qor::IO::Seekable&, Qor::GL::Resources*)
{
	++loads;
	if(fail_load)
		throw std::runtime_error("unknown format");
	return std::make_unique<Loader>(*this);
}

/// A collection whose source serves the name "data" (and nothing else).
struct ScriptCollection
{
	Qor::DataFile::BuiltinSource source;
	Qor::DataFile::Collection collection;

	ScriptCollection()
	{
		source.add_object("data", "bytes");
		collection.add_source(source);
	}
};

} // namespace QorTest

#endif

// The resource manager over scripted resources, with its real loading thread.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "gl/error.h"
#include "gl/managed_resource.h"
#include "gl/resource_loading_thread.h"
#include "tests/gl/scripted_resource.h"

using namespace Qor::GL;
using QorTest::ScriptedResource;
using QorTest::Step;
using QorTest::bg;
using QorTest::gl;
using State = ResourceManager::ManagedResource::State;

namespace {

// Resources local to a test body are destroyed before the fixture's manager, so they can still be
// unregistered from it.
class ManagerTest: public testing::Test
{
protected:
	QorTest::ScriptCollection files;
	ResourceManager manager;

	// set_manager registers the resource and so comes first. Under LOAD_IMMEDIATELY, setting the
	// location already starts the load, so policies must be set before this is called.
	void manage(ScriptedResource& res, const std::string& name = "data")
	{
		res.set_manager(&manager);
		manager.set_resource_location(res, files.collection, name);
	}

	State state(const ScriptedResource& res) { return manager.get_managed_resource(res).state; }

	/// Ticks until nothing is with the loading thread.
	void drain()
	{
		// The first tick is made even when the thread holds nothing, because an entry queued by a
		// use reaches the thread during a tick. The count keeps a stuck load from hanging the
		// test.
		for(int i=0; i<10000 && (manager.get_loading_thread().get_size() || i==0); ++i)
		{
			manager.tick();
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
	}
};

// Logs the kind and order of the notifications, not which resource they were for.
struct Recorder: ResourceObserver
{
	std::vector<std::string> events;
	void resource_loaded(Resource&) override { events.push_back("loaded"); }
	void resource_unloaded(Resource&) override { events.push_back("unloaded"); }
	void resource_removed(Resource&) override { events.push_back("removed"); }
};

} // namespace

TEST_F(ManagerTest, Defaults)
{
	EXPECT_EQ(ResourceManager::LOAD_ON_DEMAND, manager.get_loading_policy());
	EXPECT_TRUE(manager.get_async_loads());
	// A limit of 0 turns the size pass off, and a maximum of 0 frames turns the age pass off; the
	// size tests below keep idle resources loaded until a limit is set.
	EXPECT_EQ(0u, manager.get_size_limit());
	EXPECT_EQ(30u, manager.get_min_retain_frames());
	EXPECT_EQ(0u, manager.get_max_retain_frames());
	EXPECT_EQ(2u, manager.get_loading_thread().get_capacity());
}

TEST_F(ManagerTest, RegistrationErrors)
{
	ScriptedResource res;
	EXPECT_THROW(manager.add_resource(res), invalid_operation);
	EXPECT_THROW(manager.get_managed_resource(res), Qor::key_error);
	// set_manager adds the resource to the manager by itself, so the explicit add after it is a
	// duplicate.
	res.set_manager(&manager);
	EXPECT_THROW(manager.add_resource(res), Qor::key_error);
	EXPECT_EQ(nullptr, manager.get_resource_location(res));
	try
	{
		// The request fails before anything is queued, and the entry stays NOT_LOADED.
		manager.load_resource(res);
		FAIL();
	}
	catch(const std::runtime_error& e)
	{
		EXPECT_STREQ("no location", e.what());
	}
	EXPECT_EQ(State::NOT_LOADED, state(res));
}

TEST_F(ManagerTest, ImmediateSynchronousLoadRunsEveryStepBeforeReturning)
{
	manager.set_async_loads(false);
	manager.set_loading_policy(ResourceManager::LOAD_IMMEDIATELY);
	ScriptedResource res({ bg, gl, bg });
	manage(res);
	EXPECT_TRUE(res.is_loaded());
	EXPECT_EQ(100u, manager.get_total_data_size());
	// Synchronous loading runs the background steps on the calling thread too, so the same id is
	// expected three times.
	EXPECT_EQ(std::vector<std::thread::id>(3, std::this_thread::get_id()), res.step_threads);
	// Loaded: neither a use nor another request loads it again.
	manager.resource_used(res);
	manager.load_resource(res);
	EXPECT_EQ(1, res.loads);
}

TEST_F(ManagerTest, LoadRequestOnABusyEntryDoesNothing)
{
	std::atomic<bool> gate{false};
	ScriptedResource queued, loading({ Step{ false, false, true } });
	loading.gate = &gate;
	manage(queued);
	manage(loading);
	manager.load_resource(loading);
	manager.tick();
	while(!loading.started)
		std::this_thread::yield();
	// Queued after the tick, so it stays LOAD_QUEUED until the next one. The two entries now cover
	// both busy states.
	manager.load_resource(queued);
	EXPECT_EQ(State::LOAD_QUEUED, state(queued));

	for(ScriptedResource* r: { &queued, &loading })
		manager.load_resource(*r);
	EXPECT_EQ(0, queued.loads);
	EXPECT_EQ(1, loading.loads);
	EXPECT_EQ(State::LOADING, state(loading));

	// Without this, drain would run out of ticks with the held step still waiting.
	gate = true;
	drain();
	EXPECT_TRUE(queued.is_loaded());
	EXPECT_TRUE(loading.is_loaded());
	manager.load_resource(loading);
	EXPECT_EQ(1, loading.loads);
	EXPECT_EQ(200u, manager.get_total_data_size());
}

TEST_F(ManagerTest, UnloadsByAgeAfterTheRetainWindow)
{
	manager.set_async_loads(false);
	manager.set_max_retain_frames(5);
	Recorder rec;
	ScriptedResource once, always;
	manage(once);
	manage(always);
	// Observed twice on purpose: the single "loaded" and "unloaded" at the end show that a
	// repeated observer is told once.
	manager.observe_resource(once, rec);
	manager.observe_resource(once, rec);
	for(unsigned f=0; f<40; ++f)
	{
		// The use loads it at once. At frame 15 its age is 5, still within the window; at 16 it is
		// 6 and it goes. The default minimum of 30 frames, not changed here, does not hold it
		// back.
		if(f==10)
			manager.resource_used(once);
		manager.resource_used(always);
		manager.tick();
		// The tick that brings the frame to 16 unloads what was last used at 10.
		EXPECT_EQ(f>=10 && f<15, once.is_loaded()) << "frame " << manager.get_frame();
		ASSERT_TRUE(always.is_loaded());
	}
	EXPECT_EQ((std::vector<std::string>{ "loaded", "unloaded" }), rec.events);
	EXPECT_EQ(100u, manager.get_total_data_size());
}

TEST_F(ManagerTest, NothingIsIdleInTheFirstFrames)
{
	// Loaded before any use: no unload pass is due, and the first frames are within every window.
	manager.set_async_loads(false);
	manager.set_loading_policy(ResourceManager::LOAD_IMMEDIATELY);
	manager.set_max_retain_frames(5);
	ScriptedResource res;
	manage(res);
	// Five ticks bring the frame to 5, which does not exceed the window of 5, so a resource that
	// was not used yet is kept.
	for(int i=0; i<5; ++i)
		manager.tick();
	EXPECT_TRUE(res.is_loaded());

	ScriptedResource used;
	manage(used);
	// The limit is far below the resource's 100, so being used in each frame is what keeps it
	// loaded.
	manager.set_size_limit(10);
	manager.resource_used(used);
	for(int i=0; i<20; ++i)
	{
		manager.resource_used(used);
		manager.tick();
	}
	EXPECT_TRUE(used.is_loaded());
}

TEST_F(ManagerTest, SizePassUnloadsGreatestAgeTimesSizeFirst)
{
	manager.set_async_loads(false);
	manager.set_min_retain_frames(2);
	// Used at frames 0 and 1: at frame 11 their ages are 11 and 10.
	struct Case { std::uint64_t first_size, second_size; bool first_goes; };
	// The products at frame 11 are 1100 against 1000, 1200, 1090 and 1110. The sizes 109 and 111
	// lie on either side of 110, where both products would be equal.
	for(const Case& c: { Case{ 100, 100, true }, Case{ 100, 120, false }, Case{ 100, 109, true }, Case{ 100, 111, false } })
	{
		ResourceManager mgr;
		mgr.set_async_loads(false);
		mgr.set_min_retain_frames(2);
		ScriptedResource a({ bg }, c.first_size), b({ bg }, c.second_size);
		for(ScriptedResource* r: { &a, &b })
		{
			r->set_manager(&mgr);
			mgr.set_resource_location(*r, files.collection, "data");
		}
		mgr.resource_used(a);
		mgr.tick();
		mgr.resource_used(b);
		for(int i=0; i<9; ++i)
			mgr.tick();
		// One less than the sum, so unloading either resource is enough and the other must stay.
		// The tick below brings the frame from 10 to 11.
		mgr.set_size_limit(c.first_size+c.second_size-1);
		mgr.tick();
		EXPECT_EQ(c.first_goes, !a.is_loaded()) << c.first_size << " " << c.second_size;
		EXPECT_NE(a.is_loaded(), b.is_loaded());
	}

	// Equal products: the lower address goes.
	std::unique_ptr<ScriptedResource[]> pair(new ScriptedResource[2]);
	for(int i=0; i<2; ++i)
		manage(pair[i]);
	for(int i=0; i<2; ++i)
		manager.resource_used(pair[i]);
	for(int i=0; i<5; ++i)
		manager.tick();
	// Both have the same age and size, so the address decides. Unloading one brings the total from
	// 200 to 100, which is under the limit, and the pass stops there.
	manager.set_size_limit(150);
	manager.tick();
	EXPECT_FALSE(pair[0].is_loaded());
	EXPECT_TRUE(pair[1].is_loaded());
	EXPECT_EQ(100u, manager.get_total_data_size());
}

TEST_F(ManagerTest, ResourceInUseSurvivesTheSizeLimit)
{
	manager.set_async_loads(false);
	manager.set_size_limit(10);
	ScriptedResource res;
	manage(res);
	for(int i=0; i<80; ++i)
	{
		if(i<40)
			manager.resource_used(res);
		manager.tick();
		// Last used at frame 39: idle once the frame passes 39 + 30.
		ASSERT_EQ(i<69, res.is_loaded()) << i;
	}
}

TEST_F(ManagerTest, LowerPrioritiesGoToTheThreadFirst)
{
	// Steps on the GL thread keep the loading thread out of it; capacity 2 takes the first two.
	ScriptedResource a({ gl }, 100, 0), b({ gl }, 100, 1), c({ gl }, 100, 0);
	for(ScriptedResource* r: { &a, &b, &c })
	{
		manage(*r);
		manager.resource_used(*r);
	}
	// One tick fills both places with a and c. b was used before c, but its priority of 1 puts it
	// behind them, and it is loaded once drain ticks again.
	manager.tick();
	EXPECT_EQ(1, a.loads);
	EXPECT_EQ(0, b.loads);
	EXPECT_EQ(1, c.loads);
	drain();
	EXPECT_TRUE(b.is_loaded());
}

TEST_F(ManagerTest, StaleQueueIsDroppedAndReloadsOnUse)
{
	manager.set_min_retain_frames(0);
	ScriptedResource res;
	manage(res);
	manager.resource_used(res);
	EXPECT_EQ(State::LOAD_QUEUED, state(res));
	// The tick brings the age to 1, more than the 0 frames allowed, so the request is dropped
	// before a loader is made. With a minimum of 1 the same age is still accepted and the load
	// goes ahead.
	manager.tick();
	EXPECT_EQ(State::NOT_LOADED, state(res));
	EXPECT_EQ(0, res.loads);

	manager.set_min_retain_frames(1);
	manager.resource_used(res);
	drain();
	EXPECT_TRUE(res.is_loaded());
}

TEST_F(ManagerTest, RemovingWhileTheThreadWorksWaitsForTheStep)
{
	std::atomic<bool> gate{false};
	Recorder rec;
	auto res = std::make_unique<ScriptedResource>(std::vector<Step>{ Step{ false, false, true } });
	res->gate = &gate;
	manage(*res);
	manager.observe_resource(*res, rec);
	manager.load_resource(*res);
	manager.tick();
	while(!res->started)
		std::this_thread::yield();

	// set_manager(nullptr) waits for the step in work, so another thread must open the gate while
	// this one is blocked.
	std::thread opener([&gate]{ std::this_thread::sleep_for(std::chrono::milliseconds(20)); gate = true; });
	res->set_manager(nullptr);
	opener.join();
	EXPECT_TRUE(res->loaded);
	// The finished step is reported as a load before the removal, so observers see the two in that
	// order.
	EXPECT_EQ((std::vector<std::string>{ "loaded", "removed" }), rec.events);
	EXPECT_EQ(0u, manager.get_loading_thread().get_size());
}

TEST_F(ManagerTest, MovedResourceLoadsThroughItsNewObject)
{
	manager.set_async_loads(false);
	ScriptedResource first;
	manage(first);
	// The move hands the registration and the location to the new object, which is why second
	// loads without a call of manage.
	ScriptedResource second(std::move(first));
	EXPECT_EQ(nullptr, first.get_manager());
	EXPECT_THROW(manager.get_managed_resource(first), Qor::key_error);
	manager.resource_used(second);
	EXPECT_EQ(0, first.loads);
	EXPECT_EQ(1, second.loads);
	EXPECT_TRUE(second.is_loaded());

	ScriptedResource other;
	other.set_manager(&manager);
	// The source is no longer registered and the target already is; the move is refused.
	EXPECT_THROW(manager.move_resource(first, other), invalid_operation);
}

TEST_F(ManagerTest, FailedStartReturnsTheEntryToNotLoaded)
{
	ScriptedResource res;
	manage(res, "missing");
	// The use just queues the entry. The data is opened when the tick hands it to the thread, so
	// that is where the error appears.
	manager.resource_used(res);
	try
	{
		manager.tick();
		FAIL();
	}
	catch(const resource_load_error& e)
	{
		EXPECT_STREQ("missing: open failed", e.what());
	}
	EXPECT_EQ(State::NOT_LOADED, state(res));
	EXPECT_EQ(0u, manager.get_loading_thread().get_size());

	// The next use queues it again, and with a name that opens it loads.
	manager.set_resource_location(res, files.collection, "data");
	manager.resource_used(res);
	EXPECT_EQ(State::LOAD_QUEUED, state(res));
	drain();
	EXPECT_TRUE(res.is_loaded());
}

// A failing step, on either thread, must reach the caller through one tick and leave the entry
// unloaded once and ready for a new request.
TEST_F(ManagerTest, StepFailuresLeaveTickAndFinishNotLoaded)
{
	struct Case { const char* what; std::vector<Step> steps; int throwing_ticks; };
	for(const Case& c: {
		Case{ "background", { bg, Step{ false, true, false } }, 1 },
		Case{ "GL thread", { bg, Step{ true, true, false } }, 1 } })
	{
		ResourceManager mgr;
		ScriptedResource res(c.steps);
		res.set_manager(&mgr);
		mgr.set_resource_location(res, files.collection, "data");
		mgr.resource_used(res);
		int thrown = 0;
		// The same wait as drain, but errors are caught and counted so that the ticking goes on
		// after the throw.
		for(int i=0; i<2000 && (mgr.get_loading_thread().get_size() || i==0); ++i)
		{
			try
			{
				mgr.tick();
			}
			catch(const resource_load_error& e)
			{
				++thrown;
				EXPECT_STREQ("data: std::runtime_error: step failed", e.what()) << c.what;
			}
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
		EXPECT_EQ(c.throwing_ticks, thrown) << c.what;
		EXPECT_EQ(State::NOT_LOADED, mgr.get_managed_resource(res).state) << c.what;
		EXPECT_EQ(1, res.unloads) << c.what;
		// Nothing is left to throw.
		EXPECT_NO_THROW(mgr.tick());
	}
}

TEST_F(ManagerTest, LoadErrorsNameTheLocationOnEveryPath)
{
	// The loader's creation and the steps, read at once or handed to the thread: the data has no name but its location.
	struct Case { const char* what; bool async; bool fail_load; std::vector<Step> steps; const char* message; };
	for(const Case& c: {
		Case{ "creation, at once", false, true, { bg }, "data: std::runtime_error: unknown format" },
		Case{ "step, at once", false, false, { bg, Step{ true, true, false } }, "data: std::runtime_error: step failed" },
		Case{ "creation, by the thread", true, true, { bg }, "data: std::runtime_error: unknown format" } })
	{
		ResourceManager mgr;
		mgr.set_async_loads(c.async);
		ScriptedResource res(c.steps);
		res.fail_load = c.fail_load;
		res.set_manager(&mgr);
		mgr.set_resource_location(res, files.collection, "data");
		// This text stays if nothing is thrown, so a missing error fails the comparison below.
		std::string message = "no error";
		try
		{
			// Synchronous loads fail here, inside the use; with the thread, the creation fails in
			// the tick that follows.
			mgr.resource_used(res);
			mgr.tick();
		}
		catch(const resource_load_error& e)
		{
			message = e.what();
		}
		EXPECT_EQ(c.message, message) << c.what;
		EXPECT_EQ(State::NOT_LOADED, mgr.get_managed_resource(res).state) << c.what;
	}
}

TEST_F(ManagerTest, DestructorLeavesLoadedDataAndTellsObservers)
{
	ScriptedResource res;
	Recorder rec;
	{
		// The inner scope ends the manager while the resource and its observer still exist, so
		// both can be checked afterwards.
		ResourceManager mgr;
		mgr.set_async_loads(false);
		res.set_manager(&mgr);
		mgr.set_resource_location(res, files.collection, "data");
		mgr.observe_resource(res, rec);
		mgr.load_resource(res);
	}
	EXPECT_EQ(nullptr, res.get_manager());
	EXPECT_TRUE(res.loaded);
	EXPECT_TRUE(res.is_loaded());
	// No "unloaded" is expected: the destructor drops the registration and leaves the data in
	// place.
	EXPECT_EQ((std::vector<std::string>{ "loaded", "removed" }), rec.events);
}

// The loading thread on its own, over entries of scripted resources.
#include <chrono>
#include <memory>
#include <thread>
#include <gtest/gtest.h>
#include "gl/managed_resource.h"
#include "gl/resource_loading_thread.h"
#include "tests/gl/scripted_resource.h"

using namespace Qor::GL;
using QorTest::ScriptedResource;
using QorTest::Step;
using QorTest::bg;
using QorTest::gl;
using Entry = ResourceManager::ManagedResource;
using Thread = ResourceManager::LoadingThread;

namespace {

// A background step that does not fail but is held until the job's gate turns true.
const Step gated{ false, false, true };

// An entry with its resource, used without a manager. The entry is built from res, so res must
// stay declared before it.
struct Job
{
	ScriptedResource res;
	Entry entry;

	Job(const QorTest::ScriptCollection& files, std::vector<Step> steps, std::atomic<bool>* gate = nullptr):
		res(std::move(steps)), entry(res)
	{
		res.gate = gate;
		entry.location = ResourceManager::ResourceLocation(files.collection, "data");
	}
};

/// Processes the GL-thread queue until every entry is finished; counts the thrown errors.
int finish_all(Thread& thread, std::vector<std::string>* errors = nullptr)
{
	int thrown = 0;
	// The count bounds the wait to about two seconds of sleeping, so a stuck entry ends in a
	// failed expectation and not in a hang.
	for(int i=0; i<20000 && thread.get_size(); ++i)
	{
		try
		{
			// An error leaves this call by exception, so the loop catches it and goes on with the
			// entries that remain.
			thread.process_sync_queue();
		}
		catch(const resource_load_error& e)
		{
			++thrown;
			if(errors)
				errors->push_back(e.what());
		}
		std::this_thread::sleep_for(std::chrono::microseconds(100));
	}
	return thrown;
}

} // namespace

TEST(LoadingThread, StepsRunOnTheThreadTheyAskFor)
{
	QorTest::ScriptCollection files;
	Thread thread;
	// The first step on the GL thread: it waits for process_sync_queue and the thread never sees it.
	Job first_gl(files, { gl, bg, gl, bg });
	thread.add_resource(first_gl.entry);
	std::this_thread::sleep_for(std::chrono::milliseconds(5));
	EXPECT_TRUE(first_gl.res.step_threads.empty());
	finish_all(thread);
	// Stops the test here if a step is missing, since the lines below index four elements.
	ASSERT_EQ(4u, first_gl.res.step_threads.size());
	const auto main_id = std::this_thread::get_id();
	EXPECT_EQ(main_id, first_gl.res.step_threads[0]);
	EXPECT_NE(main_id, first_gl.res.step_threads[1]);
	EXPECT_EQ(main_id, first_gl.res.step_threads[2]);
	EXPECT_NE(main_id, first_gl.res.step_threads[3]);
	EXPECT_EQ(Entry::LOADED, first_gl.entry.state);
	// Reading the size also clears it, so the second call gives 0.
	EXPECT_EQ(100u, thread.get_and_reset_loaded_data_size());
	EXPECT_EQ(0u, thread.get_and_reset_loaded_data_size());
	thread.terminate();
}

TEST(LoadingThread, CapacityFollowsTheBackgroundQueue)
{
	QorTest::ScriptCollection files;
	Thread thread;
	// The jobs are held by pointer so that their entries keep their addresses when the vector
	// grows.
	std::vector<std::unique_ptr<Job>> jobs;
	for(int i=0; i<2; ++i)
	{
		jobs.push_back(std::make_unique<Job>(files, std::vector<Step>{ gl }));
		thread.add_resource(jobs.back()->entry);
	}
	// Background queue empty and every place taken: the thread could do more.
	thread.process_sync_queue();
	EXPECT_EQ(3u, thread.get_capacity());
	EXPECT_EQ(0u, thread.get_size());

	// The closed gate keeps the background queue from emptying, so the next pass lowers the
	// capacity from 3 to 2. The pass after that leaves it at 2, the lower bound.
	std::atomic<bool> gate{false};
	for(int i=0; i<3; ++i)
	{
		jobs.push_back(std::make_unique<Job>(files, std::vector<Step>{ gated }, &gate));
		thread.add_resource(jobs.back()->entry);
	}
	thread.process_sync_queue();
	EXPECT_EQ(2u, thread.get_capacity());
	thread.process_sync_queue();
	EXPECT_EQ(2u, thread.get_capacity());
	// The gate must open before finish_all, or the held steps would never end and terminate would
	// wait for the one in work.
	gate = true;
	finish_all(thread);
	thread.terminate();
}

TEST(LoadingThread, BackgroundFailureIsThrownThenFinished)
{
	QorTest::ScriptCollection files;
	Thread thread;
	Job job(files, { bg, Step{ false, true, false } });
	thread.add_resource(job.entry);
	// The failure is recorded as a state by the loading thread. It becomes an exception when this
	// thread processes the queue, which also unloads the resource and sets it back to NOT_LOADED.
	while(job.entry.state!=Entry::LOAD_ERROR)
		std::this_thread::yield();
	std::vector<std::string> errors;
	EXPECT_EQ(1, finish_all(thread, &errors));
	EXPECT_EQ((std::vector<std::string>{ "data: std::runtime_error: step failed" }), errors);
	EXPECT_EQ(Entry::NOT_LOADED, job.entry.state);
	EXPECT_EQ(1, job.res.unloads);
	EXPECT_EQ(0u, thread.get_size());
	EXPECT_EQ(0u, thread.get_and_reset_loaded_data_size());
	thread.terminate();
}

TEST(LoadingThread, RemovingTheEntryInWorkWaitsForIt)
{
	QorTest::ScriptCollection files;
	Thread thread;
	std::atomic<bool> gate{false};
	Job busy(files, { gated }, &gate), waiting(files, { bg }, &gate);
	thread.add_resource(busy.entry);
	thread.add_resource(waiting.entry);
	// Waiting for the start makes sure that busy is the entry in work and that waiting is still
	// behind it.
	while(!busy.res.started)
		std::this_thread::yield();
	EXPECT_FALSE(thread.try_remove_resource(busy.entry));
	// Further back: out at once, and finished as not loaded.
	thread.remove_resource(waiting.entry);
	EXPECT_EQ(Entry::NOT_LOADED, waiting.entry.state);
	EXPECT_TRUE(waiting.res.step_threads.empty());
	EXPECT_EQ(1, waiting.res.unloads);

	// remove_resource blocks this thread until the held step ends, so the gate has to be opened
	// from another one.
	std::thread opener([&gate]{ std::this_thread::sleep_for(std::chrono::milliseconds(20)); gate = true; });
	thread.remove_resource(busy.entry);
	opener.join();
	// The step ran to its end, so the entry counts as loaded although it was being removed. The
	// 100 below is its size alone; the waiting entry adds nothing.
	EXPECT_EQ(Entry::LOADED, busy.entry.state);
	EXPECT_EQ(0u, thread.get_size());
	EXPECT_EQ(100u, thread.get_and_reset_loaded_data_size());
	thread.terminate();
}

TEST(LoadingThread, TerminateStopsAfterTheCurrentEntryAndEmptiesTheQueues)
{
	QorTest::ScriptCollection files;
	std::atomic<bool> gate{false};
	std::vector<std::unique_ptr<Job>> jobs;
	Thread thread;
	for(int i=0; i<4; ++i)
	{
		jobs.push_back(std::make_unique<Job>(files, std::vector<Step>{ gated, bg }, &gate));
		thread.add_resource(jobs.back()->entry);
	}
	// A first step for the GL thread puts this entry in the other queue, so terminate has both
	// queues to empty.
	jobs.push_back(std::make_unique<Job>(files, std::vector<Step>{ gl }));
	thread.add_resource(jobs.back()->entry);
	while(!jobs[0]->res.started)
		std::this_thread::yield();

	std::thread opener([&gate]{ std::this_thread::sleep_for(std::chrono::milliseconds(20)); gate = true; });
	thread.terminate();
	opener.join();
	// Its background steps run to their end; nothing after it starts.
	EXPECT_EQ(2u, jobs[0]->res.step_threads.size());
	for(std::size_t i=1; i<jobs.size(); ++i)
		EXPECT_TRUE(jobs[i]->res.step_threads.empty()) << i;
	// Neither queue holds anything: nothing is finished, and every entry can be taken at once.
	EXPECT_FALSE(thread.process_sync_queue());
	// This includes the first entry, which was in work when terminate was called. The second
	// terminate below checks that a repeated call is accepted.
	for(auto& j: jobs)
		EXPECT_TRUE(thread.try_remove_resource(j->entry));
	thread.terminate();
}

// The thread is stopped right after an entry is added, so over many rounds terminate can meet it
// before, during or after the work. The job is declared before the thread and so outlives it.
TEST(LoadingThread, StartAddTerminateCyclesNeverThrow)
{
	QorTest::ScriptCollection files;
	for(int i=0; i<10000; ++i)
	{
		Job job(files, { bg, bg });
		Thread thread;
		thread.add_resource(job.entry);
		ASSERT_NO_THROW(thread.terminate()) << i;
	}
}

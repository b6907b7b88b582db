// Registration of resources with a manager, against the test build of the manager.
#include <stdexcept>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "gl/error.h"
#include "gl/resource.h"
#include "tests/gl/fake_resource_manager.h"

using namespace Qor::GL;
using QorTest::ManagerLog;
using Calls = std::vector<std::string>;

namespace {

class TestResource: public Resource
{
public:
	TestResource() = default;
	TestResource(TestResource&& other): Resource(std::move(other)) { }
	~TestResource() { drop_manager(); }

	std::unique_ptr<AsyncLoader> load(Qor::IO::Seekable&, Resources*) override { return nullptr; }
	std::uint64_t get_data_size() const override { return 0; }
	void unload() override { }
};

} // namespace

TEST(Resource, UnmanagedIsLoadedAndCallsNothing)
{
	ManagerLog::calls.clear();
	TestResource res;
	EXPECT_TRUE(res.is_loaded());
	EXPECT_EQ(0, res.get_load_priority());
	res.set_manager(nullptr);
	EXPECT_TRUE(res.is_loaded());
	EXPECT_TRUE(ManagerLog::calls.empty());
}

TEST(Resource, ManagerDecidesLoadedState)
{
	ManagerLog::calls.clear();
	ResourceManager manager;
	{
		TestResource res;
		res.set_manager(&manager);
		EXPECT_FALSE(res.is_loaded());
		ManagerLog::set_loaded(res, true);
		EXPECT_TRUE(res.is_loaded());

		// Joining the same manager again makes a fresh entry.
		res.set_manager(&manager);
		EXPECT_FALSE(res.is_loaded());
		res.set_manager(nullptr);
		EXPECT_TRUE(res.is_loaded());
		EXPECT_THROW(manager.get_managed_resource(res), std::out_of_range);
	}
	EXPECT_EQ((Calls{ "add", "remove", "add", "remove" }), ManagerLog::calls);
}

TEST(Resource, DestructorAndMoveEndRegistration)
{
	ManagerLog::calls.clear();
	ResourceManager manager;
	{
		TestResource first;
		first.set_manager(&manager);
		TestResource second(std::move(first));
		EXPECT_EQ(nullptr, first.get_manager());
		EXPECT_EQ(&manager, second.get_manager());
		EXPECT_EQ(&second, manager.get_managed_resource(second).resource);
		EXPECT_THROW(manager.get_managed_resource(first), std::out_of_range);
	}
	// The moved-from resource leaves without a call; the moved-to one is removed.
	EXPECT_EQ((Calls{ "add", "move", "remove" }), ManagerLog::calls);
}

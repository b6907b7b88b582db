// Registration of resources with a manager, against the test build of the manager.
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "gl/error.h"
#include "gl/resource.h"
#include "tests/gl/fake_resource_manager.h"

using namespace Qor::GL;
using QorTest::record_of;
using Calls = std::vector<std::string>;

namespace {

class TestResource: public Resource
{
public:
	TestResource() = default;
	TestResource(TestResource&& other): Resource(std::move(other)) { }
	~TestResource() { drop_manager(); }

	std::unique_ptr<AsyncLoader> load(Qor::IO::Seekable&, const Resources*) override { return nullptr; }
	std::uint64_t get_data_size() const override { return 0; }
	void unload() override { }
};

} // namespace

TEST(Resource, UnmanagedIsLoadedAndCallsNothing)
{
	ResourceManager manager;
	TestResource res;
	EXPECT_TRUE(res.is_loaded());
	EXPECT_EQ(0, res.get_load_priority());
	res.set_manager(nullptr);
	EXPECT_TRUE(res.is_loaded());
	EXPECT_TRUE(record_of(manager).calls.empty());
}

TEST(Resource, ManagerDecidesLoadedState)
{
	ResourceManager manager;
	{
		TestResource res;
		res.set_manager(&manager);
		EXPECT_FALSE(res.is_loaded());
		manager.get_managed_resource(res).state = ResourceManager::ManagedResource::LOADED;
		EXPECT_TRUE(res.is_loaded());

		// Joining the same manager again makes a fresh entry.
		res.set_manager(&manager);
		EXPECT_FALSE(res.is_loaded());
		res.set_manager(nullptr);
		EXPECT_TRUE(res.is_loaded());
		EXPECT_THROW(manager.get_managed_resource(res), Qor::key_error);
	}
	EXPECT_EQ((Calls{ "add_resource", "remove_resource", "add_resource", "remove_resource" }), record_of(manager).calls);
}

TEST(Resource, DestructorAndMoveEndRegistration)
{
	ResourceManager manager;
	{
		TestResource first;
		first.set_manager(&manager);
		TestResource second(std::move(first));
		EXPECT_EQ(nullptr, first.get_manager());
		EXPECT_EQ(&manager, second.get_manager());
		EXPECT_EQ(&second, manager.get_managed_resource(second).resource);
		EXPECT_THROW(manager.get_managed_resource(first), Qor::key_error);
	}
	// The moved-from resource leaves without a call; the moved-to one is removed.
	EXPECT_EQ((Calls{ "add_resource", "move_resource", "remove_resource" }), record_of(manager).calls);
}

// Registration of resources with a manager.
#include <stdexcept>
#include <gtest/gtest.h>
#include "core/exceptions.h"
#include "gl/managed_resource.h"
#include "tests/gl/scripted_resource.h"

using namespace Qor::GL;
using QorTest::ScriptedResource;

TEST(Resource, UnmanagedIsLoaded)
{
	// With no manager there is nothing to wait for, so the resource counts as loaded with priority
	// 0, and setting a null manager again changes neither.
	ScriptedResource res;
	EXPECT_TRUE(res.is_loaded());
	EXPECT_EQ(0, res.get_load_priority());
	res.set_manager(nullptr);
	EXPECT_TRUE(res.is_loaded());
}

TEST(Resource, ManagerDecidesLoadedState)
{
	// Declared before the manager and the resource so that it is destroyed after both, since the
	// manager is given its collection as a location.
	QorTest::ScriptCollection files;
	ResourceManager manager;
	// Makes load_resource finish before it returns, so the loaded state can be checked without any
	// ticks.
	manager.set_async_loads(false);
	ScriptedResource res;
	res.set_manager(&manager);
	EXPECT_FALSE(res.is_loaded());
	manager.set_resource_location(res, files.collection, "data");
	manager.load_resource(res);
	EXPECT_TRUE(res.is_loaded());

	// Joining the same manager again makes a fresh entry.
	res.set_manager(&manager);
	EXPECT_FALSE(res.is_loaded());
	res.set_manager(nullptr);
	EXPECT_TRUE(res.is_loaded());
	EXPECT_THROW(manager.get_managed_resource(res), Qor::key_error);
}

TEST(Resource, DestructorAndMoveEndRegistration)
{
	ResourceManager manager;
	const Resource* moved_to = nullptr;
	{
		ScriptedResource first;
		first.set_manager(&manager);
		// The move hands the entry over: the manager now finds it under the new object's address,
		// and the old object has no manager.
		ScriptedResource second(std::move(first));
		moved_to = &second;
		EXPECT_EQ(nullptr, first.get_manager());
		EXPECT_EQ(&manager, second.get_manager());
		EXPECT_EQ(&second, manager.get_managed_resource(second).resource);
		EXPECT_THROW(manager.get_managed_resource(first), Qor::key_error);
	}
	EXPECT_THROW(manager.get_managed_resource(*moved_to), Qor::key_error);
}

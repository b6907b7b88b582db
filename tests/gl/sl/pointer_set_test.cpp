/*
 * Feeds the same seeded random inserts and erases to PointerSet and to std::set and compares
 * results, sizes and contents, then checks equality between small sets.
 */
#include <random>
#include <set>
#include <vector>
#include <gtest/gtest.h>
#include "gl/sl/pointer_set.h"

using namespace Qor::GL::SL;

TEST(PointerSetTest, AgreesWithAnOrderedSetThroughInsertsAndErases)
{
	// Nearby addresses collide into runs, where erasing must keep every later entry findable.
	std::vector<int> storage(4096);
	std::mt19937 random(7);
	for(unsigned span: { 16u, 300u, 4096u })
	{
		PointerSet<const int*> set;
		std::set<const int*> oracle;
		for(unsigned step=0; step<20000; ++step)
		{
			// About one step in 64 uses null, which must act as an ordinary key.
			const int* p = (random()%64 ? &storage[random()%span] : nullptr);
			// Inserts come twice as often as erases, so a span of 16 soon fills and duplicates are
			// common.
			if(random()%3)
				EXPECT_EQ(oracle.insert(p).second, set.insert(p).second);
			else
				EXPECT_EQ(oracle.erase(p), set.erase(p));
			ASSERT_EQ(oracle.size(), set.size());
			if(step%997==0)
			{
				// Room made in the middle of the run keeps every entry.
				set.reserve(set.size()+step%4096);
				std::set<const int*> listed(set.begin(), set.end());
				ASSERT_EQ(oracle, listed);
				for(unsigned i=0; i<span; ++i)
					ASSERT_EQ(oracle.count(&storage[i]), set.count(&storage[i]));
			}
		}
		set.clear();
		EXPECT_TRUE(set.empty());
		EXPECT_EQ(set.begin(), set.end());
		EXPECT_EQ(0u, set.count(&storage[0]));
	}
}

TEST(PointerSetTest, ComparesAsSets)
{
	int a, b, c;
	EXPECT_EQ((PointerSet<int*>{ &a, &b }), (PointerSet<int*>{ &b, &a }));
	EXPECT_NE((PointerSet<int*>{ &a, &b }), (PointerSet<int*>{ &a, &c }));
	// Null counts as an element here, so the sets differ in size.
	EXPECT_NE((PointerSet<int*>{ &a }), (PointerSet<int*>{ &a, nullptr }));
	EXPECT_EQ(PointerSet<int*>(), PointerSet<int*>());
}

/*
 * Checks that a Variant hands out its value only as the exact type stored, and that copies, moves
 * and assignments neither share, leak nor lose values. A shared_ptr serves as a probe: its use
 * count tells how many Variants hold a copy at each step. The last test covers size, alignment and
 * plain numbers.
 */
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "core/variant.h"

TEST(Variant, TypedAccess)
{
	Qor::Variant v(42L);
	EXPECT_EQ(42L, v.value<long>());
	EXPECT_TRUE(v.check_type<long>());
	try
	{
		v.value<int>();
		ADD_FAILURE() << "no error";
	}
	catch(const Qor::type_mismatch& e)
	{
		EXPECT_STREQ("expected: int\nactual: long", e.what());
	}

	Qor::Variant empty;
	EXPECT_TRUE(empty.empty());
	EXPECT_THROW(empty.value<int>(), Qor::type_mismatch);
	EXPECT_EQ(typeid(void), empty.type());
}

TEST(Variant, CopyMoveAndLifetime)
{
	// Small and large values, and one whose copies can be counted.
	auto counted = std::make_shared<int>(7);
	{
		Qor::Variant small(counted);
		Qor::Variant large(std::array<double, 8>{ 1, 2, 3 });
		Qor::Variant text(std::string(64, 'x'));

		Qor::Variant small_copy(small);
		// The three owners are counted itself, small and small_copy.
		EXPECT_EQ(3, counted.use_count());
		Qor::Variant large_copy = large;
		// Changing the original after the copy shows that each holder has its own array.
		large.value<std::array<double, 8>>()[0] = 9;
		EXPECT_EQ(1.0, (large_copy.value<std::array<double, 8>>()[0]));

		Qor::Variant moved(std::move(text));
		EXPECT_TRUE(text.empty());
		EXPECT_EQ(std::string(64, 'x'), moved.value<std::string>());

		small_copy = moved;
		// Assigning the string destroyed the pointer small_copy held, leaving counted and small.
		EXPECT_EQ(2, counted.use_count());
		// Assigning through the reference is self-assignment; destroying the old value before
		// copying from it would lose the string.
		Qor::Variant& same = small_copy;
		small_copy = same;
		EXPECT_EQ(std::string(64, 'x'), small_copy.value<std::string>());
		// Replaces the value by one of another type, which releases the last copy of the pointer.
		small = 5;
		EXPECT_EQ(1, counted.use_count());
		EXPECT_EQ(5, small.value<int>());
	}
	EXPECT_EQ(1, counted.use_count());
}

TEST(Variant, LayoutAndOverAlignedValues)
{
	// A pointer and a std::string's room: data-file statements hold many of these.
	EXPECT_LE(sizeof(Qor::Variant), sizeof(void*)+sizeof(std::string));

	// Types aligned beyond the holder's storage still get their alignment.
	struct alignas(32) Wide { double x[4]; };
	Qor::Variant a(Wide{ { 1, 2, 3, 4 } });
	Qor::Variant b(a);
	Qor::Variant c(std::move(a));
	Qor::Variant d(static_cast<long double>(2.5));
	Qor::Variant e(std::move(d));
	// a is left out, as its value was moved to c.
	for(const Qor::Variant* v: { &b, &c })
	{
		EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(&v->value<Wide>())%alignof(Wide));
		EXPECT_EQ(4.0, v->value<Wide>().x[3]);
	}
	EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(&e.value<long double>())%alignof(long double));
	EXPECT_EQ(2.5L, e.value<long double>());

	// Plain numbers move by their bytes.
	Qor::Variant n(1.25);
	Qor::Variant m(std::move(n));
	m = Qor::Variant(7u);
	EXPECT_EQ(7u, m.value<unsigned>());
}

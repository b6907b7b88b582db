// Hashes and used bindings of reflection data.
#include <gtest/gtest.h>
#include "gl/detail/fnv1a.h"
#include "gl/pipeline/reflect_data.h"

using namespace std;
using namespace Qor::GL;

namespace {

/** Blocks with members; links are set up as the building roads leave them. */
struct Fixture
{
	// Uniform lists in the blocks point into data.uniforms, so that vector must not grow or be
	// reordered once the links are made.
	ReflectData data;

	// owner[i] is the index, in the order the blocks are passed, of the block that holds
	// uniforms[i]. It needs an entry for each uniform, and each entry must be a valid block index.
	Fixture(vector<ReflectData::UniformBlockInfo> blocks, vector<ReflectData::UniformInfo> uniforms, vector<unsigned> owner)
	{
		data.uniform_blocks = move(blocks);
		data.uniforms = move(uniforms);
		// The links have to be made before sort_blocks, because owner counts positions in the
		// unsorted list.
		for(unsigned i=0; i<data.uniforms.size(); ++i)
			data.uniform_blocks[owner[i]].uniforms.push_back(&data.uniforms[i]);
		data.sort_blocks();
		for(ReflectData::UniformBlockInfo& b: data.uniform_blocks)
		{
			b.sort_uniforms();
			// Storage blocks get no layout hash of their own here.
			if(!b.is_storage())
				b.update_layout_hash();
		}
		data.update_layout_hash();
		data.update_used_bindings();
	}
};

ReflectData::UniformBlockInfo block(const string& name, int binding, unsigned data_size)
{
	ReflectData::UniformBlockInfo b;
	b.name = name;
	b.tag = Tag(name);
	b.binding = binding;
	b.data_size = data_size;
	return b;
}

// Members of a named block pass location -1. The binding stays -1 unless a uniform such as a
// sampler is given one.
ReflectData::UniformInfo uniform(const string& name, int location, DataType type, unsigned offset, int binding = -1)
{
	ReflectData::UniformInfo u;
	u.name = name;
	u.tag = Tag(name);
	u.location = location;
	u.type = type;
	u.offset = offset;
	u.binding = binding;
	return u;
}

} // namespace

TEST(ReflectDataTest, Fnv1a)
{
	// Published FNV-1a test vectors.
	const pair<const char*, uint32_t> cases[] = { { "", 0x811C9DC5U }, { "a", 0xE40C292CU }, { "foobar", 0xBF9CF968U } };
	for(const auto& c: cases)
	{
		Fnv1a h;
		h.feed(c.first);
		EXPECT_EQ(c.second, h.get()) << c.first;
	}

	// A block without members must hash like eight zero bytes. The hasher is held to the same
	// literal first, so a failure shows which side moved.
	ReflectData::UniformBlockInfo empty;
	empty.update_layout_hash();
	Fnv1a eight_zeros;
	const char zeros[8] = { };
	eight_zeros.feed(zeros, 8);
	EXPECT_EQ(0x9BE17165U, eight_zeros.get());
	EXPECT_EQ(0x9BE17165U, empty.layout_hash);
}

TEST(ReflectDataTest, LayoutHashIgnoresOffsetsAndStorageMembers)
{
	// Builds the same three blocks each time. With offset_shift 8, scale moves from offset 0 to 8,
	// tint from 4 to 12 and Params.fog from 16 to 24, and the sizes of the first two blocks grow
	// by 8, while names, types and locations stay.
	auto make = [](unsigned offset_shift, int storage_binding) {
		return Fixture(
			{ block("", -1, 16+offset_shift), block("Params", 2, 32+offset_shift), block("Storage", storage_binding, 0) },
			{ uniform("scale", 0, FLOAT, offset_shift), uniform("tint", 1, FLOAT_VEC3, 4+offset_shift),
				uniform("Params.fog", -1, FLOAT_VEC4, 16+offset_shift) },
			{ 0, 0, 1 });
	};
	const uint32_t hash = make(0, 0).data.layout_hash;
	EXPECT_EQ(hash, make(8, 0).data.layout_hash);
	EXPECT_EQ(hash, make(0, 5).data.layout_hash);

	// The storage block still counts.
	Fixture without_storage(
		{ block("", -1, 16), block("Params", 2, 32) },
		{ uniform("scale", 0, FLOAT, 0), uniform("tint", 1, FLOAT_VEC3, 4), uniform("Params.fog", -1, FLOAT_VEC4, 16) },
		{ 0, 0, 1 });
	EXPECT_NE(hash, without_storage.data.layout_hash);

	// A changed location or block binding does change it.
	Fixture moved(
		{ block("", -1, 16), block("Params", 2, 32), block("Storage", 0, 0) },
		{ uniform("scale", 1, FLOAT, 0), uniform("tint", 0, FLOAT_VEC3, 4), uniform("Params.fog", -1, FLOAT_VEC4, 16) },
		{ 0, 0, 1 });
	// scale and tint have swapped locations 0 and 1, and nothing else differs from make(0, 0).
	EXPECT_NE(hash, moved.data.layout_hash);
	Fixture rebound(
		{ block("", -1, 16), block("Params", 3, 32), block("Storage", 0, 0) },
		{ uniform("scale", 0, FLOAT, 0), uniform("tint", 1, FLOAT_VEC3, 4), uniform("Params.fog", -1, FLOAT_VEC4, 16) },
		{ 0, 0, 1 });
	// Here the binding of Params alone differs, 3 instead of 2.
	EXPECT_NE(hash, rebound.data.layout_hash);
}

TEST(ReflectDataTest, UsedBindingsAndLinks)
{
	// Blocks and uniforms are passed in the opposite of their sorted order, so the sorting must
	// carry the links along.
	Fixture f(
		{ block("Lighting", 2, 64), block("", -1, 8) },
		{ uniform("Lighting.ambient", -1, FLOAT_VEC4, 0), uniform("color_tex", 1, SAMPLER_2D, 0, 0),
			uniform("factor", 0, FLOAT, 4) },
		{ 0, 1, 1 });
	// The list is ascending and without duplicates: -1 appears once although a block and two
	// uniforms have it. color_tex at binding 0 is entered as 0x1000000, which keeps it apart from
	// a block at binding 0.
	EXPECT_EQ((vector<int>{ -1, 2, 0x1000000 }), f.data.used_bindings);

	// The default block sorts first and its members are ordered by location.
	ASSERT_EQ("", f.data.uniform_blocks[0].name);
	const ReflectData::UniformBlockInfo& default_block = f.data.uniform_blocks[0];
	ASSERT_EQ(2u, default_block.uniforms.size());
	EXPECT_EQ("factor", default_block.uniforms[0]->name);
	// The fixture never sets block itself, so one of the calls it makes must do so, and after
	// sort_blocks has put the blocks in their final places.
	for(const ReflectData::UniformBlockInfo& b: f.data.uniform_blocks)
		for(const ReflectData::UniformInfo* u: b.uniforms)
			EXPECT_EQ(&b, u->block);

	f.data.clear();
	EXPECT_TRUE(f.data.uniform_blocks.empty());
	EXPECT_TRUE(f.data.used_bindings.empty());
	EXPECT_EQ(0u, f.data.layout_hash);
}

#ifndef QOR_GL_PIPELINE_REFLECT_DATA_H
#define QOR_GL_PIPELINE_REFLECT_DATA_H

#include <cstdint>
#include <string>
#include <vector>
#include "gl/data_type.h"
#include "gl/tag.h"

namespace Qor {
namespace GL {

/**
What a built program knows about its interface.  Blocks and uniforms link to
each other by pointers into the two lists, so the structure moves but does
not copy; whoever reorders a list relinks both directions.
*/
struct ReflectData
{
	struct UniformBlockInfo;

	struct UniformInfo
	{
		/** Arrays without "[0]"; members of named blocks as block.member. */
		std::string name;
		UniformBlockInfo* block = nullptr;
		/** -1 for block members and uniforms without one. */
		int location = -1;
		unsigned offset = 0;
		unsigned array_size = 1;
		unsigned array_stride = 0;
		unsigned matrix_stride = 0;
		/** A matrix stored row after row, matrix_stride apart. */
		bool row_major = false;
		DataType type = FLOAT;
		Tag tag;
		/** The unit of a sampler or image; -1 otherwise. */
		int binding = -1;
		/** A member of element 0 of an array of blocks, "P.v" as GL names it,
		also goes by that element's name, "P[0].v"; 0 for any other. */
		Tag element_tag;
	};

	struct UniformBlockInfo
	{
		/** Empty for the default block. */
		std::string name;
		/** 0 for a storage block. */
		unsigned data_size = 0;
		/** -1 the default block, -2 the push-constant block, else a binding point. */
		int binding = -1;
		/** Sorted by location. */
		std::vector<UniformInfo*> uniforms;
		Tag tag;
		std::uint32_t layout_hash = 0;

		/** Stable, so members of equal location keep their order. */
		void sort_uniforms();
		/** Over locations, names (the element's too), types, array sizes and
		row-majorness; offsets stay out. */
		void update_layout_hash();
		bool is_storage() const { return binding>=0 && !data_size; }
	};

	/** A name by which an element of an array of samplers, images or blocks
	is looked up beyond the records' own: each element of a sampler array
	("tex[0]", "tex[1]"; "tex" is element 0), the bare name of a block array
	("P") for its element 0, whose record is named "P[0]" as the others
	"P[1]", and the members of that element under its name ("P[0].v"). */
	struct ElementInfo
	{
		std::string name;
		Tag tag;
		/** The element's unit or binding point. */
		int binding = -1;
		/** The sampler or image type; 0 for a block. */
		DataType type = static_cast<DataType>(0);
		/** For a member of a block, the tag of its record ("P.v"); else 0. */
		Tag member;
	};

	struct AttributeInfo
	{
		std::string name;
		int location = -1;
		unsigned array_size = 1;
		DataType type = FLOAT;
	};

	/** Sorted by tag. */
	std::vector<UniformBlockInfo> uniform_blocks;
	/** Sorted by tag. */
	std::vector<UniformInfo> uniforms;
	std::uint32_t layout_hash = 0;
	/** Sorted by tag. */
	std::vector<ElementInfo> elements;
	/** Sorted by name. */
	std::vector<AttributeInfo> attributes;
	unsigned n_clip_distances = 0;
	unsigned n_descriptor_sets = 0;
	unsigned push_constant_size = 0;
	/** Texture units with bit 24 set, and block bindings; ascending. */
	std::vector<int> used_bindings;
	unsigned compute_work_group_size[3] = { 0, 0, 0 };

	ReflectData() = default;
	ReflectData(ReflectData&&) = default;
	ReflectData& operator=(ReflectData&&) = default;
	ReflectData(const ReflectData&) = delete;
	ReflectData& operator=(const ReflectData&) = delete;

	/** Back to an empty reflection. */
	void clear();
	/** Over the block count and each non-storage block's binding and hash. */
	void update_layout_hash();
	void update_used_bindings();
	/** Inserts an element in tag order, after those of an equal tag. */
	ElementInfo& add_element(const std::string& name, int binding, DataType type);
	/** Records each element of an array of samplers or images, at the
	uniform's unit and the ones after it. */
	void add_elements(const UniformInfo&);
	/** The bare names of block arrays, for the bindings the blocks have now,
	and the members of their element 0 under its name. */
	void add_block_elements();
	/** Sorts the blocks by tag and points the members back at their blocks. */
	void sort_blocks();
	/** The first uniform with the tag, or that a member of element 0 of a
	block array goes by ("P[0].v"), or null. */
	UniformInfo* find_uniform(Tag);
	const UniformInfo* find_uniform(Tag tag) const { return const_cast<ReflectData*>(this)->find_uniform(tag); }
	/** The first element with the tag, or null; block is whether it is one
	of a block array.  Members are not elements. */
	ElementInfo* find_element(Tag, bool block);
	const ElementInfo* find_element(Tag tag, bool block) const { return const_cast<ReflectData*>(this)->find_element(tag, block); }
};

} // namespace GL
} // namespace Qor

#endif
